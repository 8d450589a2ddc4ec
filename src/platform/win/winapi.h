// SPDX-License-Identifier: MIT

#pragma once

// The Win32 API, without the min/max macros and the rarely used parts of windows.h.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
