// What the monitor of a hardware-rotated board shows, held against a picture
// of the unrotated desktop turned by the test.
#pragma once

#include <gtest/gtest.h>

#include "driver/2d/tests/blt_board.h"
#include "driver/2d/tests/turned_surface.h"
#include "platform/gpe/pixel.h"
#include "sim/scanout/scanout.h"

namespace blt_test {

inline BYTE WidenChannel(DWORD v, unsigned bits) {
    const DWORD top = v << (8 - bits);
    return static_cast<BYTE>(top | top >> bits);
}

// The colour a desktop pixel drives: 5-6-5, x-8-8-8, or through the DAC.
inline sim::scanout::Rgb MonitorColour(BltBoard& board, DWORD pixel, DWORD bpp) {
    if (bpp == 8) {
        const sim::PaletteEntry e = board.Board().Vga().DacUnit().Levels(0, static_cast<BYTE>(pixel));
        return {e.red, e.green, e.blue};
    }
    if (bpp == 16) return {WidenChannel(pixel >> 11, 5), WidenChannel((pixel >> 5) & 0x3F, 6), WidenChannel(pixel & 0x1F, 5)};
    return {static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel)};
}

// Every pixel of `picture` (the desktop's size) against its turned place on
// pipe 0's monitor; at most five failures are reported.
inline void ExpectMonitorShowsTurned(BltBoard& board, const GPESurf* picture, DWORD rotation) {
    const sim::scanout::PipePicture shown = board.Board().Find<sim::scanout::Scanout>()->Pipe(0);
    ASSERT_TRUE(shown.running);
    const LONG W = picture->ScreenWidth(), H = picture->ScreenHeight();
    const int bpp = picture->Bpp();
    int wrong = 0;
    for (LONG y = 0; y < H && wrong < 5; ++y)
        for (LONG x = 0; x < W && wrong < 5; ++x) {
            const POINTL m = TurnedPoint(W, H, rotation, x, y);
            const DWORD line = static_cast<DWORD>(m.y) * (shown.doubleScan ? 2 : 1);
            const sim::scanout::Rgb got = shown.At(static_cast<DWORD>(m.x), line);
            const DWORD pixel = gpe_pixel::Read(picture->GetPtr(0, y), x, bpp);
            if (got == MonitorColour(board, pixel, static_cast<DWORD>(bpp))) continue;
            ++wrong;
            ADD_FAILURE() << "desktop (" << x << ", " << y << ") on monitor (" << m.x << ", " << m.y
                          << ") is not the pixel 0x" << std::hex << pixel;
        }
}

}  // namespace blt_test
