// The engine's busy status and the deferred timing that lets a test see
// whether the driver waits for the engine.
#include <gtest/gtest.h>

#include "sim/engine2d/tests/engine2d_board.h"

namespace {

using engine2d_test::EngineBoard;
using sim::engine2d::Timing;
using namespace r2d;

constexpr DWORD kSurface = 0x20000;
constexpr DWORD kPitch = 64;

// The colour goes in before the command because a queued fill keeps the register values of the
// moment its command is written.
void Fill(EngineBoard& chip, DWORD color) {
    chip.Write(R2dPatFgColor, color);
    chip.Program({.mode = mode::DEPTH_32, .dstBase = kSurface, .srcBase = 0, .dstPitch = kPitch, .srcPitch = 0,
                  .dx = 0, .dy = 0, .sx = 0, .sy = 0, .w = 2, .h = 2, .command = 0xF0002001});
}

TEST(EngineTiming, ImmediateOperationsLeaveTheEngineIdle) {
    EngineBoard chip;
    Fill(chip, 0x123);
    EXPECT_EQ(chip.Status(), 0u);
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 1, 1), 0x123u);
}

TEST(EngineTiming, DeferredOperationRunsOnTheReadAfterItsBusyReads) {
    EngineBoard chip;
    // Each status read counts down, so three reads show busy and the fourth runs the queue and
    // returns 0.
    chip.Engine().SetTiming(Timing::Deferred, 3);
    Fill(chip, 0x111);
    Fill(chip, 0x222);  // queued behind the first, each with its own registers
    // Registers written after the commands change nothing that is queued.
    chip.Write(R2dPatFgColor, 0xBAD);
    EXPECT_EQ(chip.Engine().Pending(), 2u);
    // Looking at a pixel does not advance the queue, so the memory still holds its initial 0.
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 0, 0), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chip.Status() & (status::BUSY | status::QUEUE_BUSY), 0x12u) << i;
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 0, 0), 0u) << "nothing runs while the status shows busy";
    EXPECT_EQ(chip.Status(), 0u);
    // The fills run in the order they were queued, so the second one's colour is left on top.
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 0, 0), 0x222u);
    ASSERT_EQ(chip.Engine().Executed().size(), 2u);
    EXPECT_EQ(chip.Engine().Executed()[0].At(R2dPatFgColor), 0x111u);
}

TEST(EngineTiming, DrainRunsTheQueueAtOnce) {
    EngineBoard chip;
    // With 100 busy reads to go, the zero status below can only come from Drain, not from the
    // countdown.
    chip.Engine().SetTiming(Timing::Deferred, 100);
    Fill(chip, 0x333);
    chip.Engine().Drain();
    EXPECT_EQ(chip.Engine().Pending(), 0u);
    EXPECT_EQ(chip.Status(), 0u);
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 1, 0), 0x333u);
}

TEST(EngineTiming, DiscardDropsOperationsAndRunsWhatWasQueuedFirst) {
    EngineBoard chip;
    chip.Engine().SetTiming(Timing::Deferred, 100);
    Fill(chip, 0x444);
    chip.Engine().SetTiming(Timing::Discard);  // the queued fill still lands
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 0, 0), 0x444u);
    Fill(chip, 0x555);
    EXPECT_EQ(chip.Status(), 0u);
    EXPECT_EQ(chip.Engine().Pending(), 0u);
    EXPECT_EQ(chip.Pixel(kSurface, kPitch, 4, 1, 1), 0x444u) << "a discarded fill drew";
    // A discarded operation is not recorded as executed either, so the count stays at the first
    // fill.
    EXPECT_EQ(chip.Engine().Executed().size(), 1u);
}

}  // namespace
