// The built-in picture of the display-mode escape.
#include <cstring>

#include "driver/core/display_mode.h"

namespace {

constexpr DWORD SQUARE_PIXELS = 100;

}  // namespace

void PaintCheckerboard(void* bits, LONG stride, DWORD width, DWORD height, DWORD bpp) {
    DWORD light = 0;
    switch (bpp) {
        case 8: light = 0x0F0F0F0F; break;
        case 16:
        case 32: light = 0xFFFFFFFF; break;
        default: return;
    }
    const DWORD rowBytes = width * (bpp / 8);
    const DWORD words = rowBytes / 4;
    const DWORD squareWords = SQUARE_PIXELS * (bpp / 8) / 4;
    auto* row = static_cast<BYTE*>(bits);
    for (DWORD y = 0; y < height; ++y, row += stride) {
        const bool lightFirst = (y / SQUARE_PIXELS) % 2 == 0;
        auto* out = reinterpret_cast<DWORD*>(row);
        for (DWORD w = 0; w < words; ++w) {
            const bool lightSquare = ((w / squareWords) % 2 == 0) == lightFirst;
            out[w] = lightSquare ? light : 0;
        }
        // A row that ends inside a DWORD: the rest of it dark.
        std::memset(row + words * 4, 0, rowBytes - words * 4);
    }
}
