// How the CPU conversions run rather than what they compute: the SSE2 and
// scalar row paths agree at every width, offset and stride; no byte beyond a
// row or a surface is read; rotated surfaces are reached through windows
// that are given back; the engine's queued work lands first; and what the
// conversions do not take stays on the emulated path.
#include <gtest/gtest.h>
#include <pixman.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "driver/2d/blt_trampolines.h"
#include "driver/2d/cpu_conversions.h"
#include "driver/2d/newer_routines.h"
#include "driver/2d/rotation_aids.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/blt_scene.h"
#include "driver/2d/tests/guarded_rows.h"
#include "driver/2d/tests/turned_surface.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "platform/cpu.h"
#include "platform/gpe/color_masks.h"
#include "platform/gpe/pixel.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;

// Feature bits of CPUID leaf 1 in EDX: 23 is MMX, 25 SSE and 26 SSE2. The two values differ in bit
// 26 alone, so switching between them changes nothing but whether SSE2 is reported.
constexpr DWORD EDX_SSE2 = 1u << 23 | 1u << 25 | 1u << 26;
constexpr DWORD EDX_SSE = 1u << 23 | 1u << 25;
// Both formats hold the same three channels and differ in which end red and blue sit, so a test
// that swaps one for the other changes the masks without changing the pixel size.
constexpr GPEFormatInfo RGB888{3, {0xFF0000, 0xFF00, 0xFF, 0}};
constexpr GPEFormatInfo BGR888{3, {0xFF, 0xFF00, 0xFF0000, 0}};

// Presents a processor with or without SSE2, as start-up would detect it.
void UseSse2(bool on) {
    // The fake value has to be in place before detection runs, because the result is stored in the
    // global CpuFeatures; setting the fake alone would leave the earlier answer there.
    platform::SetFakeCpuidEdx(on ? EDX_SSE2 : EDX_SSE);
    CpuFeatures = DetectCpuFeatures();
}

// Builds a plain forward source copy (0xCCCC) for calling a conversion directly, without a prepare
// step. The remaining fields, among them the blit function and the colour converter, stay zero.
// The surfaces and rectangles are held by pointer, so they must outlive the call; source and
// destination may share one rectangle when their coordinates agree.
GPEBltParms Parms(GPESurf* dst, RECTL* d, GPESurf* src, RECTL* s) {
    GPEBltParms p{};
    p.pDst = dst;
    p.pSrc = src;
    p.prclDst = d;
    p.prclSrc = s;
    p.rop4 = 0xCCCC;
    p.solidColor = kNoSolidColor;
    p.xPositive = p.yPositive = 1;
    return p;
}

// One conversion under test. The routine is held as a pointer to a member of the routine set, so
// it is looked up in BltRoutineTable at each call. The destination's bytes per pixel set both its
// stride and its surface format.
struct Entry {
    const char* name;
    BltEntry BltRoutineSet::*entry;
    int dstBytes;
};
// The source is 16 bits wide in all four, which is why the test below can use 2 * w for the source
// row whichever entry it runs.
const Entry SixteenBitEntries[] = {{"16To32", &BltRoutineSet::BltCvt16To32, 4},
                                   {"15To32", &BltRoutineSet::BltCvt15To32, 4},
                                   {"16To15", &BltRoutineSet::BltCvt16To15, 2},
                                   {"15To16", &BltRoutineSet::BltCvt15To16, 2}};

TEST(ConversionPaths, Sse2AndScalarGiveTheSameBits) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16});
    ASSERT_TRUE(board.Ready());
    std::mt19937 random(7);
    // Widths 1 to 17 cover rows too short for a block of eight 16-bit pixels, rows of exactly one
    // and two blocks, and rows with a scalar remainder, such as 13 = 8 + 5 and 17 = 16 + 1.
    for (const Entry& e : SixteenBitEntries)
        for (int w = 1; w <= 17; ++w)
            for (int misalign = 0; misalign < 2; ++misalign) {
                // Odd strides, and rows that start at odd addresses.
                const int rows = 3, srcStride = 2 * w + 3, dstStride = e.dstBytes * w + 5;
                // The extra byte makes room for the misaligned start. At width 3 the stride is 9,
                // so three rows need 27 bytes and the buffer has 28; a start at offset 1 then
                // still ends inside it.
                std::vector<BYTE> in(static_cast<size_t>(srcStride) * rows + 1);
                for (BYTE& b : in) b = static_cast<BYTE>(random());
                std::vector<BYTE> out[2];
                for (int sse2 = 0; sse2 < 2; ++sse2) {
                    UseSse2(sse2);
                    // Index 0 receives the scalar result and index 1 the SSE2 one. The known fill
                    // also covers the gaps between rows and the spare bytes at the ends, so a
                    // write by just one path outside its pixels shows up as a difference.
                    out[sse2].assign(static_cast<size_t>(dstStride) * rows + 3, 0xA5);
                    // The source moves by one byte and the destination by three, so both starts
                    // turn odd. Because the strides may be odd too, rows within a single surface
                    // can alternate between even and odd addresses.
                    GPESurf src(w, rows, in.data() + misalign, srcStride, gpe16Bpp);
                    GPESurf dst(w, rows, out[sse2].data() + 3 * misalign, dstStride,
                                e.dstBytes == 4 ? gpe32Bpp : gpe16Bpp);
                    RECTL r{0, 0, w, rows};
                    GPEBltParms p = Parms(&dst, &r, &src, &r);
                    // Fetches the routine through the member pointer and calls it directly; zero
                    // means it succeeded. Without this check, two calls that both failed and drew
                    // nothing would compare as equal.
                    ASSERT_EQ((BltRoutineTable.*e.entry)(&p), 0);
                }
                EXPECT_EQ(out[0], out[1]) << e.name << " width " << w << (misalign ? " misaligned" : "");
            }
    platform::ClearFakeCpuidEdx();
}

TEST(ConversionPaths, NothingBeyondARowIsRead) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x32});
    ASSERT_TRUE(board.Ready());
    UseSse2(true);
    struct Case {
        int width;
        int srcBytes;
    };
    // One 24-bpp pixel a row; 13 16-bit pixels: one block, then five scalar ones.
    for (const Case c : {Case{1, 3}, Case{2, 3}, Case{13, 2}})
        for (const bool atEnd : {true, false}) {
            // The widths are chosen so that a load rounded up to a larger size would leave the
            // row. A 24-bpp pixel has 3 bytes, so a 4-byte load runs one over; 13 16-bit pixels
            // have 26 bytes, so a second 16-byte load would run 6 over.
            GuardedRows rows(static_cast<size_t>(c.width * c.srcBytes), 4, atEnd);
            GPESurf src(c.width, rows.Rows(), rows.Row(0), rows.Stride(), c.srcBytes == 3 ? gpe24Bpp : gpe16Bpp);
            std::vector<DWORD> out(static_cast<size_t>(c.width) * rows.Rows());
            GPESurf dst(c.width, rows.Rows(), out.data(), c.width * 4, gpe32Bpp);
            RECTL r{0, 0, c.width, rows.Rows()};
            GPEBltParms p = Parms(&dst, &r, &src, &r);
            // The 24-bpp conversion is a free function that takes the device as well, while the
            // 16-bit ones are reached through the routine table with the parameters alone.
            if (c.srcBytes == 3)
                ASSERT_EQ(BltCvt24To32(&board.Device(), &p), 0);
            else
                ASSERT_EQ(BltRoutineTable.BltCvt16To32(&p), 0);
            // The last row holds bytes 0x43: 24 bpp 0x434343; 5-6-5 0x4343 is
            // r 8, g 26, b 3, widened to 0x42, 0x69, 0x18.
            const DWORD want = c.srcBytes == 3 ? 0x00434343u : 0x00426918u;
            // The output has no padding, so its last element is the last pixel of the last row.
            // Widening repeats the top bits of a channel at the bottom: red 8 gives 8 << 3 | 8 >>
            // 2 = 66 (0x42), green 26 gives 26 << 2 | 26 >> 4 = 105 (0x69).
            EXPECT_EQ(out.back(), want) << "the last pixel of the last row, width " << c.width;
        }
    platform::ClearFakeCpuidEdx();
}

// Surfaces the hardware keeps turned: the source and the destination are
// reached through windows, which are given back; the result lands turned.
struct RotationCase {
    ChipCase chip;
    DWORD rotation;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.chip.name << " rotation " << c.rotation; }

class RotatedConversion : public ::testing::TestWithParam<RotationCase> {};

// Gives a reference result from pixman, independent of the driver's own conversion code. Pixman
// needs strides that are multiples of four bytes, so an odd width, whose 16-bit rows would not be,
// returns an empty vector; callers that index the result must pass an even width. The input is
// copied because pixman takes a writable pointer.
std::vector<uint32_t> Pixman565To8888(const std::vector<WORD>& pixels, int w, int h) {
    std::vector<WORD> in = pixels;
    if (w % 2) return {};
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(in.data()), w * 2);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, out.data(), w * 4);
    pixman_image_composite(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return out;
}

// Counts the slots that record this surface's video memory offset and still have references.
// Testing the count as well means an offset left in a slot without references is not mistaken for
// a window in use.
int WindowsOver(Tamber& d, const GPESurf* s) {
    int n = 0;
    for (DWORD i = 0; i < DIRECT_WINDOW_SLOTS; ++i)
        n += d.m_directWindowSurface[i] == s->OffsetInVideoMemory() && d.m_directWindowRefs[i] > 0;
    return n;
}

TEST_P(RotatedConversion, WindowedSurfacesLandTurned) {
    const RotationCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .rotation = c.rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    const int W = 100, H = 60;
    GPESurf* src = board.VideoSurface(W, H, gpe16Bpp);
    GPESurf* dst = board.VideoSurface(120, 80, gpe32Bpp);
    ASSERT_TRUE(src && dst);
    src->SetFormatInfo(StandardFormatInfo(ddgpePixelFormat_565));
    dst->SetFormatInfo(RGB888);
    BYTE* video = board.Board().VideoMemory();
    std::mt19937 random(c.rotation);
    std::vector<WORD> pixels(static_cast<size_t>(W) * H);
    // These give the byte offset at which a logical pixel is stored in the turned surface. The
    // test writes and reads video memory through them rather than through a window, so a mistake
    // in the windows cannot cancel itself out.
    const TurnedSurface turnedSrc{src, c.rotation}, turnedDst{dst, c.rotation};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            pixels[static_cast<size_t>(y) * W + x] = static_cast<WORD>(random());
            std::memcpy(video + turnedSrc.Offset(x, y), &pixels[static_cast<size_t>(y) * W + x], 2);
        }
    // Noted so that the test can show the CPU did the work: the number of operations the engine
    // has executed must be the same after the blit.
    const size_t engineBefore = board.Engine()->Executed().size();

    BltHarness::Run(&board.Device(), Blit{.dst = dst, .dstRect = {7, 4, 7 + W, 4 + H}, .src = src,
                                          .srcRect = RECTL{0, 0, W, H}});
    EXPECT_TRUE(board.Device().BltRoutine == blt::Trampoline<&BltRoutineSet::BltCvt16To32>());
    EXPECT_EQ(board.Engine()->Executed().size(), engineBefore);
    EXPECT_EQ(WindowsOver(board.Device(), src), 0) << "the source's window is given back";
    EXPECT_EQ(WindowsOver(board.Device(), dst), 0) << "the destination's window is given back";
    EXPECT_EQ(DstWindowTaken | SrcWindowTaken, 0u);
    EXPECT_TRUE(board.Board().Find<sim::direct_access::DirectWindows>()->Faults().Faults().empty());

    const std::vector<uint32_t> want = Pixman565To8888(pixels, W, H);
    int wrong = 0;
    for (int y = 0; y < H && wrong < 5; ++y)
        for (int x = 0; x < W && wrong < 5; ++x) {
            DWORD got = 0;
            std::memcpy(&got, video + turnedDst.Offset(7 + x, 4 + y), 4);
            // The top byte is unused in pixman's x8r8g8b8, so it is cleared in the expected value.
            // The value read from video memory is not masked, so the conversion must have written
            // zero there.
            const DWORD expected = want[static_cast<size_t>(y) * W + x] & 0xFFFFFF;
            // The comma keeps the increment under the same condition as the failure, and both
            // loops stop after five mismatches, so a wholly wrong picture does not print 6000
            // messages.
            if (got != expected) ADD_FAILURE() << "(" << x << ", " << y << "): 0x" << std::hex << got << " for 0x" << expected, ++wrong;
        }
}

// The primary is mapped by the engine's own window: a conversion into it
// programs no window and still lands turned.
TEST_P(RotatedConversion, PrimaryTakesNoWindow) {
    const RotationCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .rotation = c.rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    const int W = 64, H = 40;
    GPESurf* src = board.SystemSurface(W, H, gpe16Bpp);
    src->SetFormatInfo(StandardFormatInfo(ddgpePixelFormat_5550));
    BltHarness::Scramble(src, 4);
    // Counted after the surfaces are set up and just before the blit, so that any register write
    // in the difference belongs to the blit itself.
    const size_t windowWrites = EngineRegisterWrites(board.Board()).size();
    // Returns its input unchanged, so it does none of the 5-5-5 to 5-6-5 work. The pixels expected
    // below must therefore come from the conversion routine: 0x7C00 has to arrive as 0xF800.
    struct Converter : ColorConverter {
        ULONG Convert(ULONG v) { return v; }
    } converter;
    BltHarness::Run(&board.Device(),
                    Blit{.dst = board.Primary(), .dstRect = {30, 20, 30 + W, 20 + H}, .src = src, .srcRect = RECTL{0, 0, W, H},
                         .converter = &converter,
                         .convert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&Converter::Convert)});
    EXPECT_TRUE(board.Device().BltRoutine == blt::Trampoline<&BltRoutineSet::BltCvt15To16>());
    EXPECT_EQ(EngineRegisterWrites(board.Board()).size(), windowWrites) << "no window was programmed";

    sim::direct_access::HardwareView stored(board.Board());
    const TurnedSurface turned{board.Primary(), c.rotation};
    const BYTE* video = board.Board().VideoMemory();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            WORD s = 0, got = 0;
            std::memcpy(&s, src->GetPtr(x, y), 2);
            std::memcpy(&got, video + turned.Offset(30 + x, 20 + y), 2);
            const DWORD g5 = s >> 5 & 0x1F;
            // Red moves up one bit, green grows to six bits by repeating its top bit, blue stays,
            // and bit 15 of the source is dropped. For 0x4210 each channel is 16: red gives
            // 0x8000, green 33 << 5 = 0x420, blue 0x10, together 0x8430.
            const WORD want = static_cast<WORD>((s & 0x7C00) << 1 | (g5 << 1 | g5 >> 4) << 5 | (s & 0x1F));
            ASSERT_EQ(got, want) << "(" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Chips, RotatedConversion,
                         ::testing::Values(RotationCase{RK70, 1}, RotationCase{RK70, 2}, RotationCase{RK70, 3},
                                           RotationCase{RK60, 1}, RotationCase{RK80, 3}),
                         [](const auto& info) {
                             // GoogleTest needs distinct names made of letters, digits and
                             // underscores, so no pair of chip and rotation may be listed twice.
                             return std::string(info.param.chip.name) + "_Degree" + std::to_string(info.param.rotation);
                         });

// Without a window the CPU would write unrotated pixels into rotated memory:
// the conversion draws nothing and gives back no window it did not take.
TEST(ConversionPaths, NoFreeWindowFailsTheBlit) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .rotation = 1, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    Tamber& d = board.Device();
    std::vector<GPESurf*> held;
    // Uses up the window slots with one small surface each, so the conversion below finds none
    // free. The assertions inside end the test if an allocation fails, rather than letting the
    // loop run on.
    while (d.m_directWindowCount < DIRECT_WINDOW_SLOTS) {
        GPESurf* s = board.VideoSurface(16, 16, gpe16Bpp);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(AllocDirectHW(&d, s, 16, 16), 1u);
        held.push_back(s);
    }
    GPESurf* dst = board.VideoSurface(32, 32, gpe32Bpp);
    GPESurf* src = board.SystemSurface(32, 32, gpe16Bpp);
    BltHarness::Scramble(src, 2);
    BltHarness::Scramble(dst, 3);
    const auto* bytes = static_cast<const BYTE*>(dst->Buffer());
    // The copy takes whole strides, not just the visible pixels, so a stray write into the padding
    // between rows would be noticed too.
    const std::vector<BYTE> before(bytes, bytes + static_cast<size_t>(dst->Stride()) * dst->Height());
    // The reference counts are compared one by one afterwards. A failure path that released a
    // window it had not obtained would lower one of them and take a mapping from its real holder.
    const std::vector<DWORD> refs(d.m_directWindowRefs, d.m_directWindowRefs + DIRECT_WINDOW_SLOTS);
    RECTL r{0, 0, 32, 32};
    GPEBltParms p = Parms(dst, &r, src, &r);
    EXPECT_LT(BltRoutineTable.BltCvt16To32(&p), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes)) << "nothing drawn";
    EXPECT_TRUE(std::equal(refs.begin(), refs.end(), d.m_directWindowRefs)) << "no window given back that was not taken";
    EXPECT_EQ(DstWindowTaken | SrcWindowTaken, 0u);
}

// An engine clear still queued over the destination runs before the CPU
// writes there: the conversion's pixels are what remains.
TEST(ConversionPaths, QueuedEngineWorkLandsFirst) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x32});
    ASSERT_TRUE(board.Ready());
    sim::engine2d::EngineOps& engine = *board.Engine();
    GPESurf* primary = board.Primary();
    GPESurf* src16 = board.SystemSurface(16, 4, gpe16Bpp);
    GPESurf* src24 = board.SystemSurface(16, 4, gpe24Bpp);
    std::memset(src16->Buffer(), 0xFF, static_cast<size_t>(src16->Stride()) * 4);
    std::memset(src24->Buffer(), 0xEE, static_cast<size_t>(src24->Stride()) * 4);
    struct Run {
        GPESurf* src;
        DWORD want;
    };
    for (const Run run : {Run{src16, 0x00FFFFFF}, Run{src24, 0x00EEEEEE}}) {
        // Deferred timing keeps the clear queued until the status has been polled, so the
        // conversion really does start with engine work outstanding. It is set anew for each
        // source.
        engine.SetTiming(sim::engine2d::Timing::Deferred, 50);
        // The size is packed as rows less one in the upper half and columns less one in the lower:
        // 3 and 15 for the 16 x 4 area that the conversion then writes.
        ClearVideoMemoryRect(primary->OffsetInVideoMemory(), 3u << 16 | 15u, static_cast<DWORD>(primary->Stride()),
                             primary);
        ASSERT_EQ(engine.Pending(), 1u);
        RECTL d{0, 0, 16, 4}, s{0, 0, 16, 4};
        GPEBltParms p = Parms(primary, &d, run.src, &s);
        if (run.src == src24)
            ASSERT_EQ(BltCvt24To32(&board.Device(), &p), 0);
        else
            ASSERT_EQ(BltRoutineTable.BltCvt16To32(&p), 0);
        EXPECT_EQ(engine.Pending(), 0u) << "the conversion waited for the clear";
        // Runs whatever might still be queued before the pixels are read. Had the conversion not
        // waited, the clear would land now and wipe its output, so the check below would fail as
        // well as the one above.
        engine.Drain();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(gpe_pixel::Read(primary->GetPtr(0, y), x, 32), run.want) << x << ", " << y;
    }
}

// What the conversions do not take is the emulation's, and comes out as the
// emulation draws it; rectangles at a surface's edges touch nothing beyond.
struct MaskConverter : ColorConverter {
    // Converts a pixel by decoding it with the source masks and encoding it with the
    // destination's. The alpha mask is passed as zero on both sides, whatever the surfaces'
    // formats hold. Both formats must be filled in before the blit runs.
    ULONG Convert(ULONG c) {
        const ULONG s[4] = {src.masks[0], src.masks[1], src.masks[2], 0};
        const ULONG d[4] = {dst.masks[0], dst.masks[1], dst.masks[2], 0};
        return EncodeArgb(DecodeArgb(c, s), d);
    }
    GPEFormatInfo src{}, dst{};
};

// A 64 x 64 source whose pixels fill whole pages, with an inaccessible page
// right before its first byte and right after its last.
class GuardedSurface {
public:
    GuardedSurface(EDDGPEPixelFormat format, EGPEFormat gpeFormat, int bytesPerPixel) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // This must be a whole number of pages, so that the last pixel touches the guard page and
        // mprotect gets an aligned address. With 4096-byte pages, two bytes per pixel make 8192
        // bytes, or two pages, and three make 12288, or three.
        const size_t bytes = 64u * 64u * static_cast<size_t>(bytesPerPixel);
        size_ = bytes + 2 * page_;
        base_ = static_cast<BYTE*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + page_ + bytes, page_, PROT_NONE);
        // The surface is built only once its memory exists, which is why it sits in an optional.
        // It starts one page in, just past the leading guard.
        surface.emplace(64, 64, base_ + page_, 64 * bytesPerPixel, gpeFormat);
        surface->SetFormatInfo(StandardFormatInfo(format));
        BltHarness::Scramble(&*surface, 5);
    }
    ~GuardedSurface() {
        // The surface refers to the mapping, so it is destroyed first and does not outlive its
        // memory.
        surface.reset();
        munmap(base_, size_);
    }
    // A copy would unmap the same pages a second time and leave its surface pointing into the
    // other object's memory.
    GuardedSurface(const GuardedSurface&) = delete;
    GuardedSurface& operator=(const GuardedSurface&) = delete;
    std::optional<GPESurf> surface;

private:
    size_t page_ = 0, size_ = 0;
    BYTE* base_ = nullptr;
};

TEST(ConversionPaths, EdgesAndRefusalsMatchTheEmulation) {
    Scene scene({.chip = RK70, .mode = Mode640x480x32});
    ASSERT_TRUE(scene.Ready());
    BltBoard& board = scene.board;
    GPESurf* bgr = board.VideoSurface(80, 80, gpe32Bpp);
    GPESurf* rgb = board.VideoSurface(80, 80, gpe32Bpp);
    GPESurf* video555 = board.VideoSurface(80, 80, gpe16Bpp);
    GPESurf* video565 = board.VideoSurface(80, 80, gpe16Bpp);
    ASSERT_TRUE(bgr && rgb && video555 && video565);
    bgr->SetFormatInfo(BGR888);
    rgb->SetFormatInfo(RGB888);
    video555->SetFormatInfo(StandardFormatInfo(ddgpePixelFormat_5550));
    video565->SetFormatInfo(StandardFormatInfo(ddgpePixelFormat_565));
    for (GPESurf* s : {bgr, rgb, video555, video565}) BltHarness::Scramble(s, 11);
    GuardedSurface g565(ddgpePixelFormat_565, gpe16Bpp, 2), g555(ddgpePixelFormat_5550, gpe16Bpp, 2),
        g24(ddgpePixelFormat_8880, gpe24Bpp, 3);
    // The blits keep pointers to these converters, so the vector is sized once and must not grow.
    // Eleven of the sixteen are used by the rows below; a row beyond the sixteenth would make at()
    // throw.
    std::vector<MaskConverter> converters(16);
    size_t used = 0;
    // Each blit gets its own converter because the rows are all built before the first one runs; a
    // shared one would hold just the last row's masks. The formats are read here, so they must be
    // set on the surfaces beforehand.
    auto blit = [&](GPESurf* dst, RECTL d, GPESurf* src, RECTL s, ULONG rop4 = 0xCCCC) {
        MaskConverter& c = converters.at(used++);
        c.src = *src->FormatPtr();
        c.dst = *dst->FormatPtr();
        return Blit{.dst = dst, .dstRect = d, .src = src, .srcRect = s, .rop4 = rop4, .converter = &c,
                    .convert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&MaskConverter::Convert)};
    };
    const GPEBltFunction conversions[] = {blt::Trampoline<&BltRoutineSet::BltCvt16To32>(),
                                          blt::Trampoline<&BltRoutineSet::BltCvt15To32>(),
                                          blt::Trampoline<&BltRoutineSet::BltCvt16To15>(),
                                          blt::Trampoline<&BltRoutineSet::BltCvt15To16>(),
                                          static_cast<GPEBltFunction>(&Tamber::Cvt24To32Blt)};
    // Tells whether the routine last chosen on the device is one of the five conversions. Matching
    // pixels cannot show this, since the emulated path is meant to give the same ones.
    auto converted = [&] {
        return std::find(std::begin(conversions), std::end(conversions), board.Device().BltRoutine) != std::end(conversions);
    };
    struct Row {
        const char* name;
        Blit blit;
        bool conversion;
    };
    GPESurf* s565 = &*g565.surface;
    GPESurf* s555 = &*g555.surface;
    GPESurf* s24 = &*g24.surface;
    // The corner rectangles are mostly 13 x 5, so a row has a block of eight and five single
    // pixels. In the first, source columns 51 to 63 land on columns 67 to 79, the last of the 80.
    const Row rows[] = {
        // Both corners of each source, whose bytes border inaccessible pages,
        // onto the last row and column of the destination.
        {"565 to 32, last row and column", blit(rgb, {67, 75, 80, 80}, s565, {51, 59, 64, 64}), true},
        {"565 to 32, first row and column", blit(rgb, {0, 0, 13, 5}, s565, {0, 0, 13, 5}), true},
        {"555 to 565, last row and column", blit(video565, {67, 75, 80, 80}, s555, {51, 59, 64, 64}), true},
        {"565 to 555, first row and column", blit(video555, {0, 0, 13, 5}, s565, {0, 0, 13, 5}), true},
        {"24 to 32, last row and column", blit(rgb, {79, 70, 80, 80}, s24, {63, 54, 64, 64}), true},
        {"24 to 32, first row and column", blit(rgb, {0, 0, 3, 2}, s24, {0, 0, 3, 2}), true},
        {"empty rectangle", blit(rgb, {10, 10, 10, 30}, s565, {10, 10, 10, 30}), false},
        {"565 into a BGR destination", blit(bgr, {2, 2, 50, 40}, s565, {0, 0, 48, 38}), false},
        {"24 bpp into 565", blit(video565, {2, 2, 50, 40}, s24, {0, 0, 48, 38}), false},
        {"555 into 555", blit(video555, {2, 2, 50, 40}, s555, {0, 0, 48, 38}), false},
        {"565 to 32 under SRCINVERT", blit(rgb, {5, 5, 45, 35}, s565, {0, 0, 40, 30}, 0x6666), false},
    };
    for (const Row& row : rows) {
        // Cleared for each row so that a conversion chosen by the row before cannot be counted for
        // this one.
        board.Device().BltRoutine = nullptr;
        const Comparison result = scene.harness.Compare({row.blit});
        EXPECT_TRUE(result.same) << row.name << ": " << result.difference;
        EXPECT_EQ(converted(), row.conversion) << row.name;
    }
}

// A copy that runs backwards is not one the conversions take.
TEST(ConversionPaths, BackwardsCopyIsEmulated) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x32});
    ASSERT_TRUE(board.Ready());
    GPESurf* src = board.SystemSurface(40, 30, gpe16Bpp);
    src->SetFormatInfo(StandardFormatInfo(ddgpePixelFormat_565));
    BltHarness::Scramble(src, 12);
    MaskConverter c;
    c.src = *src->FormatPtr();
    c.dst = *board.Primary()->FormatPtr();
    // A plain GPE without the driver's overrides, which serves as the reference for what emulation
    // draws.
    GPE emulation;
    std::vector<DWORD> drawn[2];
    for (int run = 0; run < 2; ++run) {
        GPE* device = run == 0 ? static_cast<GPE*>(&board.Device()) : &emulation;
        // Both runs draw on the same primary, so its first 40 rows are zeroed each time; otherwise
        // the second run could pass on pixels left by the first.
        std::memset(board.Primary()->Buffer(), 0, static_cast<size_t>(board.Primary()->Stride()) * 40);
        RECTL d{3, 3, 43, 33}, s{0, 0, 40, 30};
        GPEBltParms p = Parms(board.Primary(), &d, src, &s);
        // This alone makes the copy run backwards, from the bottom row up; the horizontal
        // direction stays forward.
        p.yPositive = 0;
        p.pConvert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&MaskConverter::Convert);
        p.pColorConverter = &c;
        // The emulated blit is the starting choice, and BltPrepare may put another function in its
        // place. The call must therefore go through p.pBlt after the prepare step, with
        // BltComplete last.
        p.pBlt = &GPE::EmulatedBlt;
        device->BltPrepare(&p);
        (device->*p.pBlt)(&p);
        device->BltComplete(&p);
        if (run == 0) {
            EXPECT_FALSE(board.Device().BltRoutine == blt::Trampoline<&BltRoutineSet::BltCvt16To32>());
        }
        // Reads 50 x 40 pixels although the copy covers (3, 3) to (43, 33), so the comparison also
        // takes in a border on all sides where neither run should have drawn.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) drawn[run].push_back(gpe_pixel::Read(board.Primary()->GetPtr(0, y), x, 32));
    }
    EXPECT_EQ(drawn[0], drawn[1]);
}

}  // namespace
