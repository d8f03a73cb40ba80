// The engine's timing as the driver must respect it, with the simulated
// engine holding each operation until its status has been read busy a number
// of times: the solid fill returns with the engine idle, a copy may still be
// running when it returns, and whatever comes next waits for it.
#include <gtest/gtest.h>

#include "driver/2d/tests/blt_scene.h"

namespace {

using namespace blt_test;
using sim::engine2d::Timing;

class EngineTiming : public ::testing::TestWithParam<bool> {
protected:
    Scene scene{{.chip = RK70, .mode = Mode800x600x16, .commandBuffer = GetParam()}};
};

TEST_P(EngineTiming, SolidFillReturnsWithTheEngineIdle) {
    ASSERT_TRUE(scene.Ready());
    sim::engine2d::EngineOps& engine = *scene.board.Engine();
    engine.SetTiming(Timing::Deferred, 50);
    BltHarness::Run(&scene.board.Device(),
                    Blit{.dst = scene.primary, .dstRect = {0, 0, 4, 4}, .rop4 = 0xF0F0, .solidColor = 0xBEEF});
    EXPECT_EQ(engine.Pending(), 0u);
    EXPECT_EQ(gpe_pixel::Read(scene.primary->GetPtr(0, 3), 3, 16), 0xBEEFu) << "the CPU may read it at once";
}

TEST_P(EngineTiming, WhatFollowsAHeldCopyWaitsForIt) {
    ASSERT_TRUE(scene.Ready());
    sim::engine2d::EngineOps& engine = *scene.board.Engine();
    engine.SetTiming(Timing::Deferred, 50);
    const Blit copy{.dst = scene.primary, .dstRect = {40, 40, 240, 190}, .src = scene.offscreen,
                    .srcRect = RECTL{0, 0, 200, 150}};
    BltHarness::Run(&scene.board.Device(), copy);
    EXPECT_EQ(engine.Pending(), 1u) << "the copy returns without waiting";
    engine.Drain();

    // An emulated (16 x 16) brush fill over the copy's destination, then an engine copy
    // of what both drew: each must find the one before it finished.
    const Blit brush{.dst = scene.primary, .dstRect = {100, 100, 300, 260}, .brush = scene.bigBrush, .rop4 = 0xF0F0};
    const Blit back{.dst = scene.offscreen, .dstRect = {0, 0, 200, 150}, .src = scene.primary,
                    .srcRect = RECTL{90, 90, 290, 240}};
    const Blit fill{.dst = scene.primary, .dstRect = {0, 0, 120, 120}, .rop4 = 0x5A5A, .solidColor = 0x1234};
    const Comparison result = scene.harness.Compare({copy, brush, back, copy, fill, brush});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 4u);
}

INSTANTIATE_TEST_SUITE_P(Builds, EngineTiming, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommandRun" : "Direct"; });

}  // namespace
