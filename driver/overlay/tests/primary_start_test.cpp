// Where a primary flip moves the scan-out: the start registers of the pipes
// that show the desktop (as the register window saw the writes), the halves
// of a virtual screen, the shrink records' sources and, under software
// rotation, the rotation refresh's source alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/shrink.h"
#include "driver/core/tests/mode_set_fixture.h"
#include "driver/display/output_manager.h"
#include "driver/overlay/primary_start.h"

namespace {

using core_test::ModeSetBoard;
using sim::RegisterWrite;

// Flips the primary surface with SetDisplayStartAddress and compares the start-register writes
// that reached the board's log, along with the sources kept for shrinking and rotation. SetUp
// starts a mode, puts the desktop on IGA1 alone and then empties the log, so that the writes of
// the mode set are not counted. Each test adjusts the global pipe, virtual screen, rotation or
// shrink state before the flip, since the flip reads that state to choose its targets. TearDown
// resets the virtual screen and shrink globals for the next test.
class PrimaryStart : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = board_.Start(core_test::ROW_640x480x16);
        ASSERT_NE(device_, nullptr);
        block_ = board_.Board().Chip().videoRegisterBlock;
        ASSERT_EQ(VideoRegOffset, block_);
        ActiveDevices = CRT_BIT;
        IGA2Devices = 0;
        PrimaryOnIGA1 = 1;
        board_.Board().Mmio().Log().Clear();
    }
    void TearDown() override {
        VirtualScreen = 0;
        // The records are locals of the test body and are gone by now, so the global pointers must
        // not keep their addresses.
        ShrinkRecords[0] = ShrinkRecords[1] = nullptr;
        UseShrink = 0;
    }
    // The start-register writes since SetUp, offsets from the video register block.
    std::vector<RegisterWrite> StartWrites() {
        // Both ends of the range count: 0x214 is the start register of IGA1 and 0x218 that of
        // IGA2.
        std::vector<RegisterWrite> writes = board_.Board().Mmio().Log().Between(block_ + 0x214, block_ + 0x218);
        for (RegisterWrite& w : writes) w.offset -= block_;
        return writes;
    }
    void SplitDual(bool desktopOnIga1) {
        ActiveDevices = CRT_BIT | LCD_BIT;
        // CRT ends up on the pipe that has the desktop and LCD on the other one, whichever way
        // round the pipes are used.
        IGA2Devices = desktopOnIga1 ? LCD_BIT : CRT_BIT;
        PrimaryOnIGA1 = desktopOnIga1 ? 1 : 0;
        PipeMode = 2;
        ASSERT_TRUE(IsSplitDual());
    }

    ModeSetBoard board_{core_test::BoardFor(0x7122)};
    Tamber* device_ = nullptr;
    DWORD block_ = 0;
};

TEST_F(PrimaryStart, OnePipeGetsTheOffsetInItsUnits) {
    SetDisplayStartAddress(0x00100000);
    // IGA1 takes the byte offset halved: 0x00100000 becomes 0x00080000.
    EXPECT_EQ(StartWrites(), (std::vector<RegisterWrite>{{0x214, 4, 0x00080000}}));
    PrimaryOnIGA1 = 0;
    IGA2Devices = CRT_BIT;
    // Drops the write of the first flip, so the next comparison sees the second one alone.
    board_.Board().Mmio().Log().Clear();
    SetDisplayStartAddress(0x00100004);
    // IGA2 takes bytes with the low three bits cleared, so 0x00100004 is written as 0x00100000.
    EXPECT_EQ(StartWrites(), (std::vector<RegisterWrite>{{0x218, 4, 0x00100000}}));
}

TEST_F(PrimaryStart, SplitDualWritesBothPipesDesktopPipeFirst) {
    SplitDual(false);
    SetDisplayStartAddress(0x00100004);
    // The desktop is on IGA2 here, so 0x218 comes first. IGA1 can express the offset exactly,
    // 0x00100004 / 2 = 0x00080002, while IGA2 loses the last 4 bytes.
    EXPECT_EQ(StartWrites(), (std::vector<RegisterWrite>{{0x218, 4, 0x00100000}, {0x214, 4, 0x00080002}}));
    // The chip took both as one latch per pipe.
    EXPECT_EQ(board_.Board().Display().LatchedStart(0), 0x00100004u);
    EXPECT_EQ(board_.Board().Display().LatchedStart(1), 0x00100000u);
}

TEST_F(PrimaryStart, WaitsForTheEnginesBeforeTheWrite) {
    board_.Board().Engine().HoldBusy(0x2, 30);
    // The counter has been running since the board started, so only the difference counts.
    const unsigned before = board_.Board().Engine().Reads();
    SetDisplayStartAddress(0x1000);
    // The 30 busy readings plus at least one that finds the engine idle make 31.
    EXPECT_GE(board_.Board().Engine().Reads() - before, 31u);
    EXPECT_EQ(StartWrites().size(), 1u);
}

struct VirtualCase {
    DWORD code;
    DWORD iga1, iga2;
};

// 800 x 600 at 32 bits per pixel: lines of 3200 bytes, 1600 pixels wide for
// the odd codes.
const VirtualCase VirtualCases[] = {
    {1, 0, 3200},
    {2, 3200 * 600, 0},
    {3, 3200, 0},
    {4, 0, 3200 * 600},
};

class VirtualScreenStarts : public PrimaryStart, public ::testing::WithParamInterface<VirtualCase> {};

TEST_P(VirtualScreenStarts, PlaceEachPipesShareOfTheDesktop) {
    const VirtualCase& c = GetParam();
    // A line is 800 * 4 = 3200 bytes, so the even codes place one pipe 3200 * 600 = 1920000 bytes
    // into the desktop, one screen height down.
    ModeWidth = 800, ModeHeight = 600, ModeBpp = 32;
    VirtualScreen = c.code;
    // Starts at 1 so that an expected 0 proves the function stored it.
    DWORD s1 = 1, s2 = 1;
    GetVirtualScreenStarts(0, &s1, &s2);
    EXPECT_EQ(s1, c.iga1);
    EXPECT_EQ(s2, c.iga2);
    SetDisplayStartAddress(0);
    // Both registers are written for each code. With code 3, IGA1 gets 3200 / 2 = 1600 and IGA2
    // gets 0; the IGA2 starts in the table are multiples of 8, so the mask leaves them whole.
    EXPECT_EQ(StartWrites(), (std::vector<RegisterWrite>{{0x214, 4, c.iga1 >> 1}, {0x218, 4, c.iga2 & ~7u}}));
}

INSTANTIATE_TEST_SUITE_P(Codes, VirtualScreenStarts, ::testing::ValuesIn(VirtualCases),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(PrimaryStart, SoftwareRotationMovesOnlyTheRefreshSource) {
    device_->Rotation = 1;
    device_->HardwareRotation = 0;
    SetDisplayStartAddress(0x00123400);
    EXPECT_TRUE(StartWrites().empty());
    // The refresh source keeps the plain byte offset, without the halving or masking of the
    // registers.
    EXPECT_EQ(RotationSourceOffset, 0x00123400u);
    device_->Rotation = 0;
}

struct ShrinkCase {
    const char* name;
    bool desktopOnIga1;
    bool iga1Shrinks, iga2Shrinks;
    bool bothPipes;  // split dual
    DWORD source1, source2;  // the records' sources afterwards (~0: untouched)
    std::vector<RegisterWrite> writes;
};
// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

// A multiple of 8, so IGA2 takes it unchanged, while IGA1 takes half of it, 0x00100008.
constexpr DWORD OFFSET = 0x00200010;
constexpr DWORD UNTOUCHED = ~0u;

// A pipe that shows the desktop gets either a new source in its shrink record or a register write,
// not both. A shrinking pipe that does not show the desktop is left alone, as in
// BothShrinkOnePipe, where only the first record moves.
const ShrinkCase ShrinkCases[] = {
    {"Iga1ShrinksAlone", true, true, false, false, OFFSET, UNTOUCHED, {}},
    {"Iga1ShrinksIga2WrittenInSplitDual", true, true, false, true, OFFSET, UNTOUCHED, {{0x218, 4, 0x00200010}}},
    {"Iga2ShrinksIga1Written", true, false, true, false, UNTOUCHED, UNTOUCHED, {{0x214, 4, 0x00100008}}},
    {"Iga2ShrinksInSplitDual", true, false, true, true, UNTOUCHED, OFFSET, {{0x214, 4, 0x00100008}}},
    {"BothShrinkInSplitDual", true, true, true, true, OFFSET, OFFSET, {}},
    {"BothShrinkOnePipe", true, true, true, false, OFFSET, UNTOUCHED, {}},
    {"DesktopOnIga2Iga2Shrinks", false, false, true, false, UNTOUCHED, OFFSET, {}},
    {"DesktopOnIga2Iga1Shrinks", false, true, false, false, UNTOUCHED, UNTOUCHED, {{0x218, 4, 0x00200010}}},
    {"DesktopOnIga2BothShrink", false, true, true, false, UNTOUCHED, OFFSET, {}},
};

class ShrinkStart : public PrimaryStart, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ShrinkStart, ShrinkingPipesTakeTheOffsetAsTheirSource) {
    const ShrinkCase& c = GetParam();
    if (c.bothPipes) SplitDual(c.desktopOnIga1);
    else PrimaryOnIGA1 = c.desktopOnIga1 ? 1 : 0;
    ShrinkRecord records[2] = {};
    records[0].SourceOffset = records[1].SourceOffset = UNTOUCHED;
    // Pipe 0 marks a record as unused; both pointers are set below in either case.
    records[0].Pipe = c.iga1Shrinks ? 1 : 0;
    records[1].Pipe = c.iga2Shrinks ? 2 : 0;
    ShrinkRecords[0] = &records[0];
    ShrinkRecords[1] = &records[1];
    UseShrink = 1;
    // Has to follow SplitDual above, which changes ActiveDevices.
    ShrinkDevices = ActiveDevices;
    // Without active shrinking the flip would take the ordinary path and the table would test
    // nothing.
    ASSERT_NE(IsShrinkActive(), 0u);
    SetDisplayStartAddress(OFFSET);
    EXPECT_EQ(records[0].SourceOffset, c.source1);
    EXPECT_EQ(records[1].SourceOffset, c.source2);
    EXPECT_EQ(StartWrites(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(Pipes, ShrinkStart, ::testing::ValuesIn(ShrinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
