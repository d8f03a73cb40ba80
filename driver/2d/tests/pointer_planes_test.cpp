// Which planes carry the pointer, over a table of chips and output
// configurations: seen by which monitor shows the pointer and whether the
// frame buffer carries it. Configurations that no outputs of the board can
// give are made by the test and read from the plane registers.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "driver/2d/cursor_ops.h"
#include "driver/2d/tests/pointer_board.h"
#include "driver/core/driver_config.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/regs/cursor_regs.h"
#include "driver/display/output_manager.h"

namespace pointer_test {
namespace {

// Runs a table of chip and output setups on a simulated board and checks where a pointer appears
// once its shape is set. Each case may first change driver globals, then records what the monitors
// show and the desktop's bytes, so any later difference comes from the pointer. The plane
// registers are read last and back up the pictures, above all where no monitor can show the
// result. A separate test moves the pointer across a double-width desktop and compares both
// monitors at each step.
constexpr WORD RK10 = 0x3344, RK80 = 0x7122;

// One register expectation: the register passes when its bits under mask equal value, so a case
// can check one bit or the whole word.
struct Latch {
    DWORD offset, mask, value;
};

// A flag for a monitor the case does not light is never compared; the one-output cases leave
// lcdShows false for that reason.
struct ChoiceCase {
    const char* name;
    PointerBoardOptions options;
    std::function<void(PointerBoard&)> prepare;  // after the start, before the pointer
    bool crtShows, lcdShows, frameBufferCarries;
    std::vector<Latch> latches;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// Allocation comes before assignment. A case must set its globals before calling this, or the new
// choice is made from the old values.
void Rechoose(PointerBoard&) {
    AllocCursorSurfaces();
    AssignCursorIGA();
}

// The full mask makes every bit count, not just the enable in bit 0 and the clear bit 31 that
// means IGA1.
const Latch Icon1OnIGA1{cursor::ICON1_CONTROL, 0xFFFFFFFF, 0x06000003};
const Latch Icon1Off{cursor::ICON1_CONTROL, 1, 0};
const Latch Icon2OnIGA2{cursor::ICON2_CONTROL, 0xFFFFFFFF, 0x86000001};
const Latch Icon2Off{cursor::ICON2_CONTROL, 1, 0};
const Latch CursorOff{cursor::CURSOR_CONTROL, 1, 0};
// Only bits 31 and 0 are compared, because the image start in bits 10-30 depends on where the
// surface was allocated.
const Latch CursorOnIGA1{cursor::CURSOR_CONTROL, 0x80000001, 0x00000001};
const Latch CursorOnIGA2{cursor::CURSOR_CONTROL, 0x80000001, 0x80000001};

std::vector<ChoiceCase> Cases() {
    const PanelOption rk80Panel = PanelOn(RK80), rk10Panel = PanelOn(RK10);
    return {
        {"RK80OneOutputDesktopOnIGA1", {.chip = RK80}, nullptr, true, false, false,
         {Icon1OnIGA1, CursorOff, Icon2Off}},
        {"RK80OneOutputDesktopOnIGA2", {.chip = RK80, .crt = false, .panel = rk80Panel, .displayDevice = LCD_BIT},
         nullptr, false, true, false, {CursorOnIGA2, Icon1Off, Icon2Off}},
        {"RK10SplitOverTwoOutputs", {.chip = RK10, .panel = rk10Panel, .displayDevice = CRT_BIT | LCD_BIT}, nullptr,
         true, true, false, {CursorOnIGA1, Icon2OnIGA2, Icon1Off}},
        {"SplitWithoutIconPipesOrPlaneCapabilities",
         {.chip = RK10, .panel = rk10Panel, .displayDevice = CRT_BIT | LCD_BIT},
         [](PointerBoard& b) {
             // With no plane capabilities left, both monitors still show the pointer, but through
             // the frame buffer.
             CursorPlaneCaps = 0;
             Rechoose(b);
         },
         true, true, true, {CursorOff, Icon1Off, Icon2Off}},
        {"RK80TwoDeviceObjectsDeviceOnIGA1", {.chip = RK80},
         [](PointerBoard& b) {
             PipeMode = 4;
             Rechoose(b);
         },
         true, false, false, {Icon1OnIGA1, CursorOff}},
        {"RK80TwoDeviceObjectsDeviceOnIGA2", {.chip = RK80},
         [](PointerBoard& b) {
             PipeMode = 4;
             Rechoose(b);
             // Set after Rechoose, so only the later SetShape can act on it. The CRT picture is
             // expected to stay unchanged, which leaves the registers as the evidence that Icon2
             // carries the pointer on IGA2.
             PrimaryOnIGA1 = 0;  // device object 0 now shows on IGA2
         },
         false, false, false, {Icon1Off, Icon2OnIGA2, CursorOff}},
        {"RK80KeyedVideoWindows", {.chip = RK80},
         [](PointerBoard& b) { EXPECT_EQ(b.Escape(PlaneControlEscape, {0, 0, 0, 0, 0x12, 2, 2}), 1); }, true,
         false, true, {CursorOff, Icon1Off, Icon2Off}},
        {"RK10KeyedVideoWindowsOneOutput", {.chip = RK10},
         [](PointerBoard& b) {
             // Unlike the keyed RK80 case, a plane still carries the pointer here and the frame
             // buffer stays untouched.
             VideoWindowKeyMode = 1;
             Rechoose(b);
         },
         true, false, false, {CursorOnIGA1}},
    };
}

class PlaneChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PlaneChoice, PointerShowsWhereTheChoiceSays) {
    const ChoiceCase& c = GetParam();
    PointerBoard board(c.options);
    ASSERT_TRUE(board.Ready());
    // Must run before the baselines below, or its own effects would be taken for the pointer's.
    if (c.prepare) c.prepare(board);
    board.PaintScene();
    const std::vector<BYTE> desktop = board.Desktop();
    const std::optional<PipePicture> crt = board.Shown("CRT"), lcd = board.Shown("LCD");
    // Without these checks a monitor that failed to light would skip its comparison below and the
    // case would still pass.
    ASSERT_EQ(crt.has_value(), c.options.crt && (c.options.displayDevice & CRT_BIT));
    ASSERT_EQ(lcd.has_value(), c.options.panel.has_value());

    board.SetShape(FourCombinations(32), 100, 120);
    if (crt) {
        // An empty string means no difference: with crtShows true the text must be non-empty, so
        // both sides are false.
        EXPECT_EQ(FirstDifference(*board.Shown("CRT"), *crt).empty(), !c.crtShows);
    }
    if (lcd) {
        EXPECT_EQ(FirstDifference(*board.Shown("LCD"), *lcd).empty(), !c.lcdShows);
    }
    EXPECT_EQ(board.Desktop() != desktop, c.frameBufferCarries);
    for (const Latch& l : c.latches)
        EXPECT_EQ(board.Latch(l.offset) & l.mask, l.value) << std::hex << "register 0x" << l.offset;
}

INSTANTIATE_TEST_SUITE_P(Configurations, PlaneChoice, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop twice as wide as the mode, one half on each monitor: the pointer
// moves to the second monitor's plane only past the first half's last column.
TEST(VirtualScreen, PointerChangesMonitorPastTheFirstHalf) {
    PointerBoard board({.chip = RK80, .panel = PanelOn(RK80), .displayDevice = CRT_BIT | LCD_BIT,
                        .virtualScreen = 1});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(VirtualScreen, 1u);
    board.PaintScene();
    const std::optional<PipePicture> crt = board.Shown("CRT"), lcd = board.Shown("LCD");
    ASSERT_TRUE(crt && lcd);
    const int width = static_cast<int>(ModeWidth);

    // Column width is one past the CRT's last column, width - 1, so what shows there is the part
    // of the shape left of its hot spot.
    board.SetShape(FourCombinations(32), width, 100);
    EXPECT_NE(FirstDifference(*board.Shown("CRT"), *crt), "") << "x = ModeWidth is still the first half";
    EXPECT_EQ(FirstDifference(*board.Shown("LCD"), *lcd), "");

    board.Move(width + 1, 100);
    EXPECT_EQ(FirstDifference(*board.Shown("CRT"), *crt), "");
    // Desktop column width + 1 less the first half's width gives column 1. The colour passed is
    // what the icon plane shows where the shape would invert.
    EXPECT_EQ(FirstDifference(*board.Shown("LCD"), WithPointer(*lcd, FourCombinations(32), 1, 100,
                                                                Rgb{0x00, 0xFF, 0xFF})),
              "")
        << "one pixel further the pointer is on the second monitor, at its column 1";
}

}  // namespace
}  // namespace pointer_test
