// The fixed timing tables an EDID refers to by bit or by code.
#pragma once

#include "driver/display/monitor_info.h"

// VESA established timings in EDID bit order: byte 35 bit 7 first, through
// byte 36 bit 0, then byte 37 bit 7 (the manufacturer's 1152 x 870).
extern const EdidTimingEntry EstablishedTimingTable[ESTABLISHED_TIMING_COUNT];

// CEA-861-D video formats by video identification code 0-59 (row 0 empty):
// active width, active frame height, field rate in whole Hz (59.94 counts as
// 60), interlaced. The pixel-repeated formats are listed 720 pixels wide.
constexpr DWORD CEA_VIC_COUNT = 60;
extern const EdidTimingEntry CeaVicTable[CEA_VIC_COUNT];
