// The service-manager primitives over the Win32 Service Control Manager.
#pragma once

#include "service/service_ops.h"

const ServiceOps& win32_service_ops();
