// The CPU copy of small 8-bpp sources: the front end takes it for plain
// copies below 4096 pixels, it must leave the emulated pixels, wait for what
// the engine still holds, and reach a surface the hardware keeps turned
// through a window it gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/2d/blt_routines.h"
#include "driver/2d/blt_trampolines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/rotation_aids.h"
#include "driver/2d/tests/host_scene.h"
#include "driver/2d/tests/turned_surface.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;
using sim::engine2d::Timing;

// Checks small 8-bpp copies in two ways. Through the front end, the harness holds the result
// against the emulation, and the tests also look at the engine's operation count and the routine
// the device last chose, since matching pixels alone do not tell who drew them. Called straight
// from BltRoutineTable, the routine gets hand-built parameters for cases where the caller must
// control the depth or what the engine still holds. The rotated tests draw the same blits with a
// plain GPE on an unrotated system surface and compare that with raw video memory, pixel by pixel,
// at the turned offsets.
struct Config {
    ChipCase chip;
    ModeRow mode;
};
void PrintTo(const Config& c, std::ostream* os) { *os << c.chip.name << " " << c.mode.bpp << " bpp"; }

class FastCopy : public ::testing::TestWithParam<Config> {};

// Varies width and source start so that rows begin and end at different places within a word. The
// widths land on separate bands of the primary: the destination top is 10 + 7 * w, so widths 1, 2,
// 3 and 7 start at rows 17, 24, 31 and 59, each 5 rows high.
TEST_P(FastCopy, SmallCopiesLeaveTheEmulatedPixelsWithoutTheEngine) {
    HostScene scene({.chip = GetParam().chip, .mode = GetParam().mode});
    ASSERT_TRUE(scene.Ready());
    for (const LONG w : {1, 2, 3, 7})
        for (const LONG sl : {0, 3}) {
            SCOPED_TRACE("width " + std::to_string(w) + " from " + std::to_string(sl));
            const Comparison result =
                scene.harness.Compare({HostBlit(scene.primary, 33 + sl, 10 + 7 * w, w, 5, scene.eight, sl, 4, scene.lookup)});
            EXPECT_TRUE(result.same) << result.difference;
            EXPECT_EQ(result.engineOperations, 0u);
            // Zero engine operations would also hold if the blit had fallen back to the emulation,
            // so the routine left in the device is what shows that the fast copy was chosen.
            EXPECT_TRUE(scene.board.Device().BltRoutine == blt::Trampoline<&BltRoutineSet::XferFastCopy>());
        }
    // One pixel short of the limit is still the CPU's.
    const Comparison largest = scene.harness.Compare({HostBlit(scene.offscreen, 1, 2, 91, 45, scene.eight, 5, 6, scene.lookup)});
    // 91 x 45 is 4095 pixels, against the limit of 4096.
    EXPECT_TRUE(largest.same) << largest.difference;
    EXPECT_EQ(largest.engineOperations, 0u);
}

// Crosses the engine chips with 8, 16 and 32 bpp. 24 bpp is left out because it expects the
// opposite result and has its own test below.
std::vector<Config> Configs() {
    std::vector<Config> configs;
    for (const ChipCase& chip : EngineChips)
        for (const ModeRow& mode : {Mode640x480x8, Mode800x600x16, Mode1024x768x32}) configs.push_back({chip, mode});
    return configs;
}

INSTANTIATE_TEST_SUITE_P(Chips, FastCopy, ::testing::ValuesIn(Configs()), [](const auto& info) {
    return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp";
});

// A depth the copy has no row form for: nothing is written, and it still
// reports success.
TEST(FastCopyDepths, TwentyFourBitDestinationGetsNothing) {
    // The routine is called directly with a 24-bpp system surface, so the depth it sees comes from
    // pDst and not from the 16-bpp mode.
    HostScene scene({.chip = RK50, .mode = Mode640x480x16});
    ASSERT_TRUE(scene.Ready());
    GPESurf* dst = scene.board.SystemSurface(16, 8, gpe24Bpp);
    BltHarness::Scramble(dst, 4);
    const auto* bytes = static_cast<const BYTE*>(dst->Buffer());
    // The snapshot covers stride times height, so a stray store into row padding or outside the 8
    // x 4 rectangle shows up too. The scramble before it keeps the old contents from being one
    // uniform value that a wrong store could match.
    const std::vector<BYTE> before(bytes, bytes + static_cast<size_t>(dst->Stride()) * dst->Height());
    RECTL r{1, 1, 9, 5}, s{0, 0, 8, 4};
    GPEBltParms parms{};
    parms.pDst = dst;
    parms.pSrc = scene.eight;
    parms.prclDst = &r;
    parms.prclSrc = &s;
    parms.rop4 = 0xCCCC;
    parms.pLookup = scene.lookup;
    parms.xPositive = parms.yPositive = 1;
    EXPECT_EQ(BltRoutineTable.XferFastCopy(&parms), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes));
}

// Called right after an engine clear of the same rectangle that the engine
// still holds, the copy waits for it: the result is the copy.
struct TimingCase {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command run" : " direct"); }

class FastCopyTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(FastCopyTiming, WaitsForTheEngineBeforeStoring) {
    HostScene scene({.chip = GetParam().chip, .mode = Mode800x600x16, .commandBuffer = GetParam().commandBuffer});
    ASSERT_TRUE(scene.Ready());
    sim::engine2d::EngineOps& engine = *scene.board.Engine();
    // Deferred timing keeps a submitted operation pending, which opens the gap in which a copy
    // that did not wait would be overwritten by the older clear.
    engine.SetTiming(Timing::Deferred, 50);
    GPESurf* p = scene.primary;
    RECTL r{40, 30, 47, 35};
    // Byte address of the rectangle's top left pixel: 30 rows down and 40 pixels of 2 bytes
    // across, so the surface's offset + 30 * stride + 80.
    const DWORD at = p->OffsetInVideoMemory() + static_cast<DWORD>(r.top * p->Stride() + r.left * 2);
    // The size is packed as height less one in the high half and width less one in the low half:
    // the 7 x 5 rectangle gives 4 << 16 | 6.
    BltRoutineTable.ClearVideoMemoryRect(at, 4 << 16 | 6, static_cast<DWORD>(p->Stride()), p);
    // Without a held clear the rest would pass whether or not the copy waits, so the test stops
    // here if the engine has already run it.
    ASSERT_EQ(engine.Pending(), 1u) << "the clear is still held";

    RECTL s{2, 3, 9, 8};
    GPEBltParms parms{};
    parms.pDst = p;
    parms.pSrc = scene.eight;
    parms.prclDst = &r;
    parms.prclSrc = &s;
    parms.rop4 = 0xCCCC;
    parms.pLookup = scene.lookup;
    parms.xPositive = parms.yPositive = 1;
    EXPECT_EQ(BltRoutineTable.XferFastCopy(&parms), 0);
    EXPECT_EQ(engine.Pending(), 0u);
    // If the copy failed to wait, this lets the held clear run now and wipe the copied pixels, so
    // the loop below fails as well as the count above.
    engine.Drain();
    // The expected value is worked out by hand, without the emulation: the source byte indexes the
    // lookup, and the entry is the 16-bpp pixel.
    for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < 7; ++x)
            EXPECT_EQ(gpe_pixel::Read(p->GetPtr(0, r.top + y), r.left + x, 16),
                      scene.lookup[*scene.eight->GetPtr(s.left + x, s.top + y)])
                << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Builds, FastCopyTiming,
                         ::testing::Values(TimingCase{RK70, false}, TimingCase{RK70, true}, TimingCase{RK10, false},
                                           TimingCase{RK20, true}, TimingCase{RK50, false}, TimingCase{RK50, true}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

// Under hardware rotation a surface other than the primary is written
// through a window that is given back; the primary has its own and takes none.
sim::direct_access::DirectWindows& Windows(BltBoard& board) { return *board.Board().Find<sim::direct_access::DirectWindows>(); }

// Looks for an enabled window that starts at the surface's offset in video memory. A disabled
// window does not count, even if its start still holds that offset.
bool HasWindow(BltBoard& board, const GPESurf* s) {
    for (unsigned i = 0; i < r2d::DIRECT_WINDOW_COUNT; ++i) {
        const sim::direct_access::WindowState w = Windows(board).Window(i);
        if (w.enabled && w.start == s->OffsetInVideoMemory()) return true;
    }
    return false;
}

// Counts the logged accesses from the first window's registers up to the last dword before the
// place where one more window would begin. The log accumulates, so only the difference between two
// calls means anything.
size_t WindowWrites(BltBoard& board) {
    using namespace r2d;
    return board.Board().Mmio().Log().Between(DIRECT_WINDOW_BASE, DirectWindow(DIRECT_WINDOW_COUNT) - 4).size();
}

// Every pixel of `off` in the turned place the chip keeps it, against the
// emulation's unrotated `reference`.
void ExpectTurned(BltBoard& board, const GPESurf* off, const GPESurf* reference, DWORD rotation) {
    // Works for 16 bpp only: two bytes are fetched per pixel and the reference is read at 16. The
    // coordinates are the unrotated screen ones, and TurnedSurface converts them into a byte
    // offset. Reading video memory directly keeps the check independent of the windows under test.
    const TurnedSurface turned{off, rotation};
    const BYTE* video = board.Board().VideoMemory();
    int wrong = 0;
    for (LONG y = 0; y < off->ScreenHeight() && wrong < 5; ++y)
        for (LONG x = 0; x < off->ScreenWidth() && wrong < 5; ++x) {
            // Cleared first because the copy fills just the low two bytes, and the comparison uses
            // all four.
            DWORD got = 0;
            std::memcpy(&got, video + turned.Offset(x, y), 2);
            const DWORD want = gpe_pixel::Read(reference->GetPtr(0, y), x, 16);
            // The comma keeps the increment inside the if, so only mismatches count, and both
            // loops end after five of them.
            if (got != want) ADD_FAILURE() << "(" << x << ", " << y << "): 0x" << std::hex << got << " for 0x" << want, ++wrong;
        }
}

struct RotatedCase {
    ChipCase chip;
    DWORD rotation;
};
void PrintTo(const RotatedCase& c, std::ostream* os) { *os << c.chip.name << " rotation " << c.rotation; }

class RotatedFastCopy : public ::testing::TestWithParam<RotatedCase> {};

// Draws two copies below the limit, 7 x 9 and 48 x 40 (1920 pixels), on an off-screen surface,
// then one on the primary, and watches the window registers as well as the pixels.
TEST_P(RotatedFastCopy, OtherSurfacesGoThroughAWindowGivenBack) {
    const RotatedCase& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = Mode640x480x16, .rotation = c.rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(scene.Ready());
    BltBoard& board = scene.board;
    GPESurf* off = scene.offscreen;
    GPESurf* reference = board.SystemSurface(off->Width(), off->Height(), gpe16Bpp);
    // Both surfaces start at zero, so ExpectTurned can compare them whole and also catch pixels
    // stored outside the two rectangles.
    std::memset(off->Buffer(), 0, static_cast<size_t>(off->Stride()) * off->Height());
    std::memset(reference->Buffer(), 0, static_cast<size_t>(reference->Stride()) * reference->Height());
    const size_t engineBefore = board.Engine()->Executed().size();
    GPE emulation;
    // The same two blits go to the driver's device and to the plain emulation, each with its own
    // destination; the source and lookup are shared.
    for (GPE* device : {static_cast<GPE*>(&board.Device()), &emulation}) {
        GPESurf* dst = device == &emulation ? reference : off;
        BltHarness::Run(device, HostBlit(dst, 10, 20, 7, 9, scene.eight, 1, 2, scene.lookup));
        BltHarness::Run(device, HostBlit(dst, 150, 100, 48, 40, scene.eight, 30, 40, scene.lookup));
    }
    EXPECT_TRUE(board.Device().BltRoutine == blt::Trampoline<&BltRoutineSet::XferFastCopy>());
    EXPECT_EQ(board.Engine()->Executed().size(), engineBefore) << "both are the CPU's";
    EXPECT_FALSE(HasWindow(board, off)) << "the window is given back";
    ExpectTurned(board, off, reference, c.rotation);

    // The primary is reached through the window it has.
    const size_t windowWrites = WindowWrites(board);
    const Comparison onPrimary = scene.harness.Compare({HostBlit(scene.primary, 100, 100, 30, 30, scene.eight, 0, 0, scene.lookup)});
    EXPECT_TRUE(onPrimary.same) << onPrimary.difference;
    EXPECT_EQ(onPrimary.engineOperations, 0u);
    EXPECT_EQ(WindowWrites(board), windowWrites) << "no window taken for the primary";
}

INSTANTIATE_TEST_SUITE_P(Chips, RotatedFastCopy,
                         ::testing::Values(RotatedCase{RK60, 1}, RotatedCase{RK70, 2}, RotatedCase{RK70, 3},
                                           RotatedCase{RK80, 1}, RotatedCase{RK80, 3}, RotatedCase{RK20, 1},
                                           RotatedCase{RK20, 2}, RotatedCase{RK20, 3}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + "_Degree" + std::to_string(info.param.rotation);
                         });

// With every window taken the CPU cannot reach the turned surface: the
// engine draws the copy instead of the CPU writing it unrotated.
class RotatedFastCopyWithoutAWindow : public ::testing::TestWithParam<ChipCase> {};

TEST_P(RotatedFastCopyWithoutAWindow, EngineDrawsIt) {
    HostScene scene({.chip = GetParam(), .mode = Mode640x480x16, .rotation = 1, .videoMemory = 8u << 20});
    ASSERT_TRUE(scene.Ready());
    BltBoard& board = scene.board;
    Tamber& d = board.Device();
    GPESurf* off = scene.offscreen;
    // Each 16 x 16 surface is given a window until the device's count reaches the maximum. The
    // assertion ends the test at the first refusal instead of letting the loop run on.
    while (d.m_directWindowCount < r2d::DIRECT_WINDOW_COUNT) {
        GPESurf* s = board.VideoSurface(16, 16, gpe16Bpp);
        ASSERT_EQ(AllocDirectHW(&d, s, 16, 16), 1u);
    }
    GPESurf* reference = board.SystemSurface(off->Width(), off->Height(), gpe16Bpp);
    std::memset(off->Buffer(), 0, static_cast<size_t>(off->Stride()) * off->Height());
    std::memset(reference->Buffer(), 0, static_cast<size_t>(reference->Stride()) * reference->Height());
    const size_t engineBefore = board.Engine()->Executed().size();
    GPE emulation;
    // 40 x 30 is 1200 pixels, well below the limit, so size is not what sends this copy to the
    // engine; the lack of a window is.
    BltHarness::Run(&d, HostBlit(off, 10, 20, 40, 30, scene.eight, 1, 2, scene.lookup));
    BltHarness::Run(&emulation, HostBlit(reference, 10, 20, 40, 30, scene.eight, 1, 2, scene.lookup));
    // The engine may still hold the copy, and ExpectTurned reads video memory directly, so the
    // drawing has to be finished first.
    board.Engine()->Drain();
    // Exactly one more operation shows that the engine drew the copy; matching pixels alone could
    // have come from the emulation.
    EXPECT_EQ(board.Engine()->Executed().size(), engineBefore + 1);
    ExpectTurned(board, off, reference, 1);
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, RotatedFastCopyWithoutAWindow, ::testing::Values(RK70, RK20),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
