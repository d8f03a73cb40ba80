// Start-up on boards and configurations that would break a careless driver:
// flag bits in BARs, address space that cannot be reserved, a strap that names
// more memory than the BAR decodes.
#include <gtest/gtest.h>

#include <ostream>

#include "driver/core/hw_globals.h"
#include "driver/core/tests/startup_fixture.h"
#include "platform/memory.h"

namespace core_test {
namespace {

DWORD Reservations() {
    return static_cast<DWORD>(platform::ReservationsOf(GetProcessId(GetOwnerProcess())));
}

class BarFlags : public ::testing::TestWithParam<ChipCase> {};

TEST_P(BarFlags, AreNotTakenAsAddressBits) {
    sim::BoardConfig config = BoardFor(GetParam().id);
    config.barFlags = 0x8;  // prefetchable memory BARs
    StartedBoard started(config);
    sim::Board& board = started.Board();
    ASSERT_EQ(board.DisplayFunction()->Peek(0x14) & 0xF, 0x8u);
    Tamber* device = started.Start();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(MmioPhysical, board.RegisterWindowPhysical());
    EXPECT_EQ(FrameBufferPhys, board.FrameBufferPhysical());
    EXPECT_EQ(device->m_frameBufferPhysical, board.FrameBufferPhysical());
    if (GetParam().id == CHIP_RK80) {
        EXPECT_EQ(DecodeMmioPhysical, board.DecodeWindowPhysical());
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, BarFlags, ::testing::Values(Chips[4], Chips[7]), ChipName);

// The start-up reserves, in order: the register window, the RK80 decode
// window, the frame buffer. Whichever fails, the device is not handed out and
// nothing stays reserved.
struct ReservationCase {
    const char* name;
    WORD chip;
    unsigned failingReservation;
};
void PrintTo(const ReservationCase& c, std::ostream* os) { *os << c.name; }

class FailedReservation : public ::testing::TestWithParam<ReservationCase> {};

TEST_P(FailedReservation, GivesNoDeviceAndKeepsNothing) {
    StartedBoard started(BoardFor(GetParam().chip));
    platform::FailNthVirtualAlloc(GetParam().failingReservation);
    EXPECT_EQ(started.Start(), nullptr);
    EXPECT_EQ(FirstDevice, nullptr);
    EXPECT_EQ(Reservations(), 0u);
    EXPECT_EQ(MmioBase, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, FailedReservation,
                         ::testing::Values(ReservationCase{"RegisterWindow", CHIP_RK50, 1},
                                           ReservationCase{"DecodeWindow", CHIP_RK80, 2},
                                           ReservationCase{"FrameBuffer", CHIP_RK50, 2},
                                           ReservationCase{"RK80FrameBuffer", CHIP_RK80, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, StrapLargerThanTheFrameBufferBarGivesNoDevice) {
    sim::BoardConfig config = BoardFor(CHIP_RK50, 32u << 20);
    config.strapBits = 0x6000;  // 256 MB, but the BAR decodes 32 MB
    StartedBoard started(config);
    EXPECT_EQ(started.Start(), nullptr);
    EXPECT_EQ(Reservations(), 0u);
}

TEST(BadInput, MonitorNumbersOutsideTheObjectsGiveNoDevice) {
    StartedBoard started(BoardFor(CHIP_RK50), 2);
    ASSERT_NE(started.Start(), nullptr);
    EXPECT_EQ(GetDeviceByIndex(-1), nullptr);
    EXPECT_EQ(GetDeviceByIndex(2), nullptr);
    EXPECT_EQ(GetDeviceByIndex(4), nullptr);
    EXPECT_EQ(GetDeviceByIndex(1000), nullptr);
}

TEST(BadInput, InstanceNameIsCopiedWithABoundAndMonitorsAreCapped) {
    std::u16string longName(1000, u'x');
    RecordDisplayInstance(longName.c_str(), 7);
    EXPECT_EQ(std::u16string(DisplayInstanceName).size(), INSTANCE_NAME_CHARS - 1);
    EXPECT_EQ(MonitorCount, MAX_MONITORS);
    RecordDisplayInstance(nullptr, 1);
    EXPECT_EQ(DisplayInstanceName[0], 0);
    EXPECT_EQ(MonitorCount, 1u);
}

}  // namespace
}  // namespace core_test
