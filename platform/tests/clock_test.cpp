// The virtual microsecond count of stalls and the board-time mode of the
// tick count.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ddk.h"
#include "platform/threads.h"

namespace {

using RealClock = std::chrono::steady_clock;

TEST(Stall, MovesTheVirtualCountAtOnceAndNotTheTickCount) {
    const uint64_t before = platform::VirtualMicroseconds();
    const DWORD ticks = GetTickCount();
    const auto started = RealClock::now();
    StallExecution(3'000'000);  // three seconds of virtual time
    for (int i = 0; i < 1000; ++i) StallExecution(1);
    EXPECT_EQ(platform::VirtualMicroseconds() - before, 3'001'000u);
    EXPECT_LT(RealClock::now() - started, std::chrono::seconds(1));
    EXPECT_LT(GetTickCount() - ticks, 1000u);
}

TEST(BoardTime, SleepAndBoardAdvancesMoveTheTickCountAndRealTimeDoesNot) {
    platform::SetBoardTimeMode(true);
    ASSERT_TRUE(platform::BoardTimeMode());
    const uint64_t start = platform::BoardTimeMicroseconds();
    const DWORD ticks = GetTickCount();
    EXPECT_EQ(ticks, start / 1000);

    const auto started = RealClock::now();
    Sleep(100);
    EXPECT_EQ(GetTickCount(), ticks + 100);
    Sleep(60'000);  // a minute of board time passes at once
    EXPECT_LT(RealClock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(platform::BoardTimeMicroseconds(), start + 60'100'000u);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform::BoardTimeMicroseconds(), start + 60'100'000u);

    // Microseconds add up to milliseconds.
    platform::AdvanceBoardTime(2500);
    platform::AdvanceBoardTime(500);
    EXPECT_EQ(platform::BoardTimeMicroseconds(), start + 60'103'000u);
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>((start + 60'103'000u) / 1000));
    // Stalls are not board time.
    StallExecution(5000);
    EXPECT_EQ(platform::BoardTimeMicroseconds(), start + 60'103'000u);
}

TEST(BoardTime, SwitchingKeepsTheTickCountContinuous) {
    const DWORD before = GetTickCount();
    platform::SetBoardTimeMode(true);
    const DWORD on = GetTickCount();
    EXPECT_GE(on, before);
    EXPECT_LT(on - before, 1000u);
    Sleep(250);
    platform::SetBoardTimeMode(false);
    const DWORD off = GetTickCount();
    EXPECT_GE(off, on + 250);
    EXPECT_LT(off - (on + 250), 1000u);
    // Off board time, board advances no longer move the tick count.
    platform::AdvanceBoardTime(10'000'000);
    EXPECT_LT(GetTickCount() - off, 1000u);
}

}  // namespace
