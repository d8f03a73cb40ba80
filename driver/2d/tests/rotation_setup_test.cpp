// The rotation set-up of each device object, chip by chip: whether the chip
// rotates in hardware, the engine-busy bits, the routine set, and what the
// simulated chip then holds (RK80's SRB9, the rotation code the engine reset
// writes into R2dMode). And the software-rotation refresh thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "driver/2d/blt_routines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/blt_board.h"
#include "driver/3dutils/blitter3d.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/rotation_refresh.h"
#include "driver/display/pipe_geometry.h"

namespace {

using namespace blt_test;

struct RotationCase {
    ChipCase chip;
    DWORD degree;
    DWORD hardware;  // expected HardwareRotation
    DWORD busyMask;
    bool engine;  // a 2D engine of either generation
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.chip.name << " degree " << c.degree; }

std::vector<RotationCase> Cases() {
    struct ChipRow {
        ChipCase chip;
        bool hardware;
        DWORD busyMask;
        bool engine;  // a 2D engine of either generation
    };
    const ChipRow chips[] = {{RK10, false, 0x80, true},  {RK20, true, 0x80, true},   {RK30, false, 0, false},
                             {RK40, false, 0, false},    {RK50, false, 0x10, true},  {RK60, true, 0x10, true},
                             {RK70, true, 0x10, true},   {RK80, true, 0x10, true}};
    std::vector<RotationCase> cases;
    for (const ChipRow& row : chips)
        for (DWORD degree = 0; degree < 4; ++degree)
            cases.push_back({row.chip, degree, row.hardware && degree ? 1u : 0u, row.busyMask, row.engine});
    return cases;
}

class RotationSetup : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationSetup, ChipRotatesAsItCan) {
    const RotationCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x8, .rotation = c.degree});
    ASSERT_TRUE(board.Ready());
    Tamber& device = board.Device();
    EXPECT_EQ(device.Rotation, c.degree);
    EXPECT_EQ(device.HardwareRotation, c.hardware);
    EXPECT_EQ(EngineBusyMask, c.busyMask);
    EXPECT_NE(BltRoutineTable.RotateRefreshRoutine, nullptr) << "every chip gets a refresh routine";
    EXPECT_EQ(BltRoutineTable.vSolidFill != nullptr, c.engine);
    if (c.chip.id == RK80.id) {
        EXPECT_EQ(board.Board().SR(0xB9) & 0x02, c.degree ? 0 : 0x02) << "SRB9 bit 1";
    }
    // Both generations keep the mode word at 0x004, the angle in bits 0-1.
    if (c.engine) {
        EXPECT_EQ(r2d::mode::ROTATION.Get(board.Latch(r2d::R2dMode)), c.degree);
        EXPECT_EQ(device.EngineMode & 3, c.degree);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, RotationSetup, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.chip.name) + "_Degree" + std::to_string(info.param.degree);
});

TEST(RotationSetup, TwoDeviceObjectsAreNeverRotated) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x8, .rotation = 1, .monitors = 2});
    ASSERT_TRUE(board.Ready());
    ASSERT_NE(DeviceObjects[1], nullptr);
    for (const Tamber* device : {DeviceObjects[0], DeviceObjects[1]}) {
        EXPECT_EQ(device->Rotation, 0u);
        EXPECT_EQ(device->HardwareRotation, 0u);
    }
}

// A rotation code outside 0-3 would reach the depth bits of the mode word.
TEST(RotationSetup, UnknownDegreeCountsAsNoRotation) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .rotation = 7});
    ASSERT_TRUE(board.Ready());
    EXPECT_EQ(board.Device().Rotation, 0u);
    EXPECT_EQ(board.Device().EngineMode, 0x100u);
}

// What the refresh thread asked of the 3D blitter.
struct Blt3DCall {
    DWORD srcOffset, dstOffset, srcPitch, dstPitch, srcWidth, srcHeight, kind, rotation;
};
struct Blt3DRecorder {
    std::mutex lock;
    std::condition_variable called;
    std::vector<Blt3DCall> calls;
};
// Never freed: the refresh thread runs until the process ends.
Blt3DRecorder* Recorder = new Blt3DRecorder;

DWORD RecordBlt3D(Tamber*, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch, DWORD, DWORD,
                  DWORD srcWidth, DWORD srcHeight, Blt3DRect, Blt3DRect, DWORD kind, DWORD rotation, DWORD, DWORD) {
    std::lock_guard guard(Recorder->lock);
    Recorder->calls.push_back({srcOffset, dstOffset, srcPitch, dstPitch, srcWidth, srcHeight, kind, rotation});
    Recorder->called.notify_all();
    return 0;
}

bool WaitForCall(std::chrono::milliseconds bound) {
    std::unique_lock guard(Recorder->lock);
    return Recorder->called.wait_for(guard, bound, [] { return !Recorder->calls.empty(); });
}

TEST(RotationRefresh, SoftwareRotationAt16BppCopiesThroughThe3DBlitter) {
    BltBoard board({.chip = RK50, .mode = Mode640x480x16, .rotation = 2});
    ASSERT_TRUE(board.Ready());
    Tamber& device = board.Device();
    EXPECT_EQ(device.HardwareRotation, 0u);
    ASSERT_NE(device.RotationSurface, nullptr);
    // The test is the 3D blitter.
    Blitter3DInstance->blt3D = RecordBlt3D;
    ASSERT_TRUE(WaitForCall(std::chrono::seconds(10)));
    std::lock_guard guard(Recorder->lock);
    const Blt3DCall& call = Recorder->calls.front();
    EXPECT_EQ(call.kind, 2u) << "RK50";
    EXPECT_EQ(call.rotation, 2u);
    EXPECT_EQ(call.srcOffset, device.PrimaryOffset);
    EXPECT_EQ(call.dstOffset, device.RotationSurface->OffsetInVideoMemory());
    EXPECT_EQ(call.srcPitch, static_cast<DWORD>(device.PrimarySurface()->Stride()));
    EXPECT_EQ(call.dstPitch, static_cast<DWORD>(device.RotationSurface->Stride()));
    EXPECT_EQ(call.srcWidth, static_cast<DWORD>(device.PrimarySurface()->Width()));
    EXPECT_EQ(call.srcHeight, static_cast<DWORD>(device.PrimarySurface()->Height()));
}

// Two device objects never rotate, so there is nothing to refresh.
TEST(RotationRefresh, TwoDeviceObjectsStartNoThread) {
    platform::SetRegistryDword(kDriverKey, u"PipeMode", 4);
    BltBoard board({.chip = RK50, .mode = Mode640x480x16, .rotation = 2, .monitors = 2});
    ASSERT_TRUE(board.Ready());
    EXPECT_EQ(board.Device().Rotation, 0u);
    Blitter3DInstance->blt3D = RecordBlt3D;
    EXPECT_FALSE(WaitForCall(std::chrono::milliseconds(300)));
}

// One refresh of the fastest pipe: 60 and 75 Hz give 13 ms; no refresh
// known at all gives a second rather than a division by zero.
TEST(RotationRefresh, PeriodFollowsTheFastestPipe) {
    ModeRefresh = 60;
    PipeGeometries[0].refresh = 60;
    PipeGeometries[1].refresh = 75;
    EXPECT_EQ(RotationRefreshPeriod(), 13u);
    ModeRefresh = PipeGeometries[0].refresh = PipeGeometries[1].refresh = 0;
    EXPECT_EQ(RotationRefreshPeriod(), 1000u);
}

TEST(RotationRefresh, SoftwareRotationAt8BppStartsNoThread) {
    BltBoard board({.chip = RK50, .mode = Mode640x480x8, .rotation = 2});
    ASSERT_TRUE(board.Ready());
    Blitter3DInstance->blt3D = RecordBlt3D;
    EXPECT_FALSE(WaitForCall(std::chrono::milliseconds(300)));
}

}  // namespace
