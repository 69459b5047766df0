// The packing tool's file steps that Windows does its own way: its temporaries are in
// pack_temp.h, the file identity in pack_write.h.
#pragma once

#include "archive/win32/posix_at.h"
