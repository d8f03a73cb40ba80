/*
 * Builds palette records for the caller and computes the library's default colour table.
 * EngCreatePalette checks its arguments first, then stamps a heap record with the magic value; its
 * address is the handle, and the caller owns it until EngDeletePalette. Deletion goes through
 * GPEPaletteFromHandle, so a null handle yields FALSE. The default table is separate static data,
 * not a handle.
 */
#include "platform/gpe/palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, const ULONG* pulColors, ULONG flRed,
                          ULONG flGreen, ULONG flBlue) {
    const bool indexed = iMode == PAL_INDEXED && pulColors && cColors >= 1 && cColors <= 256;
    // Without an array the count may be 0 to 3, yet the record always ends up with three masks.
    const bool fields = iMode == PAL_BITFIELDS &&
                        ((pulColors && (cColors == 3 || cColors == 4)) || (!pulColors && cColors <= 3));
    if (!indexed && !fields) return nullptr;
    auto* pal = new (std::nothrow) GPEPalette{};
    if (!pal) return nullptr;
    pal->magic = kPaletteMagic;
    pal->iMode = iMode;
    // The checks above cap cColors at 256, so the copy fits; entries past the count stay zero from
    // the value-initialisation.
    if (pulColors) {
        pal->cColors = cColors;
        // Indexed callers pass PALETTEENTRY arrays, which need not be
        // aligned as ULONGs.
        std::memcpy(pal->colors, pulColors, cColors * sizeof(ULONG));
    } else {
        pal->cColors = 3;
        pal->colors[0] = flRed;
        pal->colors[1] = flGreen;
        pal->colors[2] = flBlue;
    }
    return pal;
}

BOOL EngDeletePalette(HPALETTE hpal) {
    auto* pal = const_cast<GPEPalette*>(GPEPaletteFromHandle(hpal));
    if (!pal) return FALSE;
    pal->magic = 0;
    delete pal;
    return TRUE;
}

namespace {

std::array<PALETTEENTRY, 256> MakeDefaultPalette() {
    std::array<PALETTEENTRY, 256> pal{};
    static constexpr PALETTEENTRY kLow[10] = {
        {0, 0, 0, 0},          {0x80, 0, 0, 0},       {0, 0x80, 0, 0},       {0x80, 0x80, 0, 0},
        {0, 0, 0x80, 0},       {0x80, 0, 0x80, 0},    {0, 0x80, 0x80, 0},    {0xC0, 0xC0, 0xC0, 0},
        {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}};
    static constexpr PALETTEENTRY kHigh[10] = {
        {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0, 0, 0},
        {0, 0xFF, 0, 0},       {0xFF, 0xFF, 0, 0},    {0, 0, 0xFF, 0},       {0xFF, 0, 0xFF, 0},
        {0, 0xFF, 0xFF, 0},    {0xFF, 0xFF, 0xFF, 0}};
    std::copy(std::begin(kLow), std::end(kLow), pal.begin());
    std::copy(std::begin(kHigh), std::end(kHigh), pal.begin() + 246);
    // Colour (r, g, b) lands at 10 + 36r + 6g + b, so (5, 5, 5) is entry 225, white, as 5 * 51 =
    // 255.
    int i = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                pal[i++] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                            static_cast<BYTE>(b * 51), 0};
    // The greys run from 8 to 236 (8 + 19 * 12) and end just below entry 246.
    for (int k = 0; k < 20; ++k) {
        const auto v = static_cast<BYTE>(8 + k * 12);
        pal[i++] = {v, v, v, 0};
    }
    return pal;
}

}  // namespace

const PALETTEENTRY* GPEDefaultPalette() {
    static const std::array<PALETTEENTRY, 256> palette = MakeDefaultPalette();
    return palette.data();
}

