// Palettes made by the class library for the graphics subsystem: an indexed
// palette of up to 256 entries or a bit-field palette of three or four masks
// (red, green, blue and optionally alpha). A handle is the address of a
// GPEPalette record, so whoever receives it can read it.
#pragma once

#include "platform/types.h"

constexpr ULONG PAL_INDEXED = 0x1;
constexpr ULONG PAL_BITFIELDS = 0x2;

struct GPEPalette {
    ULONG magic;  // kPaletteMagic while the palette lives
    ULONG iMode;  // PAL_INDEXED or PAL_BITFIELDS
    ULONG cColors;  // entries, or masks (3 or 4)
    ULONG colors[256];  // indexed: PALETTEENTRY bytes {red, green, blue, flags}
};

constexpr ULONG kPaletteMagic = 0x4C415047;  // 'GPAL'

// Indexed: cColors 1..256 entries from pulColors (each a PALETTEENTRY).
// Bit fields: cColors 3 or 4 masks from pulColors, or, with pulColors null,
// the three masks flRed, flGreen, flBlue. Anything else gives null.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, const ULONG* pulColors, ULONG flRed,
                          ULONG flGreen, ULONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);

// The record behind a handle, or null for a handle that is not a live palette.
inline const GPEPalette* GPEPaletteFromHandle(HPALETTE hpal) {
    const auto* pal = static_cast<const GPEPalette*>(hpal);
    return (pal && pal->magic == kPaletteMagic) ? pal : nullptr;
}

// The library's default palette: the twenty fixed system colours at 0-9 and
// 246-255, a 6x6x6 colour cube at 10-225 and a grey ramp at 226-245.
const PALETTEENTRY* GPEDefaultPalette();

// Copies entry i of an indexed palette.
inline PALETTEENTRY PaletteEntryOf(const GPEPalette& pal, ULONG i) {
    ULONG v = pal.colors[i];
    return PALETTEENTRY{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                        static_cast<BYTE>(v >> 24)};
}
