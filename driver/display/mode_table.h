// The driver's table of display modes and the resolution codes that name an
// active size across the mode rows, the panel table and the output kinds.
#pragma once

#include <array>

#include "platform/types.h"

// A resolution code; 255 names no size.
using ResolutionCode = DWORD;
constexpr ResolutionCode NO_RESOLUTION_CODE = 255;

// One mode: 31 words. Words 0-5 are the platform's GPEMode record and words
// 0-21 its 88-byte extended mode record; words 24-29 pack two 16-bit values
// each, the first in bits 0-15 and the second in bits 16-31.
struct ModeTimingRow {
    DWORD modeId;          // the row index
    DWORD width;
    DWORD height;
    DWORD bpp;             // 8, 16, 32
    DWORD refresh;         // Hz
    DWORD format;          // 3 at 8 bpp, 4 at 16 bpp, 6 at 32 bpp
    DWORD extendedSize;    // 88: bytes of words 0-21
    DWORD reserved7[6];
    DWORD pixelFormat;     // 3 palette, 4 RGB 5-6-5, 9 8-8-8-8
    DWORD reserved14[2];
    DWORD pitch;           // bytes per line; no operation of the driver reads it
    DWORD reserved17;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
    DWORD alphaMask;
    ResolutionCode code;
    DWORD pixelClockHz;
    DWORD hTotalActive;    // H total, H active
    DWORD hBlank;          // H blank start, H blank width
    DWORD hSync;           // H sync start, H sync width
    DWORD vTotalActive;    // V total, V active
    DWORD vBlank;          // V blank start, V blank width
    DWORD vSync;           // V sync start, V sync width
    DWORD polarity;        // misc output bits: 0x40 H sync negative, 0x80 V sync negative
};
static_assert(sizeof(ModeTimingRow) == 31 * sizeof(DWORD));

constexpr DWORD Low16(DWORD word) { return word & 0xFFFF; }
constexpr DWORD High16(DWORD word) { return word >> 16; }
constexpr DWORD PackTiming(DWORD low, DWORD high) { return (low & 0xFFFF) | (high << 16); }

// The depth words of a row: bits per pixel, the class library's format and
// pixel-format codes, and the colour masks (red, green, blue, alpha).
struct DepthLayout {
    DWORD bpp;
    DWORD format;
    DWORD pixelFormat;
    DWORD masks[4];
};
// 8, 16 and 32 bits per pixel, in the order of a size's three rows.
constexpr DepthLayout MODE_DEPTHS[3] = {
    {8, 3, 3, {0, 0, 0, 0}},
    {16, 4, 4, {0xF800, 0x7E0, 0x1F, 0}},
    {32, 6, 9, {0xFF0000, 0xFF00, 0xFF, 0}},
};
// Bytes of the extended mode description each row carries.
constexpr DWORD EXTENDED_MODE_SIZE = 88;

// Sets a row's depth words and the extended description's size.
constexpr void SetRowDepth(ModeTimingRow& row, const DepthLayout& d) {
    row.bpp = d.bpp;
    row.format = d.format;
    row.extendedSize = EXTENDED_MODE_SIZE;
    row.pixelFormat = d.pixelFormat;
    row.redMask = d.masks[0];
    row.greenMask = d.masks[1];
    row.blueMask = d.masks[2];
    row.alphaMask = d.masks[3];
}

constexpr DWORD MODE_TIMING_ROWS = 223;
// The custom row, filled from a monitor's preferred detailed timing.
constexpr DWORD CUSTOM_MODE_ROW = 222;

// Rows 0-221 are constant; row 222 starts with only its fixed words set.
extern std::array<ModeTimingRow, MODE_TIMING_ROWS> ModeTimingTable;

// The code of an exact active size, 255 for any size the table does not name.
ResolutionCode ResolutionToCode(DWORD width, DWORD height);

// The first row with this code and a refresh of 60 Hz; 0 when there is none.
int FindModeRow(ResolutionCode code);

// The code of the row whose active area fits best into width x height (the
// smallest squared distance, then the smaller width gap, then the lower row);
// row 0's code when none fits.
ResolutionCode NearestResolutionCode(DWORD width, DWORD height);
