// The scan-out as DirectDraw asks after it: a primary's flip status against
// the start-address latches and flip-pending bits, the vertical-blank waits
// against the raster, and the scan line.
#include <gtest/gtest.h>

#include <string>

#include "driver/core/driver_config.h"
#include "driver/core/tests/hal_fixture.h"
#include "driver/display/output_manager.h"

namespace hal_test {
namespace {

// Puts a simulated board's pipes, start addresses and raster into a known state, then checks what
// the driver answers about flips, vertical blanks and the scan line. Routing goes in through the
// globals ActiveDevices, IGA2Devices and, for flip status, PrimaryOnIGA1, written once the board
// is ready and before the call under test. Flip cases make a chain, program the latches and let
// both pipes pass a blank. The other tests give the two pipes different rasters, so an answer from
// the wrong pipe shows.
void Settle(HalBoard& board) {
    board.RunToBlank(0);
    board.RunToBlank(1);
}

// A front buffer shown on the pipes, the back buffer not.
struct ShownChain {
    ddraw::Surface chain;
    DWORD frontOffset = 0;
    DWORD backOffset = 0;
};

// Makes a primary with one back buffer and reads both offsets from the driver's surface objects.
// With other than two records it returns early with zero offsets, so the caller has to check the
// record count before using them.
ShownChain ChainOf(HalBoard& board) {
    ShownChain s;
    EXPECT_EQ(board.Runtime().CreateSurface(PrimaryChainDesc(1), &s.chain), S_OK);
    if (s.chain.records.size() != 2) return s;
    s.frontOffset = DDGPESurf::GetDDGPESurf(s.chain.records[0].get())->OffsetInVideoMemory();
    s.backOffset = DDGPESurf::GetDDGPESurf(s.chain.records[1].get())->OffsetInVideoMemory();
    return s;
}

enum class Setup { Iga1, Iga2, TwoOutputs };

struct StatusCase {
    const char* name;
    Setup setup;
    DWORD flags;
    DWORD iga1Start, iga2Start;  // 0: the front buffer, 1: the back buffer
    bool iga1Pending, iga2Pending;
    bool engineBusy;
    HRESULT want;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD DONE = DDGFS_ISFLIPDONE, CAN = DDGFS_CANFLIP;

// Iga2Shown leaves IGA1 on the back buffer (start 1) and IGA2 on the front (start 0), so its S_OK
// proves that IGA1 was not asked. With two outputs, one wrong or pending pipe is enough to change
// the answer. A busy engine holds back only CANFLIP.
const StatusCase StatusCases[] = {
    {"NoFlagIsInvalid", Setup::Iga1, 0, 0, 0, false, false, false, E_INVALIDARG},
    {"ShownAndSettled", Setup::Iga1, DONE, 0, 0, false, false, false, S_OK},
    {"AnotherBufferScanned", Setup::Iga1, DONE, 1, 0, false, false, false, E_INVALIDARG},
    {"StillPending", Setup::Iga1, DONE, 0, 0, true, false, false, DDERR_WASSTILLDRAWING},
    {"OtherPipePendingIgnored", Setup::Iga1, DONE, 0, 1, false, true, false, S_OK},
    {"BusyEngineKeepsACanFlipWaiting", Setup::Iga1, CAN, 0, 0, false, false, true, DDERR_WASSTILLDRAWING},
    {"BusyEngineDoesNotMatterToFlipDone", Setup::Iga1, DONE, 0, 0, false, false, true, S_OK},
    {"Iga2Shown", Setup::Iga2, DONE, 1, 0, false, false, false, S_OK},
    {"Iga2Pending", Setup::Iga2, DONE, 1, 0, true, true, false, DDERR_WASSTILLDRAWING},
    {"Iga2IgnoresIga1Pending", Setup::Iga2, DONE, 1, 0, true, false, false, S_OK},
    {"Iga2ScansAnother", Setup::Iga2, DONE, 0, 1, false, false, false, E_INVALIDARG},
    {"TwoOutputsBothShown", Setup::TwoOutputs, DONE, 0, 0, false, false, false, S_OK},
    {"TwoOutputsOneScansAnother", Setup::TwoOutputs, DONE, 0, 1, false, false, false, E_INVALIDARG},
    {"TwoOutputsSecondPending", Setup::TwoOutputs, DONE, 0, 0, false, true, false, DDERR_WASSTILLDRAWING},
};

class FlipStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FlipStatus, JudgesThePrimaryAgainstTheLatchesAndPendingBits) {
    const StatusCase& c = GetParam();
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    switch (c.setup) {
        case Setup::Iga1: ActiveDevices = CRT_BIT, IGA2Devices = 0, PrimaryOnIGA1 = 1; break;
        case Setup::Iga2: ActiveDevices = CRT_BIT, IGA2Devices = CRT_BIT, PrimaryOnIGA1 = 0; break;
        case Setup::TwoOutputs: ActiveDevices = CRT_BIT | LCD_BIT, IGA2Devices = LCD_BIT, PrimaryOnIGA1 = 1; break;
    }
    ShownChain s = ChainOf(board);
    ASSERT_EQ(s.chain.records.size(), 2u);
    sim::DisplayStatus& display = board.Display();
    display.WriteStart(0, c.iga1Start ? s.backOffset : s.frontOffset);
    display.WriteStart(1, c.iga2Start ? s.backOffset : s.frontOffset);
    Settle(board);
    // Writing the latched address again raises the pending bit without changing what is scanned,
    // so these cases differ from the settled ones in that bit alone. It has to follow Settle,
    // whose blank would complete the write.
    if (c.iga1Pending) display.WriteStart(0, display.LatchedStart(0));
    if (c.iga2Pending) display.WriteStart(1, display.LatchedStart(1));
    if (c.engineBusy) board.Board().Engine().HoldBusy(0x1, 100);
    EXPECT_EQ(board.Runtime().GetFlipStatus(s.chain, c.flags), c.want);
}

INSTANTIATE_TEST_SUITE_P(States, FlipStatus, ::testing::ValuesIn(StatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlankCase {
    const char* name;
    bool desktopOnIga2;
    DWORD flags;
    bool active;  // where the pipe's raster is when it returns
};
void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

const BlankCase BlankCases[] = {
    {"BeginOnIga1", false, DDWAITVB_BLOCKBEGIN, false},
    {"EndOnIga1", false, DDWAITVB_BLOCKEND, true},
    {"BeginOnIga2", true, DDWAITVB_BLOCKBEGIN, false},
    {"EndOnIga2", true, DDWAITVB_BLOCKEND, true},
};

class VerticalBlankWait : public ::testing::TestWithParam<BlankCase> {};

TEST_P(VerticalBlankWait, ReturnsAtTheEdgeOfTheDesktopPipesBlank) {
    const BlankCase& c = GetParam();
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    ActiveDevices = CRT_BIT;
    IGA2Devices = c.desktopOnIga2 ? CRT_BIT : 0;
    // Two rasters that do not move together: only the desktop's pipe counts.
    sim::DisplayStatus& display = board.Display();
    display.SetGeometry(0, 400, 450);
    display.SetGeometry(1, 300, 320);
    const unsigned pipe = c.desktopOnIga2 ? 1 : 0;
    const DWORD edge = c.active ? 0 : (pipe ? 300 : 400);
    for (int round = 0; round < 3; ++round) {
        HRESULT result = E_FAIL;
        DWORD handled = 0;
        ASSERT_TRUE(ReturnsWithin([&] { handled = board.Runtime().WaitForVerticalBlank(c.flags, &result); }));
        EXPECT_EQ(handled, DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(result, S_OK);
        // The last status read saw the edge's first line, and the raster moved on by one.
        EXPECT_EQ(display.ScanLine(pipe), edge + 1) << "round " << round;
        // Moves the next round to another phase of the raster. On IGA1 a begin wait returns at 401
        // and 37 steps lead to 438, inside the blank of 400 to 449, so round 1 must sit out that
        // blank and stop at the start of the next.
        for (int lines = 0; lines < 37 * (round + 1); ++lines) display.Step();
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, VerticalBlankWait, ::testing::ValuesIn(BlankCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VerticalBlankTest, SaysWhetherTheRasterIsInTheBlankAndLeavesOtherFlags) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    ActiveDevices = CRT_BIT;
    IGA2Devices = 0;
    sim::DisplayStatus& display = board.Display();
    display.SetGeometry(0, 100, 120);
    display.SetGeometry(1, 10, 500);  // IGA2 in blank nearly always: not the desktop's pipe
    auto test = [&] {
        // Neither 0 nor 1, so an answer the driver did not write cannot pass.
        DWORD inBlank = 7;
        HRESULT result = E_FAIL;
        EXPECT_EQ(board.Runtime().WaitForVerticalBlank(DDWAITVB_I_TESTVB, &result, &inBlank), DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(result, S_OK);
        return inBlank;
    };
    while (display.ScanLine(0) != 50) display.Step();
    EXPECT_EQ(test(), 0u);
    while (display.ScanLine(0) != 110) display.Step();
    EXPECT_EQ(test(), 1u);
    // Requests with these flags must be declined with the result left as the caller set it, hence
    // the E_FAIL seed.
    for (DWORD flags : {0u, 2u, 8u, 0x80000000u}) {
        HRESULT result = E_FAIL;
        EXPECT_EQ(board.Runtime().WaitForVerticalBlank(flags, &result), DDHAL_DRIVER_NOTHANDLED) << flags;
        EXPECT_EQ(result, E_FAIL) << "an unhandled wait answered";
    }
}

struct ScanLineCase {
    const char* name;
    DWORD active, onIga2;
    int pipe;  // -1: none active, the line is 0
};
void PrintTo(const ScanLineCase& c, std::ostream* os) { *os << c.name; }

// With two outputs IGA1 is the pipe read, even when the mask puts both outputs on IGA2; the mask
// decides only for a single output.
const ScanLineCase ScanLineCases[] = {
    {"OneOutputOnIga1", CRT_BIT, 0, 0},
    {"OneOutputOnIga2", CRT_BIT, CRT_BIT, 1},
    {"TwoOutputs", CRT_BIT | LCD_BIT, LCD_BIT, 0},
    {"TwoOutputsDesktopOnIga2", CRT_BIT | LCD_BIT, CRT_BIT | LCD_BIT, 0},
    {"NoOutput", 0, 0, -1},
};

class ScanLine : public ::testing::TestWithParam<ScanLineCase> {};

TEST_P(ScanLine, IsTheRasterLineOfThePipeThatCounts) {
    const ScanLineCase& c = GetParam();
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    sim::DisplayStatus& display = board.Display();
    display.SetGeometry(0, 480, 525);
    display.SetGeometry(1, 600, 628);
    for (int i = 0; i < 1000; ++i) display.Step();
    ASSERT_NE(display.ScanLine(0), display.ScanLine(1));
    ActiveDevices = c.active;
    IGA2Devices = c.onIga2;
    DWORD line = 12345;
    EXPECT_EQ(board.Runtime().GetScanLine(&line), S_OK);
    // Compared without the extra line of the blank waits: asking for the scan line does not
    // advance the raster.
    EXPECT_EQ(line, c.pipe < 0 ? 0 : display.ScanLine(static_cast<unsigned>(c.pipe)));
    // Undoes the no-output case, since the global outlives this test. The checks above are
    // EXPECTs, so a failed one still gets here.
    ActiveDevices = CRT_BIT;
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScanLine, ::testing::ValuesIn(ScanLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hal_test
