// The EDID of the board's own analog monitor, used when no EDID file is given.
#pragma once

#include <array>

#include "platform/types.h"

// An EDID 1.3 base block: analog input, separate syncs, named "BOARD CRT",
// its preferred timing the VESA 1024x768 at 60 Hz (65.000 MHz, 1024 1048 1184
// 1344 / 768 771 777 806, both syncs negative), with range limits and the
// established 640x480, 800x600 and 1024x768 at 60 Hz.
extern const std::array<BYTE, 128> DefaultEdid;
