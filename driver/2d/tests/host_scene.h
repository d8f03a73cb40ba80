// The sources of the host-data tests on a board after its mode set: a 1-bpp
// surface wide enough for sources that start past bit 31, an 8-bpp surface
// and one of the mode's format, all in system memory and filled with noise,
// with lookup tables whose entries fit the mode's pixels.
#pragma once

#include "driver/2d/tests/blt_board.h"
#include "driver/2d/tests/blt_harness.h"
#include "platform/gpe/pixel.h"

namespace blt_test {

struct HostScene {
    explicit HostScene(const BoardOptions& options) : board(options), harness(board) {
        if (!board.Ready()) return;
        const int bpp = static_cast<int>(options.mode.bpp);
        primary = board.Primary();
        offscreen = board.VideoSurface(200, 150, FormatOf(options.mode.bpp));
        mono = board.SystemSurface(128, 64, gpe1Bpp);
        eight = board.SystemSurface(160, 100, gpe8Bpp);
        native = board.SystemSurface(160, 100, FormatOf(options.mode.bpp));
        unsigned seed = 11;
        for (GPESurf* s : {primary, offscreen, mono, eight, native}) BltHarness::Scramble(s, seed++);
        const ULONG ones = gpe_pixel::AllOnes(bpp);
        monoLookup[0] = 0x00112233 & ones;
        monoLookup[1] = 0x00FFEEDD & ones;
        for (ULONG i = 0; i < 256; ++i) lookup[i] = (i * 0x9E3779B1u ^ 0x5A5A5A5Au) & ones;
    }

    bool Ready() const { return board.Ready() && offscreen; }

    BltBoard board;
    BltHarness harness;
    GPESurf* primary = nullptr;
    GPESurf* offscreen = nullptr;  // 200 x 150, video memory
    GPESurf* mono = nullptr;       // 128 x 64, 1 bpp
    GPESurf* eight = nullptr;      // 160 x 100, 8 bpp
    GPESurf* native = nullptr;     // 160 x 100, the mode's format
    ULONG monoLookup[2] = {};
    ULONG lookup[256] = {};
};

inline ULONG Rop4(BYTE rop3) { return static_cast<ULONG>(rop3) << 8 | rop3; }

// `w` x `h` pixels at (x, y) of `dst` from (sl, st) of `src`.
inline Blit HostBlit(GPESurf* dst, LONG x, LONG y, LONG w, LONG h, GPESurf* src, LONG sl, LONG st, ULONG* lookup,
                     BYTE rop3 = 0xCC) {
    return Blit{.dst = dst, .dstRect = {x, y, x + w, y + h}, .src = src, .srcRect = RECTL{sl, st, sl + w, st + h},
                .rop4 = Rop4(rop3), .lookup = lookup};
}

}  // namespace blt_test
