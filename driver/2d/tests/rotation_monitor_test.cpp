// What the monitor shows of a rotated desktop: a scene drawn through the DDI
// in the desktop's own (unrotated) coordinates must reach the scan-out
// turned, whether the hardware keeps the primary turned (RK20, RK60-RK80) or
// the driver copies the drawn shadow into the rotated frame buffer after each
// draw (RK40, and RK10 and RK50 at 8 bpp). Each picture is held against the
// desktop as the CPU sees it, turned by the test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/line_harness.h"
#include "driver/2d/tests/turned_monitor.h"
#include "driver/2d/tests/turned_surface.h"
#include "platform/gpe/pixel.h"
#include "sim/scanout/scanout.h"

namespace {

using namespace blt_test;
using sim::scanout::Rgb;

Rgb Colour(BltBoard& board, DWORD pixel, DWORD bpp) { return MonitorColour(board, pixel, bpp); }

// Every pixel of the desktop against its turned place on the monitor.
void ExpectMonitorShowsDesktopTurned(BltBoard& board, DWORD rotation) {
    const sim::scanout::PipePicture picture = board.Board().Find<sim::scanout::Scanout>()->Pipe(0);
    ASSERT_TRUE(picture.running);
    GPESurf* desktop = board.Primary();
    const LONG W = desktop->ScreenWidth(), H = desktop->ScreenHeight();
    const DWORD bpp = static_cast<DWORD>(desktop->Bpp());
    int wrong = 0;
    for (LONG y = 0; y < H && wrong < 5; ++y)
        for (LONG x = 0; x < W && wrong < 5; ++x) {
            const POINTL m = TurnedPoint(W, H, rotation, x, y);
            const DWORD line = static_cast<DWORD>(m.y) * (picture.doubleScan ? 2 : 1);
            const Rgb got = picture.At(static_cast<DWORD>(m.x), line);
            const Rgb want = Colour(board, gpe_pixel::Read(desktop->GetPtr(0, y), x, static_cast<int>(bpp)), bpp);
            if (got == want) continue;
            ++wrong;
            ADD_FAILURE() << "desktop (" << x << ", " << y << ") on monitor (" << m.x << ", " << m.y << "): shows "
                          << int(got.red) << "," << int(got.green) << "," << int(got.blue) << ", drawn "
                          << int(want.red) << "," << int(want.green) << "," << int(want.blue);
        }
}

// Lines from the centre in every octant, one cut by a clip, one across the
// whole desktop and one drawn with XOR (emulated).
void DrawLines(BltBoard& board, COLOR color) {
    GPESurf* p = board.Primary();
    const LONG w = p->ScreenWidth(), h = p->ScreenHeight();
    const POINTL c{w / 2, h / 2};
    const POINTL ends[] = {{c.x + 60, c.y + 20}, {c.x + 20, c.y + 60}, {c.x - 20, c.y + 60}, {c.x - 60, c.y + 20},
                           {c.x - 60, c.y - 20}, {c.x - 20, c.y - 60}, {c.x + 20, c.y - 60}, {c.x + 60, c.y - 20}};
    for (const POINTL& e : ends) EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = c, .to = e, .color = color}));
    EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = {3, 5}, .to = {w - 10, h / 3}, .color = color,
                                                    .clip = {{w / 4, 0, w / 2, h}}}));
    EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = {0, h - 1}, .to = {w - 1, 0}, .color = color}));
    EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = p, .from = {w / 5, 2}, .to = {w / 4, h - 2}, .color = color,
                                                    .mix = R2_XORPEN | R2_XORPEN << 8}));
}

void DrawFillsAndCopies(BltBoard& board, COLOR background, COLOR color) {
    GPESurf* p = board.Primary();
    const LONG w = p->ScreenWidth(), h = p->ScreenHeight();
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {0, 0, w, h}, .rop4 = 0xF0F0, .solidColor = background});
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {7, 9, w / 3, h / 4}, .rop4 = 0xF0F0, .solidColor = color});
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {w / 2, h / 2, w / 2 + w / 3 - 7, h / 2 + h / 4 - 9},
                                          .src = p, .srcRect = RECTL{7, 9, w / 3, h / 4}});
}

struct MonitorCase {
    ChipCase chip;
    ModeRow mode;
    DWORD rotation;
    bool fillsAndCopies;  // they reach the monitor
};
void PrintTo(const MonitorCase& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.width << "x" << c.mode.height << "x" << c.mode.bpp << " rotation " << c.rotation;
}
std::string Name(const MonitorCase& c) {
    return std::string(c.chip.name) + "_" + std::to_string(c.mode.width) + "x" + std::to_string(c.mode.height) + "x" +
           std::to_string(c.mode.bpp) + "_Degree" + std::to_string(c.rotation);
}

class HardwareRotatedMonitor : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(HardwareRotatedMonitor, ShowsTheSceneTurned) {
    const MonitorCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .rotation = c.rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    const size_t before = board.Engine()->Executed().size();
    DrawFillsAndCopies(board, 0x1111, 0xF81F);
    DrawLines(board, 0x07E0);
    board.Engine()->Drain();
    EXPECT_GE(board.Engine()->Executed().size(), before + 12) << "fills, the copy and the copy-pen lines are the engine's";
    ExpectMonitorShowsDesktopTurned(board, c.rotation);
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, HardwareRotatedMonitor,
                         ::testing::Values(MonitorCase{RK60, Mode640x480x16, 1, true}, MonitorCase{RK70, Mode640x480x16, 2, true},
                                           MonitorCase{RK80, Mode640x480x16, 3, true}, MonitorCase{RK80, Mode640x480x32, 1, true},
                                           MonitorCase{RK70, Mode800x600x16, 3, true}, MonitorCase{RK60, Mode640x480x32, 2, true},
                                           MonitorCase{RK20, Mode640x480x16, 1, true}, MonitorCase{RK20, Mode640x480x32, 2, true},
                                           MonitorCase{RK20, Mode800x600x16, 3, true}),
                         [](const auto& info) { return Name(info.param); });

// Pattern fills of a brush of 64 distinct pixels under every ROP path the
// engine takes, with origins inside, left of, right of and below the
// rectangles; drawn on the turned primary and, by the class library, on an
// unrotated copy that the test turns onto the monitor.
void DrawPatternScene(GPE* device, GPESurf* dst, GPESurf* brush, LONG w, LONG h, DWORD bpp) {
    const POINTL origin0{0, 0};
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {0, 0, w, h}, .brush = brush, .rop4 = 0xF0F0, .brushOrigin = origin0});
    // An 8-bpp pattern with an origin column other than 0 is emulated; keep
    // the scene on the engine there.
    const LONG bx = bpp == 8 ? 0 : 1;
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {13, 21, w / 2 + 3, h / 2 + 5}, .brush = brush, .rop4 = 0x5A5A,
                                 .brushOrigin = {3 * bx, 5}});
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {10, h / 2 + 11, w / 3, h - 7}, .brush = brush, .rop4 = 0xA5A5,
                                 .brushOrigin = {100 * bx, h - 2}});
    BltHarness::Run(device, Blit{.dst = dst, .dstRect = {w / 2 + 1, 7, w - 9, h / 3 + 2}, .brush = brush, .rop4 = 0x0F0F,
                                 .brushOrigin = {w * bx, 2}});
}

struct PatternCase {
    ChipCase chip;
    ModeRow mode;
    DWORD rotation;
    bool commandBuffer;
};

class RotatedPatternFill : public ::testing::TestWithParam<PatternCase> {};

TEST_P(RotatedPatternFill, MonitorShowsTheEmulatedSceneTurned) {
    const PatternCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer, .rotation = c.rotation,
                    .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    GPESurf* desktop = board.Primary();
    const LONG W = desktop->ScreenWidth(), H = desktop->ScreenHeight();
    const EGPEFormat format = desktop->Format();
    const int bpp = static_cast<int>(c.mode.bpp);
    GPESurf* brush = board.SystemSurface(8, 8, format);
    for (int i = 0; i < 64; ++i)
        gpe_pixel::Write(brush->GetPtr(0, i / 8), i % 8, bpp,
                         bpp == 8 ? static_cast<DWORD>(i * 3 + 40) : static_cast<DWORD>(i) * 0x0D4B3 + 0x00102030);
    GPESurf* reference = board.SystemSurface(W, H, format);
    GPE emulation;
    const size_t before = board.Engine()->Executed().size();
    DrawPatternScene(&board.Device(), desktop, brush, W, H, c.mode.bpp);
    DrawPatternScene(&emulation, reference, brush, W, H, c.mode.bpp);
    board.Engine()->Drain();
    EXPECT_EQ(board.Engine()->Executed().size(), before + 4) << "every fill is the engine's";

    const sim::scanout::PipePicture picture = board.Board().Find<sim::scanout::Scanout>()->Pipe(0);
    ASSERT_TRUE(picture.running);
    int wrong = 0;
    for (LONG y = 0; y < H && wrong < 5; ++y)
        for (LONG x = 0; x < W && wrong < 5; ++x) {
            const POINTL m = TurnedPoint(W, H, c.rotation, x, y);
            const DWORD line = static_cast<DWORD>(m.y) * (picture.doubleScan ? 2 : 1);
            const Rgb got = picture.At(static_cast<DWORD>(m.x), line);
            const Rgb want = Colour(board, gpe_pixel::Read(reference->GetPtr(0, y), x, bpp), c.mode.bpp);
            if (got == want) continue;
            ++wrong;
            ADD_FAILURE() << "desktop (" << x << ", " << y << ") on monitor (" << m.x << ", " << m.y << ") is not the emulated pixel";
        }
    EXPECT_TRUE(board.Engine()->Faults().Faults().empty());
}

std::vector<PatternCase> PatternCases() {
    std::vector<PatternCase> cases;
    for (const ChipCase& chip : {RK60, RK70, RK80})
        for (const ModeRow& mode : {Mode640x480x8, Mode640x480x16, Mode640x480x32})
            for (const DWORD rotation : {1u, 2u, 3u})
                for (const bool commandBuffer : {false, true}) cases.push_back({chip, mode, rotation, commandBuffer});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, RotatedPatternFill, ::testing::ValuesIn(PatternCases()), [](const auto& info) {
    const PatternCase& c = info.param;
    return std::string(c.chip.name) + "_" + std::to_string(c.mode.bpp) + "bpp_Degree" + std::to_string(c.rotation) +
           (c.commandBuffer ? "_CommandRun" : "_Direct");
});

// At 180 degrees the engine's octants turn by four: octant 1 (y-major, right
// and down) is drawn as octant 5 (y-major, left and up).
TEST(HardwareRotatedLine, OctantTurnsWithTheScreen) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x16, .rotation = 2, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    EXPECT_TRUE(LineHarness::Draw(&board.Device(), {.dst = board.Primary(), .from = {100, 100}, .to = {110, 140}, .color = 1}));
    const DWORD command = board.Engine()->Executed().back().At(r2d::R2dCommand);
    EXPECT_EQ(command & 0x20C000u, 0x20C000u);
}

constexpr ModeRow Mode480x234x8{69, 480, 234, 8}, Mode480x234x32{71, 480, 234, 32}, Mode1366x768x8{97, 1366, 768, 8};

class SoftwareRotatedMonitor : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(SoftwareRotatedMonitor, ShowsTheSceneTurnedAfterEachDraw) {
    const MonitorCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .rotation = c.rotation, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 0u);
    ASSERT_NE(board.Device().RotationSurface, nullptr);
    const COLOR mask = gpe_pixel::AllOnes(static_cast<int>(c.mode.bpp));
    if (c.fillsAndCopies) DrawFillsAndCopies(board, 0x23, 0xC5);
    DrawLines(board, 0x00F0A050 & mask);
    ExpectMonitorShowsDesktopTurned(board, c.rotation);
}

std::vector<MonitorCase> SoftwareCases() {
    std::vector<MonitorCase> cases;
    for (const DWORD rotation : {1u, 2u, 3u}) {
        for (const ModeRow& mode : {Mode640x480x8, Mode480x234x8}) cases.push_back({RK40, mode, rotation, true});
        // The older engine draws its lines a second time, turned, into the
        // frame buffer.
        cases.push_back({RK50, Mode640x480x8, rotation, true});
        cases.push_back({RK10, Mode640x480x8, rotation, true});
        cases.push_back({RK50, Mode480x234x8, rotation, true});
        // A width that is no multiple of 8: the shadow's rows at 90 and 270
        // degrees are not padded to it.
        cases.push_back({RK40, Mode1366x768x8, rotation, true});
        // Fills and copies at 16 and 32 bpp reach the rotated frame buffer
        // only through a refresh thread, which RK40 has not: lines alone.
        for (const ModeRow& mode : {Mode640x480x16, Mode480x234x16, Mode640x480x32, Mode480x234x32})
            cases.push_back({RK40, mode, rotation, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, SoftwareRotatedMonitor, ::testing::ValuesIn(SoftwareCases()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
