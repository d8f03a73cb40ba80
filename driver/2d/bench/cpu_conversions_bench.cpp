// The CPU conversions on a whole 1024 x 768 surface, scalar and SSE2 row
// paths, next to pixman's SRC composite of the same images (what a user
// would pick) and memcpy of the destination's bytes, on a simulated RK70.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/2d/bench/bench_display.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/cpu.h"
#include "platform/registry.h"
#include "sim/board.h"

namespace {

constexpr int W = 1024, H = 768;

struct Rig : blt_bench::BenchDisplay {
    Rig() : BenchDisplay("cpu_conversions_bench") {
        // The base class has already started the driver, so the primary surface can serve as the
        // 32-bpp destination; the 16-bpp one is a second surface in video memory.
        dst32 = device->PrimarySurface();
        device->AllocSurface(&dst16, W, H, gpe16Bpp, GPE_REQUIRE_VIDEO_MEMORY);
        if (!dst16) std::exit(1);
        // Xorshift noise from a fixed seed, so every run converts the same pixels. The seed must
        // not be 0, which would stay 0 forever; from 1 the first state is 0x42021 and the first
        // byte 0x21.
        unsigned x = 1;
        for (GPESurf* s : {&src16, &src24}) {
            auto* bytes = static_cast<BYTE*>(s->Buffer());
            for (size_t i = 0; i < static_cast<size_t>(s->Stride()) * H; ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                bytes[i] = static_cast<BYTE>(x);
            }
        }
    }

    GPESurf* dst32 = nullptr;
    GPESurf* dst16 = nullptr;
    GPESurf src16{W, H, gpe16Bpp};
    GPESurf src24{W, H, gpe24Bpp};
};

Rig& TheRig() {
    static Rig* rig = new Rig;
    return *rig;
}

// Both the 15-bpp and 16-bpp cases read src16: its random bits are valid in either layout, and
// only the routine or pixman format chosen decides how they are read.
enum Conversion { CVT_16_TO_32, CVT_15_TO_32, CVT_16_TO_15, CVT_15_TO_16, CVT_24_TO_32 };
enum Path { SCALAR, SSE2, PIXMAN, MEMCPY };

struct Images {
    GPESurf* src;
    GPESurf* dst;
    pixman_format_code_t from, to;
};

Images ImagesOf(Rig& rig, int conversion) {
    switch (conversion) {
    case CVT_16_TO_32: return {&rig.src16, rig.dst32, PIXMAN_r5g6b5, PIXMAN_x8r8g8b8};
    case CVT_15_TO_32: return {&rig.src16, rig.dst32, PIXMAN_x1r5g5b5, PIXMAN_x8r8g8b8};
    case CVT_16_TO_15: return {&rig.src16, rig.dst16, PIXMAN_r5g6b5, PIXMAN_x1r5g5b5};
    case CVT_15_TO_16: return {&rig.src16, rig.dst16, PIXMAN_x1r5g5b5, PIXMAN_r5g6b5};
    default: return {&rig.src24, rig.dst32, PIXMAN_r8g8b8, PIXMAN_x8r8g8b8};
    }
}

// Must pair each conversion with the same surfaces as ImagesOf, since the routines take them from
// p. In both switches the default case is CVT_24_TO_32.
SCODE RunConversion(Rig& rig, int conversion, GPEBltParms* p) {
    switch (conversion) {
    case CVT_16_TO_32: return BltCvt16To32(p);
    case CVT_15_TO_32: return BltCvt15To32(p);
    case CVT_16_TO_15: return BltCvt16To15(p);
    case CVT_15_TO_16: return BltCvt15To16(p);
    default: return BltCvt24To32(rig.device, p);
    }
}

void BM_Convert(benchmark::State& state) {
    Rig& rig = TheRig();
    const int conversion = static_cast<int>(state.range(0));
    const int path = static_cast<int>(state.range(1));
    const Images im = ImagesOf(rig, conversion);
    const size_t dstBytes = static_cast<size_t>(im.dst->Stride()) * H;
    // These are the CPUID feature bits for MMX (23), SSE (25) and SSE2 (26). Leaving out bit 26 is
    // what selects the scalar rows. CpuFeatures has to be detected again afterwards, or the case
    // would run with the previous one's path; each case sets both itself.
    platform::SetFakeCpuidEdx(path == SSE2 ? (1u << 23 | 1u << 25 | 1u << 26) : (1u << 23 | 1u << 25));
    CpuFeatures = DetectCpuFeatures();
    RECTL r{0, 0, W, H};
    GPEBltParms p{};
    p.pDst = im.dst;
    p.pSrc = im.src;
    p.prclDst = p.prclSrc = &r;
    p.rop4 = 0xCCCC;
    // Pixman works straight on the surfaces' own memory and takes the stride in bytes, which must
    // be a multiple of 4; rows of 1024 pixels are 2048 bytes at 16 bpp and 3072 at 24.
    pixman_image_t* in = pixman_image_create_bits(im.from, W, H, static_cast<uint32_t*>(im.src->Buffer()), im.src->Stride());
    pixman_image_t* out = pixman_image_create_bits(im.to, W, H, static_cast<uint32_t*>(im.dst->Buffer()), im.dst->Stride());
    std::vector<BYTE> copyFrom(dstBytes, 0x5A);
    for (auto _ : state) {
        // The path is tested inside the timed loop, but that is a compare or two against 786432
        // pixels of work per iteration.
        if (path == PIXMAN)
            pixman_image_composite(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, W, H);
        else if (path == MEMCPY)
            std::memcpy(im.dst->Buffer(), copyFrom.data(), dstBytes);
        else
            RunConversion(rig, conversion, &p);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(in);
    pixman_image_unref(out);
    // Items are pixels and bytes are those of the destination, whatever the source depth, so the
    // paths of one conversion compare directly with its memcpy.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(W) * H);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dstBytes));
}

// Registers 19 cases: five conversions by four paths, less the one skipped. The names follow the
// order in which BM_Convert reads range(0) and range(1).
void Cases(benchmark::internal::Benchmark* b) {
    for (const int c : {CVT_16_TO_32, CVT_15_TO_32, CVT_16_TO_15, CVT_15_TO_16, CVT_24_TO_32})
        for (const int path : {SCALAR, SSE2, PIXMAN, MEMCPY}) {
            if (c == CVT_24_TO_32 && path == SSE2) continue;  // no SSE2 path
            b->Args({c, path});
        }
    b->ArgNames({"conversion", "path"});
}

BENCHMARK(BM_Convert)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
