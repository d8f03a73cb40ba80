// Under hardware rotation the mask fill and the 8-bpp source under a brush
// run on the engine turned, and a 1-bpp source under a brush is emulated:
// a scene of them drawn on the turned primary must reach the monitor as the
// class library draws it on an unrotated copy, turned by the test, on every
// chip and build at 8, 16 and 32 bpp. Both builds of a chip are held to the
// same picture, so a chip draws the same whichever build it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/2d/tests/host_scene.h"
#include "driver/2d/tests/turned_monitor.h"
#include "platform/gpe/pixel.h"

namespace {

using namespace blt_test;

struct RotatedCase {
    ChipCase chip;
    ModeRow mode;
    DWORD rotation;
    bool commandBuffer;
};
void PrintTo(const RotatedCase& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.bpp << " bpp rotation " << c.rotation << (c.commandBuffer ? " command run" : " direct");
}

// The scene: a cleared screen, two mask fills (one from mask pixel 13), the
// 8-bpp source under the brush at three origins and under a solid brush,
// and a 1-bpp source under the brush. `solid` is the solid brush's colour.
void DrawScene(GPE* device, GPESurf* dst, HostScene& s, GPESurf* brush, COLOR solid) {
    const LONG W = dst->ScreenWidth(), H = dst->ScreenHeight();
    const int bpp = dst->Bpp();
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {0, 0, W, H}, .rop4 = 0x0000});
    const COLOR ink = 0x00E01C38 & gpe_pixel::AllOnes(bpp);
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {11, 17, 11 + 100, 17 + 40}, .mask = s.mono,
                                 .maskRect = RECTL{0, 2, 100, 42}, .rop4 = 0xAAF0, .solidColor = ink});
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {W / 2, 9, W / 2 + 87, 9 + 51}, .mask = s.mono,
                                 .maskRect = RECTL{13, 5, 100, 56}, .rop4 = 0xAAF0, .solidColor = ink ^ 0x5555});
    struct Brushed {
        RECTL rect;
        POINTL origin;
        BYTE rop;
    };
    for (const Brushed& b : {Brushed{{20, H / 2, 20 + 120, H / 2 + 70}, {0, 0}, 0xB8},
                             Brushed{{W / 2 + 3, H / 2 + 5, W / 2 + 3 + 97, H / 2 + 5 + 61}, {3, 5}, 0xE2},
                             Brushed{{150, 70, 150 + 41, 70 + 33}, {100, H - 2}, 0x96}})
        BltHarness::Run(device, Blit{.dst = dst, .dstRect = b.rect, .src = s.eight,
                                     .srcRect = RECTL{5, 7, 5 + b.rect.right - b.rect.left, 7 + b.rect.bottom - b.rect.top},
                                     .brush = brush, .rop4 = Rop4(b.rop), .brushOrigin = b.origin, .lookup = s.lookup});
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {W - 80, H - 60, W - 10, H - 10}, .src = s.eight,
                                 .srcRect = RECTL{0, 0, 70, 50}, .rop4 = Rop4(0xB8), .solidColor = solid, .lookup = s.lookup});
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {60, H - 50, 60 + 64, H - 50 + 40}, .src = s.mono,
                                 .srcRect = RECTL{0, 0, 64, 40}, .brush = brush, .rop4 = Rop4(0xC0),
                                 .brushOrigin = {2, 1}, .lookup = s.monoLookup});
}

class RotatedPatternSource : public ::testing::TestWithParam<RotatedCase> {};

TEST_P(RotatedPatternSource, MonitorShowsTheEmulatedSceneTurned) {
    const RotatedCase& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer, .rotation = c.rotation,
                     .videoMemory = 8u << 20});
    ASSERT_TRUE(scene.Ready());
    ASSERT_EQ(scene.board.Device().HardwareRotation, 1u);
    GPESurf* desktop = scene.primary;
    const int bpp = static_cast<int>(c.mode.bpp);
    GPESurf* brush = scene.board.SystemSurface(8, 8, desktop->Format());
    for (int i = 0; i < 64; ++i)
        gpe_pixel::Write(brush->GetPtr(0, i / 8), i % 8, bpp,
                         bpp == 8 ? static_cast<DWORD>(i * 3 + 40) : static_cast<DWORD>(i) * 0x0D4B3 + 0x00102030);
    const COLOR solid = 0x00123456 & gpe_pixel::AllOnes(bpp);
    // An 8-bpp destination takes the solid brush through the lookup on the
    // newer engine; the older one draws the colour as it is given.
    const COLOR painted = bpp == 8 && !IsOlderEngine(c.chip) ? scene.lookup[solid] : solid;
    GPESurf* reference = scene.board.SystemSurface(desktop->ScreenWidth(), desktop->ScreenHeight(), desktop->Format());
    GPE emulation;
    const size_t before = scene.board.Engine()->Executed().size();
    DrawScene(&scene.board.Device(), desktop, scene, brush, solid);
    DrawScene(&emulation, reference, scene, brush, painted);
    scene.board.Engine()->Drain();
    // The clear, both mask fills and the four 8-bpp blits; the 1-bpp source
    // under a brush is emulated.
    EXPECT_EQ(scene.board.Engine()->Executed().size(), before + 7);
    ExpectMonitorShowsTurned(scene.board, reference, c.rotation);
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

std::vector<RotatedCase> Cases() {
    std::vector<RotatedCase> cases;
    for (const ChipCase& chip : {RK60, RK70, RK80, RK20})
        for (const ModeRow& mode : {Mode640x480x8, Mode640x480x16, Mode640x480x32})
            for (const DWORD rotation : {1u, 2u, 3u})
                for (const bool commandBuffer : {false, true}) cases.push_back({chip, mode, rotation, commandBuffer});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, RotatedPatternSource, ::testing::ValuesIn(Cases()), [](const auto& info) {
    const RotatedCase& c = info.param;
    return std::string(c.chip.name) + "_" + std::to_string(c.mode.bpp) + "bpp_Degree" + std::to_string(c.rotation) +
           (c.commandBuffer ? "_CommandRun" : "_Direct");
});

}  // namespace
