// RK20 turns what its older engine draws: a scene drawn through the DDI in
// the desktop's own (unrotated) coordinates, partly by the engine and partly
// by the class library's emulation through the direct-access window the mode
// set's reset maps the primary with, must reach the monitor turned. The
// picture is held against the same scene emulated on an unrotated surface
// and turned by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/turned_surface.h"
#include "platform/gpe/gpe.h"
#include "platform/gpe/pixel.h"
#include "sim/scanout/scanout.h"

namespace {

using namespace blt_test;
using sim::scanout::Rgb;

BYTE Widen(DWORD v, unsigned bits) {
    const DWORD top = v << (8 - bits);
    return static_cast<BYTE>(top | top >> bits);
}

// The colour a 5-6-5 or x-8-8-8 pixel drives.
Rgb Colour(DWORD pixel, int bpp) {
    if (bpp == 16) return {Widen(pixel >> 11, 5), Widen((pixel >> 5) & 0x3F, 6), Widen(pixel & 0x1F, 5)};
    return {static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel)};
}

// Fills, a pattern fill, copies within the desktop in two directions, and a
// copy from system memory, which the engine takes as host data.
void DrawScene(GPE* device, GPESurf* desktop, GPESurf* brush, GPESurf* system, LONG w, LONG h) {
    auto run = [&](Blit b) { BltHarness::Run(device, b); };
    run({.dst = desktop, .dstRect = {0, 0, w, h}, .rop4 = 0xF0F0, .solidColor = 0x1111});
    run({.dst = desktop, .dstRect = {7, 9, w / 3, h / 4}, .rop4 = 0xF0F0, .solidColor = 0xF81F});
    run({.dst = desktop, .dstRect = {w / 2, 5, w - 3, h / 2}, .brush = brush, .rop4 = 0x5A5A, .brushOrigin = {3, 5}});
    run({.dst = desktop, .dstRect = {w / 2, h / 2, w / 2 + w / 3 - 7, h / 2 + h / 4 - 9}, .src = desktop,
         .srcRect = RECTL{7, 9, w / 3, h / 4}});
    // Overlapping, moved left and up: the copy runs forward.
    run({.dst = desktop, .dstRect = {w / 2 - 20, 0, w - 23, h / 2 - 5}, .src = desktop,
         .srcRect = RECTL{w / 2, 5, w - 3, h / 2}});
    // Overlapping, moved right and down: it runs backwards.
    run({.dst = desktop, .dstRect = {17, 19, w / 3 + 10, h / 4 + 10}, .src = desktop, .srcRect = RECTL{7, 9, w / 3, h / 4}});
    run({.dst = desktop, .dstRect = {40, h - 60, 140, h - 10}, .src = system, .srcRect = RECTL{0, 0, 100, 50}});
}

struct RotationCase {
    ModeRow mode;
    DWORD rotation;
    bool commandBuffer;
};

class Rk20Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rk20Rotation, MonitorShowsTheEmulatedSceneTurned) {
    const RotationCase& c = GetParam();
    BltBoard board({.chip = RK20, .mode = c.mode, .commandBuffer = c.commandBuffer, .rotation = c.rotation,
                    .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    GPESurf* desktop = board.Primary();
    const LONG W = desktop->ScreenWidth(), H = desktop->ScreenHeight();
    const int bpp = static_cast<int>(c.mode.bpp);
    GPESurf* brush = board.SystemSurface(8, 8, desktop->Format());
    for (int i = 0; i < 64; ++i)
        gpe_pixel::Write(brush->GetPtr(0, i / 8), i % 8, bpp, static_cast<DWORD>(i) * 0x0D4B3 + 0x00102030);
    GPESurf* system = board.SystemSurface(100, 50, desktop->Format());
    BltHarness::Scramble(system, 9);
    GPESurf* reference = board.SystemSurface(W, H, desktop->Format());
    GPE emulation;

    const size_t before = board.Engine()->Executed().size();
    DrawScene(&board.Device(), desktop, brush, system, W, H);
    DrawScene(&emulation, reference, brush, system, W, H);
    board.Engine()->Drain();
    EXPECT_EQ(board.Engine()->Executed().size(), before + 7)
        << "fills, the pattern fill, the copies and the host-data copy are the engine's";
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());

    const sim::scanout::PipePicture picture = board.Board().Find<sim::scanout::Scanout>()->Pipe(0);
    ASSERT_TRUE(picture.running);
    int wrong = 0;
    for (LONG y = 0; y < H && wrong < 5; ++y)
        for (LONG x = 0; x < W && wrong < 5; ++x) {
            const POINTL m = TurnedPoint(W, H, c.rotation, x, y);
            const DWORD line = static_cast<DWORD>(m.y) * (picture.doubleScan ? 2 : 1);
            const Rgb got = picture.At(static_cast<DWORD>(m.x), line);
            if (got == Colour(gpe_pixel::Read(reference->GetPtr(0, y), x, bpp), bpp)) continue;
            ++wrong;
            ADD_FAILURE() << "desktop (" << x << ", " << y << ") on monitor (" << m.x << ", " << m.y << ") is not the emulated pixel";
        }
}

std::vector<RotationCase> Cases() {
    std::vector<RotationCase> cases;
    for (const DWORD rotation : {1u, 2u, 3u})
        for (const bool commandBuffer : {false, true}) cases.push_back({Mode640x480x16, rotation, commandBuffer});
    cases.push_back({Mode640x480x32, 1, false});
    cases.push_back({Mode640x480x32, 3, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rotations, Rk20Rotation, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::to_string(info.param.mode.bpp) + "bpp_Degree" + std::to_string(info.param.rotation) +
           (info.param.commandBuffer ? "_CommandRun" : "_Direct");
});

}  // namespace
