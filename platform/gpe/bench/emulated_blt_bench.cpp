// The emulated blit's routines on whole 1024 x 768 and 1920 x 1080 surfaces
// at 16 and 32 bits per pixel, beside what a user would pick for the same
// bytes: memset and memcpy, pixman's fill, copy and tiled composite, and the
// plain loops a specialised routine competes with. Every row counts the
// destination's bytes, so rows compare by their bytes per second.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gpe/emulated_blt_paths.h"
#include "platform/gpe/gpe.h"

// The library asks the driver for these; the benchmark has no driver.
GPE* GetGPE() { return nullptr; }
// Red, green, blue and alpha, in the order DecodeArgb expects. The array is static because the
// caller receives a pointer to it.
ULONG* GetColorMasks() {
    static ULONG masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    return masks;
}

namespace {

// Anything but 16 is taken as 32, the only other depth that Sizes registers.
EGPEFormat FormatOf(int bpp) { return bpp == 16 ? gpe16Bpp : gpe32Bpp; }

// Width and depth come from the benchmark's arguments; the height follows the width.
struct Size {
    explicit Size(const benchmark::State& state)
        : width(static_cast<int>(state.range(0))), height(width == 1920 ? 1080 : 768),
          bpp(static_cast<int>(state.range(1))) {}
    // Counts pixels without row padding: 1024 x 768 at 16 bits is 1,572,864 bytes.
    size_t Bytes() const { return static_cast<size_t>(width) * height * (bpp / 8); }
    // width must stay declared before height: members are initialised in this order, and height is
    // worked out from width.
    int width, height, bpp;
};

// The order of the arguments is a contract with Size, which reads range(0) as the width and
// range(1) as the depth.
void Sizes(benchmark::internal::Benchmark* b) {
    for (const int width : {1024, 1920})
        for (const int bpp : {16, 32}) b->Args({width, bpp});
    b->ArgNames({"width", "bpp"});
}

// Writes whole 32-bit words across the stride, whatever the pixel format, so one routine serves
// surfaces of 1, 8, 16 and 32 bits per pixel. A stride of 2048 bytes takes 512 words a row.
void Fill(GPESurf& s, std::mt19937& rng) {
    for (int y = 0; y < s.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s.GetPtr(0, y));
        for (int i = 0; i < s.Stride() / 4; ++i) row[i] = static_cast<uint32_t>(rng());
    }
}

// Called after the timing loop, when iterations() holds the number of passes that were run.
void Count(benchmark::State& state, const Size& size) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size.Bytes()));
}

// What a blit reads besides the destination.
enum class Input { None, Source, Source8WithLookup, Brush, Solid, Mask, Keyed };

struct Operation {
    const char* name;
    // The low byte applies where the mask is 1, the next byte where it is 0; without a mask both
    // are the same. Each byte follows from pattern 0xF0, source 0xCC and destination 0xAA: 0xF0 ^
    // 0xAA = 0x5A inverts by the pattern. So 0xCCAA keeps the destination under a 1 and copies the
    // source under a 0.
    ULONG rop4;
    Input input;
};

// Each specialised operation; the general path draws SRCINVERT for scale.
constexpr Operation kOperations[] = {
    {"PatCopyBrush", 0xF0F0, Input::Brush},    {"PatInvertSolid", 0x5A5A, Input::Solid},
    {"PatInvertBrush", 0x5A5A, Input::Brush},  {"DstInvert", 0x5555, Input::None},
    {"PatAndDstBrush", 0xA0A0, Input::Brush},  {"PatOrDstBrush", 0xFAFA, Input::Brush},
    {"NotPatAndDstBrush", 0x0A0A, Input::Brush},
    {"SolidFill", 0xF0F0, Input::Solid},       {"SrcCopy", 0xCCCC, Input::Source},
    {"SrcCopyFrom8WithLookup", 0xCCCC, Input::Source8WithLookup},
    {"SrcPaint", 0xEEEE, Input::Source},       {"SrcAnd", 0x8888, Input::Source},
    {"SrcInvert", 0x6666, Input::Source},      {"SrcErase", 0x4444, Input::Source},
    {"NotSrcCopy", 0x3333, Input::Source},     {"MergePaint", 0xBBBB, Input::Source},
    {"MaskCopy", 0xCCAA, Input::Mask},         {"KeyedCopy", 0xCCCC, Input::Keyed},
};

// Everything one blit needs, built before timing starts. parms points at dst, rect, lookup and
// brushOrg inside this same object, so a Scene has to stay where it was constructed for as long as
// parms is in use.
struct Scene {
    explicit Scene(const Size& size, const Operation& op)
        : dst(size.width, size.height, FormatOf(size.bpp)), rect{0, 0, size.width, size.height} {
        // The fixed seed gives each run the same pixels, so timings of data-dependent routines can
        // be compared between runs.
        std::mt19937 rng(17);
        Fill(dst, rng);
        parms.pDst = &dst;
        parms.prclDst = &rect;
        parms.rop4 = op.rop4;
        // This value means that the pattern comes from pBrush; the solid and keyed cases below
        // replace it.
        parms.solidColor = kNoSolidColor;
        // Source and destination are separate surfaces, so no overlap calls for a reversed
        // direction.
        parms.xPositive = parms.yPositive = 1;
        const EGPEFormat srcFormat = op.input == Input::Source8WithLookup ? gpe8Bpp : FormatOf(size.bpp);
        if (op.input == Input::Source || op.input == Input::Source8WithLookup || op.input == Input::Mask ||
            op.input == Input::Keyed) {
            src = std::make_unique<GPESurf>(size.width, size.height, srcFormat);
            Fill(*src, rng);
            parms.pSrc = src.get();
            parms.prclSrc = &rect;
        }
        if (op.input == Input::Source8WithLookup) {
            // All 256 entries are filled because the random source bytes can hold any index.
            for (ULONG& e : lookup) e = static_cast<ULONG>(rng());
            parms.pLookup = lookup;
        }
        if (op.input == Input::Solid) parms.solidColor = 0x00336699;
        if (op.input == Input::Brush) {
            brush = std::make_unique<GPESurf>(8, 8, FormatOf(size.bpp));
            Fill(*brush, rng);
            parms.pBrush = brush.get();
            parms.pptlBrush = &brushOrg;
        }
        if (op.input == Input::Mask) {
            mask = std::make_unique<GPESurf>(size.width, size.height, gpe1Bpp);
            Fill(*mask, rng);
            parms.pMask = mask.get();
            parms.prclMask = &rect;
        }
        if (op.input == Input::Keyed) {
            // A sprite on a key: about a quarter of its pixels are see-through.
            parms.bltFlags = BLT_TRANSPARENT;
            // With BLT_TRANSPARENT this field is the key, not a pattern colour. 0x1234 fits in 16
            // bits, so the loop below can copy just the pixel's own low bytes from it at either
            // depth.
            parms.solidColor = 0x1234 & (size.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    if (rng() % 4 == 0) std::memcpy(src->GetPtr(x, y), &parms.solidColor, size.bpp / 8);
        }
    }
    GPESurf dst;
    std::unique_ptr<GPESurf> src, brush, mask;
    RECTL rect;
    POINTL brushOrg{3, 5};
    ULONG lookup[256] = {};
    // Zeroed first, so the pointers a case does not set, such as pMask, pLookup or prclClip, stay
    // null.
    GPEBltParms parms{};
};

// The scene is set up once and its destination is never restored, so each pass works on what the
// last one left.
void EmulatedBlt(benchmark::State& state, const Operation& op) {
    const Size size(state);
    Scene scene(size, op);
    GPE gpe;
    for (auto _ : state) {
        gpe.EmulatedBlt(&scene.parms);
        // Makes the compiler assume the memory is read here, so that it cannot drop the writes of
        // a pass as unused. The other loops need it for the same reason.
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

// Calls the general routine directly with the same operation, sizes and seed as
// Emulated/SrcInvert, so the gap between the two rows is what the specialised path gains.
void GeneralPathSrcInvert(benchmark::State& state) {
    const Size size(state);
    Scene scene(size, Operation{"SrcInvert", 0x6666, Input::Source});
    for (auto _ : state) {
        gpe_emulated::GeneralBlt(&scene.parms);
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

void Memset(benchmark::State& state) {
    const Size size(state);
    // The vector zeroes its bytes here, which touches the memory before timing begins.
    std::vector<BYTE> dst(size.Bytes());
    for (auto _ : state) {
        std::memset(dst.data(), 0x33, dst.size());
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

void Memcpy(benchmark::State& state) {
    const Size size(state);
    std::vector<BYTE> src(size.Bytes(), 0x5A), dst(size.Bytes());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

// The loops a hand-written blit would run: XOR with a colour, and a
// compare-and-copy against a key.
void XorLoop(benchmark::State& state) {
    const Size size(state);
    // XOR does not depend on pixel boundaries, so 32-bit words serve both depths: 1024 x 768 at 16
    // bits is 393,216 words.
    std::vector<uint32_t> dst(size.Bytes() / 4, 0x5A5A5A5A);
    for (auto _ : state) {
        for (uint32_t& v : dst) v ^= 0x00336699;
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

template <class T>
void KeyLoopOf(benchmark::State& state, const Size& size) {
    std::vector<T> src(size.Bytes() / sizeof(T)), dst(size.Bytes() / sizeof(T));
    std::mt19937 rng(3);
    // About one pixel in four gets the key, the same share as in Scene's keyed source.
    for (T& v : src) v = static_cast<T>(rng() % 4 ? rng() : 0x1234);
    for (auto _ : state) {
        // A keyed pixel stores the destination's own value back, so each pixel is written and the
        // compiler is free to use a select instead of a branch.
        for (size_t i = 0; i < src.size(); ++i) dst[i] = src[i] != 0x1234 ? src[i] : dst[i];
        benchmark::ClobberMemory();
    }
}

// The element type has to match the depth, as the key is compared with whole pixels. The bytes are
// counted here, once for either type.
void KeyLoop(benchmark::State& state) {
    const Size size(state);
    if (size.bpp == 16) KeyLoopOf<uint16_t>(state, size);
    else KeyLoopOf<uint32_t>(state, size);
    Count(state, size);
}

// Rows are packed into 32-bit words, the unit in which pixman_fill and pixman_blt take their
// strides: 1920 pixels at 16 bits are 960 words. Both widths are even, so no row ends in half a
// word.
struct PixmanSurface {
    explicit PixmanSurface(const Size& size)
        : words(static_cast<size_t>(size.width * size.bpp / 32) * size.height, 0x5A5A5A5A),
          strideWords(size.width * size.bpp / 32) {}
    std::vector<uint32_t> words;
    int strideWords;
};

// Uses the colour of Scene's solid input, as the counterpart of Emulated/SolidFill.
void PixmanFill(benchmark::State& state) {
    const Size size(state);
    PixmanSurface dst(size);
    for (auto _ : state) {
        pixman_fill(dst.words.data(), dst.strideWords, size.bpp, 0, 0, size.width, size.height, 0x00336699);
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

// Both depths are passed as equal because pixman_blt copies pixels without converting them; its
// counterpart is Emulated/SrcCopy.
void PixmanBlt(benchmark::State& state) {
    const Size size(state);
    PixmanSurface src(size), dst(size);
    for (auto _ : state) {
        pixman_blt(src.words.data(), dst.words.data(), src.strideWords, dst.strideWords, size.bpp, size.bpp, 0,
                   0, 0, 0, size.width, size.height);
        benchmark::ClobberMemory();
    }
    Count(state, size);
}

// An 8 x 8 brush repeated over the destination, from the same origin.
void PixmanTiledFill(benchmark::State& state) {
    const Size size(state);
    const pixman_format_code_t format = size.bpp == 16 ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8;
    PixmanSurface dst(size);
    // 64 words hold the brush at 32 bits; at 16 bits only the first half is used. Unlike the fill
    // and blit calls, pixman_image_create_bits takes its stride in bytes, here 16 or 32.
    std::vector<uint32_t> brushWords(8 * 8, 0x12345678);
    pixman_image_t* brush = pixman_image_create_bits(format, 8, 8, brushWords.data(), 8 * size.bpp / 8);
    // Without the repeat, samples outside the 8 x 8 brush would be transparent instead of wrapping
    // round.
    pixman_image_set_repeat(brush, PIXMAN_REPEAT_NORMAL);
    pixman_image_t* target =
        pixman_image_create_bits(format, size.width, size.height, dst.words.data(), dst.strideWords * 4);
    for (auto _ : state) {
        // The source offset of -3, -5 matches Scene's brushOrg {3, 5}: destination pixel (0, 0)
        // reads brush pixel (-3, -5), which wraps to (5, 3).
        pixman_image_composite32(PIXMAN_OP_SRC, brush, nullptr, target, -3, -5, 0, 0, 0, 0, size.width,
                                 size.height);
        benchmark::ClobberMemory();
    }
    // The images only borrow the pixels of dst and brushWords, so they are released while both
    // vectors still exist.
    pixman_image_unref(target);
    pixman_image_unref(brush);
    Count(state, size);
}

}  // namespace

// Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered by
// then. Sizes turns each name into four rows, such as Emulated/SrcCopy/width:1024/bpp:16. An
// unrecognised argument ends the program with 1 before anything is timed.
int main(int argc, char** argv) {
    for (const Operation& op : kOperations)
        benchmark::RegisterBenchmark((std::string("Emulated/") + op.name).c_str(), EmulatedBlt, op)->Apply(Sizes);
    benchmark::RegisterBenchmark("GeneralPath/SrcInvert", GeneralPathSrcInvert)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/Memset", Memset)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/Memcpy", Memcpy)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/XorLoop", XorLoop)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/KeyLoop", KeyLoop)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/PixmanFill", PixmanFill)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/PixmanBlt", PixmanBlt)->Apply(Sizes);
    benchmark::RegisterBenchmark("Reference/PixmanTiledFill", PixmanTiledFill)->Apply(Sizes);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
