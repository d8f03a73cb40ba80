// The surfaces the comparison rows draw on, on a board after its mode set:
// the primary, video-memory surfaces beside it, system-memory surfaces, an
// 8 x 8 brush, a 16 x 16 one and a 1-bpp mask, all filled with noise so that
// every ROP shows. Surfaces take the mode's format.
#pragma once

#include "driver/2d/tests/blt_board.h"
#include "driver/2d/tests/blt_harness.h"
#include "platform/gpe/pixel.h"

namespace blt_test {

struct Scene {
    explicit Scene(const BoardOptions& options) : board(options), harness(board) {
        if (!board.Ready()) return;
        const EGPEFormat format = FormatOf(options.mode.bpp);
        primary = board.Primary();
        width = primary->ScreenWidth();
        height = primary->ScreenHeight();
        offscreen = board.VideoSurface(200, 150, format);
        screenCopy = board.VideoSurface(width, height, format);
        system = board.SystemSurface(200, 150, format);
        keyed = board.VideoSurface(64, 48, format);
        brush = board.SystemSurface(8, 8, format);
        bigBrush = board.SystemSurface(16, 16, format);
        mono = board.SystemSurface(64, 64, gpe1Bpp);
        unsigned seed = 1;
        for (GPESurf* s : {primary, offscreen, screenCopy, system, keyed, brush, bigBrush, mono})
            BltHarness::Scramble(s, seed++);
        // Every third pixel of `keyed` is the key colour.
        for (int y = 0; y < keyed->Height(); ++y)
            for (int x = 0; x < keyed->Width(); x += 3) gpe_pixel::Write(keyed->GetPtr(0, y), x, keyed->Bpp(), Key());
    }

    bool Ready() const { return board.Ready() && offscreen && screenCopy && keyed; }
    COLOR Key() const { return 0x00C0FFEE & gpe_pixel::AllOnes(static_cast<int>(board.Options().mode.bpp)); }

    BltBoard board;
    BltHarness harness;
    GPESurf* primary = nullptr;
    LONG width = 0, height = 0;
    GPESurf* offscreen = nullptr;   // 200 x 150, video memory
    GPESurf* screenCopy = nullptr;  // screen size, video memory
    GPESurf* system = nullptr;      // 200 x 150, system memory
    GPESurf* keyed = nullptr;       // 64 x 48, video memory, a third of it the key colour
    GPESurf* brush = nullptr;
    GPESurf* bigBrush = nullptr;
    GPESurf* mono = nullptr;        // 64 x 64, 1 bpp
    ULONG monoLookup[256] = {0x00112233, 0x00FFEEDD};
};

}  // namespace blt_test
