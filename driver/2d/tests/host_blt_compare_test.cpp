// Host-data blits through the front end on the newer engine's RK60, RK70 and
// RK80 and the older engine's RK10, RK20 and RK50 at 8, 16 and 32 bpp, with
// the command buffer off and on (RK10 has none): every row must leave all of
// video memory as the class library's emulation leaves it, and must have
// been drawn by the engine where the chip's routine takes it. Under hardware
// rotation the monitor must show the emulated scene turned.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/2d/blt_routines.h"
#include "driver/2d/tests/engine_configs.h"
#include "driver/2d/tests/host_scene.h"
#include "driver/2d/tests/turned_surface.h"
#include "sim/scanout/scanout.h"

namespace {

using namespace blt_test;

bool Is(const EngineConfig& c, const ChipCase& chip) { return c.chip.id == chip.id; }

struct Row {
    std::string name;
    std::function<Blit(HostScene&)> blit;
    std::function<bool(const EngineConfig&)> engine;  // the engine draws it on this configuration
};

// The source-reading ROP3s the harness's copy table holds, less those without
// a source.
constexpr BYTE SOURCE_ROPS[] = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xDD, 0xEE};

std::string Hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

bool MonoOnEngine(const EngineConfig& c, LONG sl) {
    // The older engine expands onto every depth and from any bit.
    if (IsOlderEngine(c.chip)) return true;
    // An 8-bpp destination is always emulated; RK60's direct build takes
    // only sources that start a word.
    if (c.mode.bpp == 8) return false;
    return !(Is(c, RK60) && !c.commandBuffer && sl != 0);
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    auto always = [](const EngineConfig&) { return true; };
    // Widths whose rows end 1, 2 and 3 bytes into a word (RK80's 1-bpp runs
    // count bytes), and one of several words.
    for (const LONG sl : {0, 5, 31, 37})
        for (const LONG w : {3, 11, 19, 40})
            rows.push_back({"mono from " + std::to_string(sl) + ", " + std::to_string(w) + " wide",
                            [sl, w](HostScene& s) { return HostBlit(s.primary, 17 + w, 23 + sl, w, 9, s.mono, sl, 3, s.monoLookup); },
                            [sl](const EngineConfig& c) { return MonoOnEngine(c, sl); }});
    rows.push_back({"mono, 3 rows of 9 bytes", [](HostScene& s) { return HostBlit(s.primary, 300, 200, 72, 3, s.mono, 0, 0, s.monoLookup); },
                    [](const EngineConfig& c) { return MonoOnEngine(c, 0); }});
    for (const LONG w : {1, 2, 3, 5, 7, 64})
        for (const LONG sl : {0, 3}) {
            rows.push_back({"8 bpp from " + std::to_string(sl) + ", " + std::to_string(w) + " wide",
                            [w, sl](HostScene& s) { return HostBlit(s.primary, 40 + sl, 100 + w, w, 9, s.eight, sl, 2, s.lookup, 0x66); },
                            always});
            rows.push_back({"native from " + std::to_string(sl) + ", " + std::to_string(w) + " wide",
                            [w, sl](HostScene& s) { return HostBlit(s.primary, 240 + sl, 100 + w, w, 9, s.native, sl, 5, nullptr); },
                            always});
        }
    rows.push_back({"8 bpp copy of 4200 pixels", [](HostScene& s) { return HostBlit(s.primary, 101, 17, 70, 60, s.eight, 9, 11, s.lookup); },
                    always});
    rows.push_back({"native, a 20-byte row, off screen",
                    [](HostScene& s) {
                        const LONG w = 20 / s.offscreen->BytesPerPixel();
                        return HostBlit(s.offscreen, 3, 4, w, 6, s.native, 1, 1, nullptr);
                    },
                    always});
    rows.push_back({"native clipped to two rectangles",
                    [](HostScene& s) {
                        Blit b = HostBlit(s.primary, 50, 50, 120, 80, s.native, 7, 9, nullptr);
                        b.clip = {{0, 0, 90, 70}, {100, 100, 400, 300}};
                        return b;
                    },
                    always});
    for (const BYTE rop : SOURCE_ROPS) {
        rows.push_back({"mono ROP3 " + Hex(rop), [rop](HostScene& s) { return HostBlit(s.primary, 9, 300, 50, 7, s.mono, 0, 9, s.monoLookup, rop); },
                        [](const EngineConfig& c) { return MonoOnEngine(c, 0); }});
        rows.push_back({"8 bpp ROP3 " + Hex(rop), [rop](HostScene& s) { return HostBlit(s.primary, 90, 300, 33, 5, s.eight, 4, 9, s.lookup, rop); },
                        always});
        rows.push_back({"native ROP3 " + Hex(rop), [rop](HostScene& s) { return HostBlit(s.primary, 190, 300, 33, 5, s.native, 4, 9, nullptr, rop); },
                        always});
    }
    // Without a lookup the expansions have no colours: the emulation draws
    // them. An 8-bpp source without one onto 8 bpp is a copy of the same
    // format.
    rows.push_back({"mono without a lookup", [](HostScene& s) { return HostBlit(s.primary, 30, 30, 64, 20, s.mono, 5, 0, nullptr); },
                    [](const EngineConfig&) { return false; }});
    rows.push_back({"8 bpp without a lookup", [](HostScene& s) { return HostBlit(s.primary, 30, 130, 64, 70, s.eight, 5, 0, nullptr, 0x66); },
                    [](const EngineConfig& c) { return c.mode.bpp == 8; }});
    return rows;
}

class HostBltCompare : public ::testing::TestWithParam<EngineConfig> {};

TEST_P(HostBltCompare, EveryRowLeavesTheEmulatedPixels) {
    const EngineConfig& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const Comparison result = scene.harness.Compare({row.blit(scene)});
        EXPECT_TRUE(result.same) << result.difference;
        if (row.engine(c))
            EXPECT_GT(result.engineOperations, 0u) << "fell back to the emulation";
        else
            EXPECT_EQ(result.engineOperations, 0u) << "ran on the engine";
    }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, HostBltCompare, ::testing::ValuesIn(EngineConfigs()), EngineConfigName);

// In command-buffer mode the front end keeps a blit whose host data reach
// 6 MB on the emulated path; one just below goes to the engine.
class HostDataSizeGate : public ::testing::TestWithParam<ChipCase> {};

TEST_P(HostDataSizeGate, JustBelowGoesToTheEngineJustAboveIsEmulated) {
    HostScene scene({.chip = GetParam(), .mode = Mode1024x768x32, .commandBuffer = true, .videoMemory = 32u << 20});
    ASSERT_TRUE(scene.Ready());
    GPESurf* dst = scene.board.VideoSurface(1025, 1536, gpe32Bpp);
    GPESurf* src = scene.board.SystemSurface(1025, 1536, gpe8Bpp);
    ASSERT_TRUE(dst && src);
    BltHarness::Scramble(src, 3);
    // 1024 x 1536 pixels of 4 bytes: 0x600000 bytes, the most the gate lets through.
    const Comparison below = scene.harness.Compare({HostBlit(dst, 0, 0, 1024, 1536, src, 1, 0, scene.lookup)});
    EXPECT_TRUE(below.same) << below.difference;
    EXPECT_EQ(below.engineOperations, 1u);
    const Comparison above = scene.harness.Compare({HostBlit(dst, 0, 0, 1025, 1536, src, 0, 0, scene.lookup)});
    EXPECT_TRUE(above.same) << above.difference;
    EXPECT_EQ(above.engineOperations, 0u);
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, HostDataSizeGate, ::testing::ValuesIn(NewerEngineChips),
                         [](const auto& info) { return std::string(info.param.name); });

// Under hardware rotation the engine places the host data turned; the scene
// drawn on the primary must reach the monitor as the emulation draws it on
// an unrotated copy, turned by the test. On the newer engine a 1-bpp source
// is accelerated only when its rectangle ends with its row (8 x the stride).
struct RotatedCase {
    ChipCase chip;
    ModeRow mode;
    DWORD rotation;
    bool commandBuffer;
};
void PrintTo(const RotatedCase& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.bpp << " bpp rotation " << c.rotation << (c.commandBuffer ? " command run" : " direct");
}

void DrawHostScene(GPE* device, GPESurf* dst, HostScene& s, ULONG* monoLookup, ULONG* lookup, GPESurf* native) {
    const LONG W = dst->ScreenWidth(), H = dst->ScreenHeight();
    BltHarness::Run(device, HostBlit(dst, 0, 0, W, H, nullptr, 0, 0, nullptr, 0x00));
    BltHarness::Run(device, HostBlit(dst, 13, 21, 128, 40, s.mono, 0, 3, monoLookup));
    BltHarness::Run(device, HostBlit(dst, W / 2, 7, 95, 30, s.mono, 5, 1, monoLookup, 0x66));
    BltHarness::Run(device, HostBlit(dst, 30, H / 2, 150, 90, s.eight, 3, 4, lookup, 0x33));
    BltHarness::Run(device, HostBlit(dst, W / 2 + 5, H / 2 + 3, 91, 77, native, 2, 5, nullptr));
}

std::vector<RotatedCase> RotatedCases() {
    std::vector<RotatedCase> cases;
    for (const ChipCase& chip : NewerEngineChips)
        for (const DWORD rotation : {1u, 2u, 3u})
            for (const bool commandBuffer : {false, true}) cases.push_back({chip, Mode640x480x16, rotation, commandBuffer});
    cases.push_back({RK80, Mode640x480x32, 1, true});
    cases.push_back({RK70, Mode640x480x32, 3, false});
    // RK20 turns host data in its older engine.
    for (const DWORD rotation : {1u, 2u, 3u})
        for (const bool commandBuffer : {false, true}) cases.push_back({RK20, Mode640x480x16, rotation, commandBuffer});
    cases.push_back({RK20, Mode640x480x32, 1, false});
    cases.push_back({RK20, Mode640x480x32, 2, true});
    return cases;
}

class RotatedHostBlits : public ::testing::TestWithParam<RotatedCase> {};

TEST_P(RotatedHostBlits, MonitorShowsTheEmulatedSceneTurned) {
    const RotatedCase& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer, .rotation = c.rotation,
                     .videoMemory = 8u << 20});
    ASSERT_TRUE(scene.Ready());
    ASSERT_EQ(scene.board.Device().HardwareRotation, 1u);
    GPESurf* desktop = scene.primary;
    const LONG W = desktop->ScreenWidth(), H = desktop->ScreenHeight();
    const int bpp = static_cast<int>(c.mode.bpp);
    GPESurf* reference = scene.board.SystemSurface(W, H, desktop->Format());
    // The emulation's copy reads the sources the driver read.
    GPE emulation;
    const size_t before = scene.board.Engine()->Executed().size();
    DrawHostScene(&scene.board.Device(), desktop, scene, scene.monoLookup, scene.lookup, scene.native);
    DrawHostScene(&emulation, reference, scene, scene.monoLookup, scene.lookup, scene.native);
    scene.board.Engine()->Drain();
    // The clear, the first mono blit, the 8-bpp and the native blit; the
    // second mono blit, which does not end with its row, only on the older
    // engine.
    EXPECT_EQ(scene.board.Engine()->Executed().size(), before + (IsOlderEngine(c.chip) ? 5 : 4));

    const sim::scanout::PipePicture picture = scene.board.Board().Find<sim::scanout::Scanout>()->Pipe(0);
    ASSERT_TRUE(picture.running);
    int wrong = 0;
    for (LONG y = 0; y < H && wrong < 5; ++y)
        for (LONG x = 0; x < W && wrong < 5; ++x) {
            const POINTL m = TurnedPoint(W, H, c.rotation, x, y);
            const DWORD line = static_cast<DWORD>(m.y) * (picture.doubleScan ? 2 : 1);
            const sim::scanout::Rgb got = picture.At(static_cast<DWORD>(m.x), line);
            const DWORD want = gpe_pixel::Read(reference->GetPtr(0, y), x, bpp);
            const sim::scanout::Rgb wantRgb =
                bpp == 16 ? sim::scanout::Rgb{static_cast<BYTE>((want >> 11) << 3 | (want >> 13)),
                                              static_cast<BYTE>(((want >> 5) & 0x3F) << 2 | ((want >> 9) & 3)),
                                              static_cast<BYTE>((want & 0x1F) << 3 | ((want >> 2) & 7))}
                          : sim::scanout::Rgb{static_cast<BYTE>(want >> 16), static_cast<BYTE>(want >> 8),
                                              static_cast<BYTE>(want)};
            if (got == wantRgb) continue;
            ++wrong;
            ADD_FAILURE() << "desktop (" << x << ", " << y << ") on monitor (" << m.x << ", " << m.y
                          << ") is not the emulated pixel 0x" << std::hex << want;
        }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, RotatedHostBlits, ::testing::ValuesIn(RotatedCases()), [](const auto& info) {
    const RotatedCase& c = info.param;
    return std::string(c.chip.name) + "_" + std::to_string(c.mode.bpp) + "bpp_Degree" + std::to_string(c.rotation) +
           (c.commandBuffer ? "_CommandRun" : "_Direct");
});

}  // namespace
