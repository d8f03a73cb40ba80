// The power escapes as the power manager and the graphics subsystem send
// them, seen on the monitor: its picture goes and comes back.
#include <gtest/gtest.h>

#include <vector>

#include "driver/core/tests/escape_fixture.h"

namespace escape_test {
namespace {

// Judged from the simulated monitor's side: Received() is empty while no picture arrives, so a
// test sees what an escape did to the output and not just what it returned.
bool MonitorLit(EscapeBoard& board) {
    return board.Monitor()->Received().has_value();
}

// The prefill equals none of the states the tests compare with, so an escape that returned 1
// without writing its answer would still fail in the caller.
DWORD PowerGet(EscapeBoard& board) {
    std::vector<DWORD> state = {0xEEEEEEEE};
    EXPECT_EQ(board.Escape(IOCTL_POWER_GET, {}, &state), 1);
    return state[0];
}

// The new state travels in the output buffer, and the input stays empty.
int PowerSet(EscapeBoard& board, DWORD state) {
    std::vector<DWORD> out = {state};
    return board.Escape(IOCTL_POWER_SET, {}, &out);
}

TEST(PowerEscapes, DeviceStatesSwitchTheActiveOutputs) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    ASSERT_TRUE(MonitorLit(board));
    const auto before = board.Monitor()->Received();
    EXPECT_EQ(PowerGet(board), POWER_D0);

    EXPECT_EQ(PowerSet(board, POWER_D2), 1);
    EXPECT_FALSE(MonitorLit(board));
    // D2 was asked for but D4 reads back: the outputs are off and the intermediate state is not
    // kept.
    EXPECT_EQ(PowerGet(board), POWER_D4);

    EXPECT_EQ(PowerSet(board, POWER_D0), 1);
    ASSERT_TRUE(MonitorLit(board));
    // Coming back to D0 must restore the same mode and frame buffer position, not just some
    // picture.
    EXPECT_EQ(board.Monitor()->Received()->timing.hActive, before->timing.hActive);
    EXPECT_EQ(board.Monitor()->Received()->timing.vActive, before->timing.vActive);
    EXPECT_EQ(board.Monitor()->Received()->startAddress, before->startAddress);
    EXPECT_EQ(PowerGet(board), POWER_D0);

    // A state past D4 changes nothing.
    EXPECT_EQ(PowerSet(board, 5), -1);
    EXPECT_TRUE(MonitorLit(board));
}

TEST(PowerEscapes, PowerManagementOffAndOnWithItsRecord) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const PowerManagementRecord off{12, 0, 4};
    EXPECT_EQ(board.Escape(SETPOWERMANAGEMENT, &off, sizeof off, nullptr, 0), 1);
    EXPECT_FALSE(MonitorLit(board));
    PowerManagementRecord answer{0xEE, 0xEE, 0xEE};
    EXPECT_EQ(board.Escape(GETPOWERMANAGEMENT, nullptr, 0, &answer, sizeof answer), 12);
    EXPECT_EQ(answer.Length, 12u);
    EXPECT_EQ(answer.DPMSVersion, 0u);
    EXPECT_EQ(answer.PowerState, 4u);

    const PowerManagementRecord on{12, 0, 1};
    EXPECT_EQ(board.Escape(SETPOWERMANAGEMENT, &on, sizeof on, nullptr, 0), 1);
    EXPECT_TRUE(MonitorLit(board));
    // The answer still holds 4 from the first read, so a 1 here must have been written by this
    // call.
    EXPECT_EQ(board.Escape(GETPOWERMANAGEMENT, nullptr, 0, &answer, sizeof answer), 12);
    EXPECT_EQ(answer.PowerState, 1u);
}

TEST(PowerEscapes, CapabilitiesNameD0AndD4Only) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    GuardedBuffer caps(POWER_CAPABILITIES_BYTES);
    EXPECT_EQ(board.Escape(IOCTL_POWER_CAPABILITIES, nullptr, 0, caps.Data(), POWER_CAPABILITIES_BYTES), 1);
    std::vector<BYTE> expected(POWER_CAPABILITIES_BYTES, 0);
    // One bit per device state: 0x11 is bit 0 for D0 and bit 4 for D4. This agrees with D2 ending
    // up as D4 above.
    expected[0] = 0x11;
    EXPECT_EQ(caps.Bytes(), expected);
}

TEST(PowerEscapes, QueryAcceptsD0ToD4AndChangesNothing) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    // Runs one past D4: 0 to 4 answer 1, and 5 answers -1. The picture is checked in each round
    // because a query that applied its state would go dark at D4.
    for (DWORD state = POWER_D0; state <= 5; ++state) {
        std::vector<DWORD> out = {state};
        EXPECT_EQ(board.Escape(IOCTL_POWER_QUERY, {}, &out), state <= POWER_D4 ? 1 : -1) << state;
        EXPECT_TRUE(MonitorLit(board)) << state;
    }
}

}  // namespace
}  // namespace escape_test
