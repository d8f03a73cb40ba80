// Not a test: a 256 x 256 alpha blend at 32 bpp three ways: the 3D present
// (stream built and played or queued; the simulated engine's per-pixel
// drawing runs on the CPU at the last word and is included), the same
// present clipped to one pixel (the driver's own share: the stream), the
// class library's emulated blend that the hook otherwise falls back on,
// and pixman's OVER composite with a solid mask. range(0): 0 constant
// alpha 128, 1 per-pixel alpha with 255, 2 per-pixel alpha with 128.
//   ALPHA_BENCH_RING=0|1 (default 0): the command buffer, on RK70.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/2d/bench/bench_display.h"
#include "driver/3dutils/present3d.h"
#include "platform/gpe/gpe_surf.h"

namespace {

constexpr int SIZE = 256;
// Bytes in a row of a 1024-pixel-wide surface at 4 bytes a pixel. The surfaces are allocated that
// wide although only their left 256 columns are drawn, so this value and the widths in Rig and
// Present have to change together.
constexpr DWORD PITCH = 1024 * 4;

struct Rig {
    // Only the first character of ALPHA_BENCH_RING counts, so "1" turns the command buffer on,
    // while "0", an empty string or no variable leaves it off. The null test has to come first, as
    // getenv returns null for an unset variable.
    Rig() : display("alpha_blend_bench", std::getenv("ALPHA_BENCH_RING") && *std::getenv("ALPHA_BENCH_RING") == '1') {
        if (!Blitter3DInstance || !Blitter3DInstance->present) {
            std::fprintf(stderr, "alpha_blend_bench: no present on this chip\n");
            std::exit(1);
        }
        EXPECT(display.device->AllocSurface(&source, 1024, SIZE, gpe32Bpp, GPE_REQUIRE_VIDEO_MEMORY) >= 0);
        EXPECT(display.device->AllocSurface(&target, 1024, SIZE, gpe32Bpp, GPE_REQUIRE_VIDEO_MEMORY) >= 0);
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                // Alpha runs diagonally through 0 to 255, and each colour is a fraction of it, so
                // no channel exceeds its alpha, as premultiplied pixels require. At x = 200, y =
                // 100 the sum 300 wraps to 44, which gives 0x2C160E0B.
                const uint32_t a = static_cast<uint32_t>((x + y) & 0xFF);
                reinterpret_cast<uint32_t*>(source->GetPtr(0, y))[x] = a << 24 | (a / 2) << 16 | (a / 3) << 8 | a / 4;
            }
    }
    static void EXPECT(bool ok) {
        if (!ok) {
            std::fprintf(stderr, "alpha_blend_bench: no video memory\n");
            std::exit(1);
        }
    }
    blt_bench::BenchDisplay display;
    GPESurf* source = nullptr;
    GPESurf* target = nullptr;
};

Rig& TheRig() {
    // Built by the first benchmark that asks for it, ahead of that benchmark's timed loop, then
    // shared by the later ones and never deleted.
    static Rig* rig = new Rig;
    return *rig;
}

// The constant alpha for each range(0): 128 for kinds 0 and 2, 255 for kind 1. Kinds 1 and 2 also
// turn on per-pixel alpha in each caller.
BYTE AlphaOf(int64_t kind) { return kind == 1 ? 255 : 128; }

void Present(benchmark::State& state, Blt3DRect clip) {
    Rig& rig = TheRig();
    const Present3DSurface src{1, 0, SIZE, SIZE, 1024, SIZE, PITCH, PRESENT_FORMAT_8888, 0};
    const Present3DSurface dst = src;
    const Blt3DRect rect{0, 0, SIZE, SIZE};
    // The block holds pointers to locals and to the by-value clip, all of which outlive the loop,
    // so one block serves each iteration. The two surface descriptions are equal; the video memory
    // offsets tell source from target.
    const Present3DParams params{&src, &dst, rig.source->OffsetInVideoMemory(), rig.target->OffsetInVideoMemory(),
                                 &rect, &rect, &clip, 0, 0, 1, PRESENT_OPERATION_ALPHA_BLEND, AlphaOf(state.range(0)),
                                 state.range(0) ? 1u : 0u};
    for (auto _ : state) {
        Blitter3DInstance->present(&params);
        benchmark::ClobberMemory();
    }
    // Counts all 65536 pixels whatever the clip, so PresentStreamOnly's rate is per whole blend
    // asked for, not per pixel drawn.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SIZE * SIZE);
}

void PresentBlend(benchmark::State& state) { Present(state, {0, 0, SIZE, SIZE}); }
BENCHMARK(PresentBlend)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void PresentStreamOnly(benchmark::State& state) { Present(state, {0, 0, 1, 1}); }
BENCHMARK(PresentStreamOnly)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void LibraryBlend(benchmark::State& state) {
    GPESurf src(SIZE, SIZE, gpe32Bpp), dst(SIZE, SIZE, gpe32Bpp);
    // Every byte is 0x60, so alpha equals each colour and the pixels are valid premultiplied ones.
    // The stride is used rather than SIZE * 4 so that padding, if a row has it, is covered too.
    std::memset(src.Buffer(), 0x60, static_cast<size_t>(src.Stride()) * SIZE);
    RECTL rect{0, 0, SIZE, SIZE};
    GPEBltParms parms{};
    parms.pDst = &dst;
    parms.pSrc = &src;
    parms.prclDst = &rect;
    parms.prclSrc = &rect;
    parms.rop4 = 0xCCCC;
    parms.solidColor = kNoSolidColor;
    parms.bltFlags = BLT_ALPHABLEND;
    parms.xPositive = parms.yPositive = 1;
    // Kind 1 pairs the source's alpha with a constant 255, which leaves it unchanged; kind 2
    // scales it by 128/255 as well; kind 0 uses the constant alone.
    parms.blendFunction = {AC_SRC_OVER, 0, AlphaOf(state.range(0)), static_cast<BYTE>(state.range(0) ? AC_SRC_ALPHA : 0)};
    GPE& gpe = *TheRig().display.device;
    for (auto _ : state) {
        // Calls the emulated blend directly on the driver's device, so none of the driver's own
        // blit selection is timed.
        gpe.EmulatedBlt(&parms);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SIZE * SIZE);
}
BENCHMARK(LibraryBlend)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void PixmanOver(benchmark::State& state) {
    std::vector<uint32_t> src(SIZE * SIZE, 0x80604020), dst(SIZE * SIZE, 0xFF102030);
    // Kind 0 reads the source as x8r8g8b8, where pixman ignores the top byte and takes pixels as
    // opaque, leaving the mask as the only alpha.
    pixman_image_t* s = pixman_image_create_bits(state.range(0) ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, SIZE, SIZE,
                                                 src.data(), SIZE * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, SIZE, SIZE, dst.data(), SIZE * 4);
    // Multiplying by 257 widens 8 bits to pixman's 16 exactly: 255 becomes 65535 and 128 becomes
    // 32896. Only the mask's alpha takes part, so its colours can stay 0.
    const pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(AlphaOf(state.range(0)) * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, 0, 0, SIZE, SIZE);
        benchmark::ClobberMemory();
    }
    // The images point into the src and dst vectors without copying them, so they are released
    // while the vectors still exist.
    pixman_image_unref(mask);
    pixman_image_unref(d);
    pixman_image_unref(s);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SIZE * SIZE);
}
BENCHMARK(PixmanOver)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
