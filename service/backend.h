// The primitives of this platform's service manager: systemd over sd-bus (backend.cpp), on
// Windows the Win32 Service Control Manager (win32/backend.cpp).
#pragma once

#include "service/service_ops.h"

const ServiceOps& service_platform_ops();
