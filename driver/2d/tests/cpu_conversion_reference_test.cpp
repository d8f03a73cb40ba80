// The CPU conversions held against pixman's SRC composite of the same
// pixels, run through the front end as the class library runs them: every
// 16-bit source value, random 24-bit pixels, on both row paths. Each case
// also checks that the conversion itself ran, so a fall-back to the
// emulation cannot pass.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/2d/blt_trampolines.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/core/tamber.h"
#include "platform/cpu.h"
#include "platform/gpe/color_masks.h"

namespace {

using namespace blt_test;

// In the CPUID feature word bit 23 is MMX, bit 25 SSE and bit 26 SSE2. The two constants differ in
// bit 26 alone, so that bit is what separates the Sse2 runs from the Scalar ones.
constexpr DWORD EDX_SSE2 = 1u << 23 | 1u << 25 | 1u << 26;
constexpr DWORD EDX_SSE = 1u << 23 | 1u << 25;

struct ReferenceCase {
    const char* name;
    ModeRow mode;
    EDDGPEPixelFormat srcFormat;
    EDDGPEPixelFormat dstFormat;
    bool dstIsPrimary;  // else a video surface with the destination's masks
    pixman_format_code_t pixmanSrc, pixmanDst;
    // For the 555 destination this is 0x7FFF, so bit 15 must come out as 0. For the 32-bit rows it
    // is 0xFFFFFF, so the top byte must.
    ULONG colourBits;  // the destination bits pixman is compared on; the rest must be 0
    // Compared with the device's BltRoutine after the blit, so it has to be the same pointer that
    // the device stores when it picks this conversion.
    GPEBltFunction expected;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

EGPEFormat GpeFormat(EDDGPEPixelFormat f) {
    // The result carries the depth alone: 565 and 5550 both map to gpe16Bpp. The test must
    // therefore also set the format info on the surfaces it creates, or the two layouts could not
    // be told apart.
    return f == ddgpePixelFormat_8880 ? gpe24Bpp : f == ddgpePixelFormat_8888 ? gpe32Bpp : gpe16Bpp;
}

// This conversion is a Tamber method and not an entry of the routine table, so it takes a cast to
// the common pointer type where the other rows take a trampoline.
const GPEBltFunction Cvt24 = static_cast<GPEBltFunction>(&Tamber::Cvt24To32Blt);

// A row that draws to the primary relies on its mode to supply the destination format, because the
// test sets format info on a destination only when it is a separate video surface. The mode and
// dstFormat of such a row have to agree.
const ReferenceCase Cases[] = {
    {"565_to_32", Mode1024x768x32, ddgpePixelFormat_565, ddgpePixelFormat_8888, true, PIXMAN_r5g6b5,
     PIXMAN_x8r8g8b8, 0xFFFFFF, blt::Trampoline<&BltRoutineSet::BltCvt16To32>()},
    {"555_to_32", Mode1024x768x32, ddgpePixelFormat_5550, ddgpePixelFormat_8888, true, PIXMAN_x1r5g5b5,
     PIXMAN_x8r8g8b8, 0xFFFFFF, blt::Trampoline<&BltRoutineSet::BltCvt15To32>()},
    {"555_to_565", Mode640x480x16, ddgpePixelFormat_5550, ddgpePixelFormat_565, true, PIXMAN_x1r5g5b5,
     PIXMAN_r5g6b5, 0xFFFF, blt::Trampoline<&BltRoutineSet::BltCvt15To16>()},
    {"565_to_555", Mode640x480x16, ddgpePixelFormat_565, ddgpePixelFormat_5550, false, PIXMAN_r5g6b5,
     PIXMAN_x1r5g5b5, 0x7FFF, blt::Trampoline<&BltRoutineSet::BltCvt16To15>()},
    {"24_to_32", Mode1024x768x32, ddgpePixelFormat_8880, ddgpePixelFormat_8888, true, PIXMAN_r8g8b8,
     PIXMAN_x8r8g8b8, 0xFFFFFF, Cvt24},
};

// Converts colours between two sets of masks the way the class library's
// translation does, for the emulated reference runs.
struct MaskConverter : ColorConverter {
    // The fourth mask is 0 on both sides because these formats carry no alpha. The masks are read
    // afresh on each call, so src and dst must be filled in before the blit starts.
    ULONG Convert(ULONG c) {
        const ULONG s[4] = {src.masks[0], src.masks[1], src.masks[2], 0};
        const ULONG d[4] = {dst.masks[0], dst.masks[1], dst.masks[2], 0};
        return EncodeArgb(DecodeArgb(c, s), d);
    }
    GPEFormatInfo src{}, dst{};
};

struct Path {
    const char* name;
    DWORD edx;
};

class PixmanReference : public ::testing::TestWithParam<std::tuple<ReferenceCase, Path>> {
protected:
    // SetUp runs before the test body, so the fake feature bits are in place before the board is
    // built. TearDown removes them again, or later tests in the same process would still see the
    // fake CPU.
    void SetUp() override { platform::SetFakeCpuidEdx(std::get<1>(GetParam()).edx); }
    void TearDown() override { platform::ClearFakeCpuidEdx(); }
};

// The source: every 16-bit value once (256 x 256), or 256 x 64 random 24-bit pixels.
void FillSource(GPESurf* s) {
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(18);
    for (int y = 0; y < s->Height(); ++y) {
        BYTE* row = s->GetPtr(0, y);
        for (int x = 0; x < s->Width(); ++x) {
            if (s->Format() == gpe16Bpp) {
                // The row gives the high byte and the column the low one: pixel (0x34, 0x12) holds
                // 0x1234. This covers each value exactly once only when the surface is 256 x 256.
                const WORD v = static_cast<WORD>(y << 8 | x);
                std::memcpy(row + 2 * x, &v, 2);
            } else {
                for (int b = 0; b < 3; ++b) row[3 * x + b] = static_cast<BYTE>(random());
            }
        }
    }
}

TEST_P(PixmanReference, ConversionEqualsPixmanBitForBit) {
    const ReferenceCase& c = std::get<0>(GetParam());
    BltBoard board({.chip = RK70, .mode = c.mode});
    ASSERT_TRUE(board.Ready());
    // 256 x 256 is 65536, one pixel for each 16-bit value. The 24-bit values are too many for
    // that, so 256 x 64 = 16384 samples stand for them.
    const int W = 256, H = c.srcFormat == ddgpePixelFormat_8880 ? 64 : 256;
    GPESurf* src = board.SystemSurface(W, H, GpeFormat(c.srcFormat));
    src->SetFormatInfo(StandardFormatInfo(c.srcFormat));
    FillSource(src);
    // The video surface is 272 x 264, which leaves room for the offset below: the blit reaches
    // column 261 and row 259.
    GPESurf* dst = c.dstIsPrimary ? board.Primary() : board.VideoSurface(W + 16, H + 8, gpe16Bpp);
    ASSERT_NE(dst, nullptr);
    if (!c.dstIsPrimary) dst->SetFormatInfo(StandardFormatInfo(c.dstFormat));
    const int B = dst->BytesPerPixel();
    // The destination starts as all ones, so a pixel the conversion skips, or an unused bit it
    // leaves alone, shows up in the comparison instead of passing as 0.
    for (int y = 0; y < dst->Height(); ++y) std::memset(dst->GetPtr(0, y), 0xFF, static_cast<size_t>(dst->Width()) * B);

    MaskConverter converter;
    // The formats are copied, so this has to follow the SetFormatInfo calls above.
    converter.src = *src->FormatPtr();
    converter.dst = *dst->FormatPtr();
    // Five pixels are 10 bytes at 16 bpp and 20 at 32 bpp. Neither is a multiple of 16, so the
    // rows do not begin on an SSE2 block boundary relative to the start of the surface row.
    const LONG x0 = 5, y0 = 3;
    BltHarness::Run(&board.Device(),
                    Blit{.dst = dst, .dstRect = {x0, y0, x0 + W, y0 + H}, .src = src, .srcRect = RECTL{0, 0, W, H},
                         .converter = &converter,
                         .convert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&MaskConverter::Convert)});
    EXPECT_TRUE(board.Device().BltRoutine == c.expected) << "the conversion did not run";

    // Pixman wants strides in multiples of 4 bytes. The rows here are 512 or 1024 bytes, so the
    // rounding changes nothing until W is changed.
    const int refStride = (W * B + 3) & ~3;
    std::vector<uint32_t> ref(static_cast<size_t>(refStride / 4) * H);
    // Pixman works in the buffers it is handed and does not own them. Both must outlive the
    // images, and the unref calls below leave the pixels in place for the comparison.
    pixman_image_t* in = pixman_image_create_bits(c.pixmanSrc, W, H, static_cast<uint32_t*>(src->Buffer()), src->Stride());
    pixman_image_t* out = pixman_image_create_bits(c.pixmanDst, W, H, ref.data(), refStride);
    pixman_image_composite(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, W, H);
    pixman_image_unref(in);
    pixman_image_unref(out);

    // Reporting stops after five wrong pixels, since one faulty rule could otherwise print
    // thousands of lines.
    int wrong = 0;
    for (int y = 0; y < H && wrong < 5; ++y)
        for (int x = 0; x < W && wrong < 5; ++x) {
            ULONG got = 0, want = 0, from = 0;
            std::memcpy(&got, dst->GetPtr(x0 + x, y0 + y), static_cast<size_t>(B));
            std::memcpy(&want, reinterpret_cast<const BYTE*>(ref.data()) + y * refStride + x * B, static_cast<size_t>(B));
            std::memcpy(&from, src->GetPtr(x, y), static_cast<size_t>(src->BytesPerPixel()));
            // Pixman's unused bits are masked away, while ours must be 0. A result of 0xFF123456
            // against 0x123456 matches in colour but still fails, because the top byte kept the
            // prefill.
            if ((got & c.colourBits) != (want & c.colourBits) || (got & ~c.colourBits) != 0)
                ADD_FAILURE() << std::hex << "source 0x" << from << ": 0x" << got << ", pixman 0x" << want, ++wrong;
        }
}

INSTANTIATE_TEST_SUITE_P(Conversions, PixmanReference,
                         ::testing::Combine(::testing::ValuesIn(Cases),
                                            ::testing::Values(Path{"Sse2", EDX_SSE2}, Path{"Scalar", EDX_SSE})),
                         [](const auto& info) {
                             // Gives names such as 565_to_32_Sse2. Googletest accepts only
                             // letters, digits and underscores here, and each name must be unique.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The numbers the conversions are known by, through the table entries.
struct EdgeValue {
    // A pointer to a table member, so the routine is looked up in BltRoutineTable at the time of
    // the call.
    BltEntry BltRoutineSet::*entry;
    WORD source;
    DWORD expected;
};

TEST(ConversionEdges, KnownValues) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16});
    ASSERT_TRUE(board.Ready());
    // Widening repeats the high bits: 0x8410 has red 16, green 32 and blue 16, which become
    // 16<<3|16>>2 = 0x84, 32<<2|32>>4 = 0x82 and 0x84. Narrowing drops the lowest green bit, so
    // 0x0020 gives 0. A set bit 15 in a 555 source is ignored.
    const EdgeValue rows[] = {
        {&BltRoutineSet::BltCvt16To32, 0xFFFF, 0x00FFFFFF}, {&BltRoutineSet::BltCvt16To32, 0x0000, 0},
        {&BltRoutineSet::BltCvt16To32, 0x8410, 0x00848284}, {&BltRoutineSet::BltCvt15To32, 0x7FFF, 0x00FFFFFF},
        {&BltRoutineSet::BltCvt15To32, 0xFFFF, 0x00FFFFFF}, {&BltRoutineSet::BltCvt15To16, 0x03E0, 0x07E0},
        {&BltRoutineSet::BltCvt16To15, 0x07E0, 0x03E0},     {&BltRoutineSet::BltCvt16To15, 0x0020, 0},
        {&BltRoutineSet::BltCvt16To15, 0xFFFF, 0x7FFF},
    };
    for (const EdgeValue& r : rows) {
        const bool to32 = r.entry == &BltRoutineSet::BltCvt16To32 || r.entry == &BltRoutineSet::BltCvt15To32;
        // Nine pixels a row: one SSE2 block and one scalar pixel.
        WORD in[9];
        DWORD out[9];
        std::fill(std::begin(in), std::end(in), r.source);
        std::memset(out, 0xFF, sizeof out);
        GPESurf src(9, 1, in, sizeof in, gpe16Bpp);
        // The output buffer is sized for 32 bpp. A 16 bpp result uses its first 18 bytes, so the
        // stride is 9 x 2 there and 9 x 4 otherwise.
        GPESurf dst(9, 1, out, to32 ? 36 : 18, to32 ? gpe32Bpp : gpe16Bpp);
        RECTL rect{0, 0, 9, 1};
        GPEBltParms p{};
        p.pDst = &dst;
        p.pSrc = &src;
        p.prclDst = p.prclSrc = &rect;
        p.rop4 = 0xCCCC;
        ASSERT_EQ((BltRoutineTable.*r.entry)(&p), 0);
        for (int i = 0; i < 9; ++i) {
            // Zeroed first because a 16 bpp pixel fills just the low two bytes. The comparison is
            // on the whole value, with no mask for unused bits.
            DWORD got = 0;
            std::memcpy(&got, reinterpret_cast<BYTE*>(out) + i * (to32 ? 4 : 2), to32 ? 4 : 2);
            EXPECT_EQ(got, r.expected) << std::hex << "source 0x" << r.source << " pixel " << i;
        }
    }
}

}  // namespace
