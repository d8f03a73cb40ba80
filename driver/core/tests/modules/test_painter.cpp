// Painting libraries for the display-mode escape's tests, loaded by the
// driver through ShowImgDLL. The painter paints 7 x 5 tiles whose phase is the
// paint argument; argument PAINTER_FAIL makes it scribble and report a
// failure. Built without WITH_PAINT_EXPORT it has no PaintPseudo at all.
#include "driver/core/tests/modules/test_painter.h"

#include <cstring>

extern "C" {

#ifdef WITH_PAINT_EXPORT
__attribute__((visibility("default"))) int PaintPseudo(void* bits, int stride, int width, int height, int bpp,
                                                       int paintArgument) {
    auto* row = static_cast<unsigned char*>(bits);
    if (paintArgument == painter_test::PAINTER_FAIL) {
        for (int y = 0; y < height; ++y, row += stride) std::memset(row, 0x5A, static_cast<size_t>(width * bpp / 8));
        return 0;
    }
    for (int y = 0; y < height; ++y, row += stride)
        for (int x = 0; x < width; ++x) {
            const bool on = painter_test::TileOn(x, y, paintArgument);
            if (bpp == 8) row[x] = on ? painter_test::LIGHT_INDEX : 0;
            if (bpp == 16) std::memset(row + 2 * x, on ? 0xFF : 0, 2);
            if (bpp == 32) std::memset(row + 4 * x, on ? 0xFF : 0, 4);
        }
    return 1;
}
#else
__attribute__((visibility("default"))) int PaintSomethingElse() { return 1; }
#endif
}
