// Which lines the engine takes and how the others are drawn: the lines it
// must leave to the emulation, the drain before the first emulated line
// after engine lines, the terms it scales down, the phases of Line, and bad
// or oversized lines, on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "driver/2d/cursor_ops.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/line_harness.h"
#include "platform/debug.h"
#include "platform/gpe/pixel.h"

namespace {

using namespace blt_test;
using namespace r2d;
using sim::engine2d::Timing;

// The foreground mix goes in the low byte and the background mix in the high byte; the shift binds
// tighter than the OR. Mix(R2_COPYPEN, R2_COPYPEN) is 13 | 13 << 8, or 0x0D0D.
constexpr USHORT Mix(int fore, int back) { return static_cast<USHORT>(fore | back << 8); }

struct EmulatedCase {
    const char* name;
    ChipCase chip;
    USHORT mix;
    bool systemMemory;
    DWORD monitors;
};
void PrintTo(const EmulatedCase& c, std::ostream* os) { *os << c.name; }

class EmulatedLines : public ::testing::TestWithParam<EmulatedCase> {};

// Two checks work together: equal bytes show that the lines were drawn properly, and an operation
// count of 0 shows that the engine had no part in them. The second line runs right to left and is
// cut by a clip rectangle, so the clipped path is covered as well.
TEST_P(EmulatedLines, GiveTheEmulatedPixels) {
    const EmulatedCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .videoMemory = 8u << 20, .monitors = c.monitors});
    ASSERT_TRUE(board.Ready());
    GPESurf* dst = c.systemMemory ? board.SystemSurface(200, 150, gpe16Bpp) : board.Primary();
    // The XOR and NOT mixes depend on the pixels already there, so the destination gets contents
    // before the runs are compared.
    BltHarness::Scramble(dst, 5);
    LineHarness harness(board);
    const Comparison result = harness.Compare({
        {.dst = dst, .from = {10, 10}, .to = {150, 60}, .color = 0x1234, .mix = c.mix},
        {.dst = dst, .from = {140, 12}, .to = {20, 130}, .color = 0xF00F, .mix = c.mix, .clip = {{30, 0, 120, 150}}},
    });
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 0u);
}

// On RK60, RK70 and RK80 an XOR or NOT mix is a reason for emulation in itself. The rows for RK10,
// RK20 and RK50 each have another reason: unequal mix bytes, a system-memory destination or a
// second device object.
INSTANTIATE_TEST_SUITE_P(Kinds, EmulatedLines,
                         ::testing::Values(EmulatedCase{"XorPen", RK70, Mix(R2_XORPEN, R2_XORPEN), false, 1},
                                           EmulatedCase{"NotPen", RK80, Mix(R2_NOT, R2_NOT), false, 1},
                                           EmulatedCase{"UnequalMixBytes", RK60, Mix(R2_COPYPEN, R2_NOT), false, 1},
                                           EmulatedCase{"SystemMemory", RK70, Mix(R2_COPYPEN, R2_COPYPEN), true, 1},
                                           EmulatedCase{"TwoDeviceObjects", RK80, Mix(R2_COPYPEN, R2_COPYPEN), false, 2},
                                           EmulatedCase{"RK40WithoutLineEntry", RK40, Mix(R2_COPYPEN, R2_COPYPEN), false, 1},
                                           EmulatedCase{"OlderUnequalMixBytes", RK20, Mix(R2_XORPEN, R2_COPYPEN), false, 1},
                                           EmulatedCase{"OlderSystemMemory", RK10, Mix(R2_XORPEN, R2_XORPEN), true, 1},
                                           EmulatedCase{"OlderTwoDeviceObjects", RK50, Mix(R2_NOT, R2_NOT), false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// In the deferred timing the engine draws a line only when its status is
// read or it is drained: an emulated line over it that did not drain would
// be drawn first and then overwritten.
struct DrainCase {
    ChipCase chip;
    bool commandBuffer;
};

void PrintTo(const DrainCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command run" : " direct"); }

class LineDrain : public ::testing::TestWithParam<DrainCase> {};

// The drain is seen from outside by its marker, 0xAAAA5555, written to the destination base. The
// test counts the markers over the whole sequence: the first emulated line must add one, and the
// second must add none because nothing has been queued since.
TEST_P(LineDrain, FirstEmulatedLineAfterEngineLinesDrainsOnce) {
    const DrainCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .commandBuffer = c.commandBuffer, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    // The destination base: where each engine takes the marker.
    const DWORD dstBase = IsOlderEngine(c.chip) ? 0x034 : R2dDstBase;
    board.Engine()->SetTiming(Timing::Deferred, 1000);
    GPESurf* p = board.Primary();
    BltHarness::Scramble(p, 11);
    // This line covers row 100 from column 10 up to 300. Both XOR lines cross that row inside the
    // span, near columns 102 and 198, so their pixels there are right only if the engine line has
    // already landed.
    const Segment engineLine{.dst = p, .from = {10, 100}, .to = {300, 100}, .color = 0x07E0};
    // Mix bytes that differ: emulated on both engines.
    const Segment xorLine{.dst = p, .from = {100, 20}, .to = {104, 200}, .color = 0xFFFF, .mix = Mix(R2_XORPEN, R2_COPYPEN)};
    const Segment xorAgain{.dst = p, .from = {200, 20}, .to = {196, 200}, .color = 0x0F0F, .mix = Mix(R2_XORPEN, R2_COPYPEN)};
    // Markers written while the board was set up are counted first and subtracted later.
    const std::vector<DWORD> earlier = board.Writes(dstBase);
    const auto marksBefore = std::count(earlier.begin(), earlier.end(), 0xAAAA5555u);
    LineHarness harness(board);
    const Comparison result = harness.Compare({engineLine, engineLine, xorLine, xorAgain});
    EXPECT_TRUE(result.same) << result.difference;
    // Only the two copy-pen lines count as engine operations; the XOR pair adds nothing.
    EXPECT_EQ(result.engineOperations, 2u);
    const std::vector<DWORD> bases = board.Writes(dstBase);
    EXPECT_EQ(std::count(bases.begin(), bases.end(), 0xAAAA5555u) - marksBefore, 1u) << "one drain for two lines";
    // The saved base goes back after the marker.
    const auto mark = std::find(bases.begin(), bases.end(), 0xAAAA5555u);
    ASSERT_NE(mark, bases.end());
    // The marker must not be the last write, or the next statement would read past the end.
    ASSERT_NE(mark + 1, bases.end());
    // The register holds the offset in units of 8 bytes, hence the shift: an offset of 0x1000
    // would be written as 0x200.
    EXPECT_EQ(*(mark + 1), p->OffsetInVideoMemory() >> 3);
}

INSTANTIATE_TEST_SUITE_P(Builds, LineDrain,
                         ::testing::Values(DrainCase{RK70, false}, DrainCase{RK70, true}, DrainCase{RK20, false},
                                           DrainCase{RK20, true}, DrainCase{RK50, true}, DrainCase{RK10, false}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

// A record as a caller of Line fills it.
GPELineParms Parms(GPESurf* dst, LONG x, LONG y, int pixels, ULONG dM, ULONG dN, LONG gamma, int octant, RECTL* clip) {
    // Value initialisation leaves pLine null, so a fresh record has no routine until Line stores
    // one.
    GPELineParms p{};
    p.xStart = x;
    p.yStart = y;
    p.cPels = pixels;
    p.dM = dM;
    p.dN = dN;
    p.llGamma = gamma;
    p.iDir = octant;
    p.pDst = dst;
    p.solidColor = 0xABCD;
    p.mix = Mix(R2_COPYPEN, R2_COPYPEN);
    // Only the pointer is kept, so the caller's rectangle must live as long as the record is used.
    p.prclClip = clip;
    return p;
}

// Line picks a routine and leaves it in p.pLine; that routine is then called on the same device,
// and its result is what comes back. The phase must be one in which Line sets pLine, or the record
// must already hold a routine.
SCODE RunLine(GPE* device, GPELineParms& p, EGPEPhase phase = gpeSingle) {
    device->Line(&p, phase);
    return (device->*p.pLine)(&p);
}

// K1 = dN, K2 = dN - dM, E = dN + llGamma, halved until each fits.
struct TermsCase {
    ChipCase chip;
    ULONG dM, dN;
    LONG gamma;
    LONG k1, k2, e;
};
void PrintTo(const TermsCase& c, std::ostream* os) { *os << c.chip.name; }

class LineTerms : public ::testing::TestWithParam<TermsCase> {};

// The record is given its terms directly instead of being derived from end points, so values
// beyond the register fields can be chosen. The registers captured with the last executed
// operation then show what the driver made of them.
TEST_P(LineTerms, LargeTermsAreHalvedTogether) {
    const TermsCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    RECTL clip{0, 0, 640, 480};
    GPELineParms p = Parms(board.Primary(), 5, 5, 100, c.dM, c.dN, c.gamma, 0, &clip);
    EXPECT_EQ(RunLine(&board.Device(), p), 0);
    const sim::engine2d::EngineRegisters regs = board.Engine()->Executed().back();
    // The newer engine's terms sit at 0x018 and 0x02C, the older one's at 0x008 and 0x028.
    const bool older = IsOlderEngine(c.chip);
    const DWORD terms = regs.At(older ? 0x008 : R2dSrcPos), error = regs.At(older ? 0x028 : R2dLineError);
    EXPECT_EQ(line::K1.GetSigned(terms), c.k1);
    EXPECT_EQ(line::K2.GetSigned(terms), c.k2);
    EXPECT_EQ(line::ERROR.GetSigned(error), c.e);
    // The command register is read at the same offset for both engines, and both must receive the
    // same word.
    EXPECT_EQ(regs.At(R2dCommand), 0xF0103005u);
}

// For RK80 the terms start as K1 10000, K2 10000 - 12000 = -2000 and E 10000 - 6000 = 4000; one
// halving gives 5000, -1000 and 2000. For RK20 they start as 20000, -10000 and -5000, and the
// first halving still leaves K1 at 10000, so a second gives 5000, -2500 and -1250. All three are
// halved equally often, even when only one is too large.
INSTANTIATE_TEST_SUITE_P(Chips, LineTerms,
                         ::testing::Values(TermsCase{RK80, 12000, 10000, -6000, 5000, -1000, 2000},
                                           TermsCase{RK20, 30000, 20000, -25000, 5000, -2500, -1250}),
                         [](const auto& info) { return std::string(info.param.chip.name); });

// Known difference: with a minor extent of 8192 sixteenths or more the
// engine walks halved terms, so its steps may fall one pixel from the
// emulated line's; never more.
TEST(ScaledLines, StayWithinOnePixelOfTheEmulatedLine) {
    BltBoard board({.chip = RK70, .mode = Mode1024x768x16});
    ASSERT_TRUE(board.Ready());
    GPESurf* p = board.Primary();
    GPESurf* reference = board.SystemSurface(p->Width(), p->Height(), gpe16Bpp);
    // The minor extents are 767, 700, 537 and 600 pixels, which is 12272, 11200, 8592 and 9600
    // sixteenths. Each is above 8192, so every line here is scaled. The first three are x-major
    // and the last is y-major.
    const struct {
        POINTL from, to;
    } lines[] = {{{0, 0}, {1023, 767}}, {{1023, 0}, {0, 700}}, {{5, 767}, {1000, 230}}, {{0, 0}, {600, 767}}};
    for (const auto& l : lines) {
        // Both surfaces are zeroed for each line, because minorAt takes any nonzero pixel as part
        // of the line.
        std::memset(p->Buffer(), 0, static_cast<size_t>(p->Stride()) * p->Height());
        std::memset(reference->Buffer(), 0, static_cast<size_t>(reference->Stride()) * reference->Height());
        const size_t before = board.Engine()->Executed().size();
        EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = l.from, .to = l.to, .color = 0xFFFF}));
        GPE emulation;
        LineHarness::Draw(&emulation, {.dst = reference, .from = l.from, .to = l.to, .color = 0xFFFF});
        // Exactly one operation shows that the engine drew this line; an emulated one would match
        // the reference trivially.
        EXPECT_EQ(board.Engine()->Executed().size(), before + 1);
        // One pixel per step of the major axis: its minor coordinate in each.
        const bool xMajor = std::abs(l.to.x - l.from.x) >= std::abs(l.to.y - l.from.y);
        // Maps each major coordinate to the minor coordinate of its pixel: in an x-major line,
        // pixel (100, 75) is stored as at[100] = 75. A second pixel in the same step would replace
        // the first, so the map's size is the number of steps drawn.
        auto minorAt = [&](GPESurf* s) {
            std::map<LONG, LONG> at;
            for (LONG y = 0; y < s->ScreenHeight(); ++y)
                for (LONG x = 0; x < s->ScreenWidth(); ++x)
                    if (gpe_pixel::Read(s->GetPtr(0, y), x, 16)) at[xMajor ? x : y] = xMajor ? y : x;
            return at;
        };
        const std::map<LONG, LONG> engine = minorAt(p), emulated = minorAt(reference);
        ASSERT_EQ(engine.size(), emulated.size());
        for (const auto& [major, minor] : emulated) {
            // Checked before at(), which throws when the key is missing.
            ASSERT_TRUE(engine.count(major)) << major;
            EXPECT_LE(std::abs(engine.at(major) - minor), 1) << "at " << major;
        }
    }
}

TEST(LinePhases, OnlySingleAndPrepareChooseTheRoutine) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    RECTL clip{0, 0, 640, 480};
    // A horizontal line of 20 pixels: dM is 20 * 16 = 320, dN is 0 and the gamma is minus half of
    // dM.
    GPELineParms p = Parms(board.Primary(), 10, 10, 20, 320, 0, -160, 0, &clip);
    const GPELineFunction untouched = &GPE::EmulatedLine;
    for (const EGPEPhase phase : {gpeContinue, gpeComplete}) {
        // A known routine is stored first, so any change made by Line would show.
        p.pLine = untouched;
        EXPECT_EQ(board.Device().Line(&p, phase), 0);
        EXPECT_TRUE(p.pLine == untouched);
    }
    const size_t before = board.Engine()->Executed().size();
    // The copy still holds EmulatedLine in pLine. If the prepare phase left that alone, the line
    // would be emulated and the engine's count would not rise.
    GPELineParms prepared = p;
    EXPECT_EQ(RunLine(&board.Device(), prepared, gpePrepare), 0);
    EXPECT_EQ(board.Engine()->Executed().size(), before + 1) << "a prepared line goes to the engine";
}

// With the software cursor on the screen its lines go round the cursor
// through the wrapped emulated line; lines elsewhere still reach the engine.
TEST(LinePhases, SoftwareCursorKeepsPrimaryLinesEmulated) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    // This is global state that outlives the board, so it is set back to 0 at the end for the
    // tests that follow.
    SwCursorInUse = 1;
    GPESurf* other = board.VideoSurface(64, 64, gpe16Bpp);
    RECTL clip{0, 0, 64, 64};
    const size_t before = board.Engine()->Executed().size();
    GPELineParms onScreen = Parms(board.Primary(), 10, 10, 20, 320, 0, -160, 0, &clip);
    GPELineParms offScreen = Parms(other, 10, 10, 20, 320, 0, -160, 0, &clip);
    EXPECT_EQ(RunLine(&board.Device(), onScreen), 0);
    // pLine is a pointer to a GPE member, so the derived class's routine is cast to that type for
    // the comparison.
    EXPECT_TRUE(onScreen.pLine == static_cast<GPELineFunction>(&Tamber::WrappedEmulatedLine));
    EXPECT_EQ(board.Engine()->Executed().size(), before);
    // Twenty pixels from x = 10 end at x = 29, so this reads the last pixel of the line.
    EXPECT_EQ(gpe_pixel::Read(board.Primary()->GetPtr(0, 10), 29, 16), 0xABCDu);
    EXPECT_EQ(RunLine(&board.Device(), offScreen), 0);
    EXPECT_EQ(board.Engine()->Executed().size(), before + 1);
    SwCursorInUse = 0;
}

struct BadOctantCase {
    const char* name;
    ChipCase chip;
    bool softwareCursor;
};

class BadOctant : public ::testing::TestWithParam<BadOctantCase> {};

// Direction 9 lies outside the octants 0 to 7. Both rows reach the wrapped emulated line, one
// because the software cursor is on the primary and the other because RK40 has no line entry. The
// routine itself must refuse the value: an error result, a log message and no changed byte in
// video memory.
TEST_P(BadOctant, IsReportedAndDrawsNothing) {
    const BadOctantCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    SwCursorInUse = c.softwareCursor ? 1 : 0;
    GPESurf* p = board.Primary();
    BltHarness::Scramble(p, 2);
    const std::vector<BYTE> before(board.Board().VideoMemory(),
                                   board.Board().VideoMemory() + board.Board().Memory().VideoSize());
    RECTL clip{0, 0, 640, 480};
    GPELineParms parms = Parms(p, 100, 100, 50, 800, 160, -400, 9, &clip);
    // Emptied so that the message found below can only come from this line.
    platform::ClearDebugLog();
    board.Device().Line(&parms, gpeSingle);
    ASSERT_TRUE(parms.pLine == static_cast<GPELineFunction>(&Tamber::WrappedEmulatedLine));
    // 0x80070057 is E_INVALIDARG.
    EXPECT_EQ(static_cast<DWORD>((board.Device().*parms.pLine)(&parms)), 0x80070057u);
    const std::vector<std::string> log = platform::DebugLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Invalid direction: 9"), log.end());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), board.Board().VideoMemory()));
    SwCursorInUse = 0;
}

INSTANTIATE_TEST_SUITE_P(Entries, BadOctant,
                         ::testing::Values(BadOctantCase{"SoftwareCursorOnThePrimary", RK70, true},
                                           BadOctantCase{"RK40", RK40, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine counts only 12 bits of pixels: a line of 4096 or more is drawn
// whole by the emulation rather than cut short.
class LongLines : public ::testing::TestWithParam<DrainCase> {};

// The first line spans 5000 pixels, although only the columns from 0 are on the screen. Twelve
// bits hold at most 4095, and 5000 cut to 12 bits would be 904. The second line is 10 pixels long
// and shows that a long line does not turn the engine off for those after it.
TEST_P(LongLines, AreDrawnWhole) {
    BltBoard board({.chip = GetParam().chip, .mode = Mode640x480x16, .commandBuffer = GetParam().commandBuffer,
                    .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    BltHarness::Scramble(board.Primary(), 4);
    LineHarness harness(board);
    const Comparison result = harness.Compare({
        {.dst = board.Primary(), .from = {-4300, 200}, .to = {700, 260}, .color = 0x8421},
        {.dst = board.Primary(), .from = {300, 10}, .to = {302, 20}, .color = 0x1111},
    });
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 1u) << "the short line still goes to the engine";
}

INSTANTIATE_TEST_SUITE_P(Chips, LongLines,
                         ::testing::Values(DrainCase{RK80, false}, DrainCase{RK10, false}, DrainCase{RK20, true},
                                           DrainCase{RK50, false}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

}  // namespace
