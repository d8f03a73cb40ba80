// Host data under a brush on RK60, RK70, RK80 and the older RK10, RK20, RK50
// at 8, 16 and 32 bpp with the command buffer off and on (RK10 has none): a 1-bpp source through two colours or an 8-bpp
// source through a lookup, combined with a pattern brush of 64 distinct
// pixels or a solid brush by ROP3s that use both pattern and source. Every
// row must leave all of video memory as the class library's emulation leaves
// it, drawn by the engine wherever the chip's build takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/engine_configs.h"
#include "driver/2d/tests/host_scene.h"
#include "platform/gpe/pixel.h"

namespace {

using namespace blt_test;
using namespace r2d;

// 64 pixels of which no two are equal, so that any misplaced one shows.
void DistinctBrush(GPESurf* brush, DWORD salt) {
    const int bpp = brush->Bpp();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const auto i = static_cast<DWORD>(y * 8 + x);
            const DWORD v = bpp == 8 ? (i * 37 + salt) & 0xFF : bpp == 16 ? (i * 0x0421 + salt) & 0xFFFF : i * 0x01030507 + salt;
            gpe_pixel::Write(brush->GetPtr(0, y), x, bpp, v);
        }
}

struct BrushScene : HostScene {
    explicit BrushScene(const BoardOptions& options) : HostScene(options) {
        if (!board.Ready()) return;
        brush = board.SystemSurface(8, 8, FormatOf(options.mode.bpp));
        DistinctBrush(brush, 7);
        solid = 0x00A5C3E1 & gpe_pixel::AllOnes(static_cast<int>(options.mode.bpp));
    }
    GPESurf* brush = nullptr;
    COLOR solid = 0;
};

// `w` x `h` at (x, y) of `dst` from (sl, st) of `src` under the scene's
// pattern brush at `origin`, or its solid colour when `origin` is null.
Blit UnderBrush(BrushScene& s, GPESurf* dst, RECTL r, GPESurf* src, LONG sl, LONG st, BYTE rop3, const POINTL* origin) {
    Blit b{.dst = dst, .dstRect = r, .src = src, .srcRect = RECTL{sl, st, sl + r.right - r.left, st + r.bottom - r.top},
           .rop4 = Rop4(rop3), .lookup = src->Bpp() == 1 ? s.monoLookup : s.lookup};
    if (origin) {
        b.brush = s.brush;
        b.brushOrigin = *origin;
    } else {
        b.solidColor = s.solid;
    }
    return b;
}

bool Is(const EngineConfig& c, const ChipCase& chip) { return c.chip.id == chip.id; }

// RK60's direct build takes only sources that start a word but any depth,
// its command-run build both; RK70's and RK80's builds no 8-bpp destination.
// The older engine takes them all.
bool MonoOnEngine(const EngineConfig& c, LONG sl) {
    if (IsOlderEngine(c.chip)) return true;
    if (Is(c, RK60)) return c.commandBuffer || sl == 0;
    return c.mode.bpp != 8;
}

struct Row {
    std::string name;
    std::function<Blit(BrushScene&)> blit;
    std::function<bool(const EngineConfig&)> engine;
};

// ROP3s that use both the pattern and the source.
constexpr BYTE PATTERN_SOURCE_ROPS[] = {0xC0, 0xFB, 0xB8, 0xE2, 0x96};

std::string Hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    struct Origin {
        const char* name;
        RECTL rect;
        POINTL origin;
    };
    const Origin origins[] = {
        {"origin (3, 0) at l = 0", {0, 40, 50, 52}, {3, 0}},
        {"origin (2, 1) at l = 10, t = 4", {10, 4, 70, 30}, {2, 1}},
        {"origin inside", {13, 21, 120, 60}, {37, 45}},
        {"origin right of the rectangle", {10, 100, 70, 130}, {300, 13}},
        {"origin below the rectangle", {22, 140, 81, 171}, {0, 301}},
        {"origin above and left of the screen", {40, 200, 99, 217}, {-5, -3}},
    };
    for (const Origin& o : origins) {
        rows.push_back({std::string("mono, ") + o.name,
                        [o](BrushScene& s) { return UnderBrush(s, s.primary, o.rect, s.mono, 0, 3, 0xB8, &o.origin); },
                        [](const EngineConfig& c) { return MonoOnEngine(c, 0); }});
        rows.push_back({std::string("8 bpp, ") + o.name,
                        [o](BrushScene& s) { return UnderBrush(s, s.primary, o.rect, s.eight, 3, 2, 0xE2, &o.origin); },
                        [](const EngineConfig&) { return true; }});
    }
    const POINTL origin{4, 6};
    for (const BYTE rop : PATTERN_SOURCE_ROPS) {
        rows.push_back({"mono ROP3 " + Hex(rop),
                        [rop, origin](BrushScene& s) { return UnderBrush(s, s.primary, {9, 300, 59, 307}, s.mono, 0, 9, rop, &origin); },
                        [](const EngineConfig& c) { return MonoOnEngine(c, 0); }});
        rows.push_back({"mono solid brush ROP3 " + Hex(rop),
                        [rop](BrushScene& s) { return UnderBrush(s, s.primary, {9, 320, 59, 327}, s.mono, 0, 9, rop, nullptr); },
                        [](const EngineConfig& c) { return MonoOnEngine(c, 0); }});
        rows.push_back({"8 bpp ROP3 " + Hex(rop),
                        [rop, origin](BrushScene& s) { return UnderBrush(s, s.primary, {90, 300, 123, 305}, s.eight, 4, 9, rop, &origin); },
                        [](const EngineConfig&) { return true; }});
    }
    // 1-bpp sources that start inside and past their first word, and widths
    // whose rows end inside a word.
    for (const LONG sl : {5, 37})
        for (const LONG w : {11, 40})
            rows.push_back({"mono from " + std::to_string(sl) + ", " + std::to_string(w) + " wide",
                            [sl, w, origin](BrushScene& s) {
                                return UnderBrush(s, s.primary, {17 + w, 23 + sl, 17 + 2 * w, 32 + sl}, s.mono, sl, 3, 0x96, &origin);
                            },
                            [sl](const EngineConfig& c) { return MonoOnEngine(c, sl); }});
    for (const LONG w : {1, 2, 3, 7, 64})
        rows.push_back({"8 bpp " + std::to_string(w) + " wide",
                        [w, origin](BrushScene& s) { return UnderBrush(s, s.primary, {200, 100 + w, 200 + w, 109 + w}, s.eight, 1, 2, 0xB8, &origin); },
                        // The newer engine leaves one pixel wide to the emulation.
                        [w](const EngineConfig& c) { return w > 1 || IsOlderEngine(c.chip); }});
    rows.push_back({"8 bpp solid brush, 16 wide, ROP3 0xB8",
                    [](BrushScene& s) { return UnderBrush(s, s.primary, {300, 10, 316, 30}, s.eight, 2, 3, 0xB8, nullptr); },
                    [](const EngineConfig&) { return true; }});
    rows.push_back({"mono off screen",
                    [origin](BrushScene& s) { return UnderBrush(s, s.offscreen, {3, 4, 123, 60}, s.mono, 0, 1, 0xE2, &origin); },
                    [](const EngineConfig& c) { return MonoOnEngine(c, 0); }});
    rows.push_back({"8 bpp off screen",
                    [origin](BrushScene& s) { return UnderBrush(s, s.offscreen, {5, 7, 150, 90}, s.eight, 0, 1, 0xFB, &origin); },
                    [](const EngineConfig&) { return true; }});
    rows.push_back({"8 bpp clipped to two rectangles",
                    [origin](BrushScene& s) {
                        Blit b = UnderBrush(s, s.primary, {50, 50, 170, 130}, s.eight, 7, 9, 0x96, &origin);
                        b.clip = {{0, 0, 90, 70}, {100, 100, 400, 300}};
                        return b;
                    },
                    [](const EngineConfig&) { return true; }});
    return rows;
}

// The emulation's record of a blit: on the newer engine an 8-bpp destination
// takes the solid brush of an 8-bpp source through the blit's lookup; the
// older engine takes it as it is given.
Blit Reference(const EngineConfig& c, Blit b) {
    if (!IsOlderEngine(c.chip) && c.mode.bpp == 8 && b.src && b.src->Bpp() == 8 && b.solidColor != kNoSolidColor) b.solidColor = b.lookup[b.solidColor];
    return b;
}

class PatternSourceCompare : public ::testing::TestWithParam<EngineConfig> {};

TEST_P(PatternSourceCompare, EveryRowLeavesTheEmulatedPixels) {
    const EngineConfig& c = GetParam();
    BrushScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const Blit b = row.blit(scene);
        const Comparison result = scene.harness.Compare({b}, {Reference(c, b)});
        EXPECT_TRUE(result.same) << result.difference;
        if (row.engine(c))
            EXPECT_GT(result.engineOperations, 0u) << "fell back to the emulation";
        else
            EXPECT_EQ(result.engineOperations, 0u) << "ran on the engine";
    }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, PatternSourceCompare, ::testing::ValuesIn(EngineConfigs()), EngineConfigName);

// The registers the brush leaves in the engine, as the board saw them.
struct BrushRegisters {
    DWORD patternAddr;
    DWORD command;
    DWORD firstPatternWord;
    std::vector<DWORD> colours;  // the colour registers in the order written
};

BrushRegisters LastBrush(BltBoard& board) {
    BrushRegisters out{0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, {}};
    for (const sim::RegisterWrite& w : EngineRegisterWrites(board.Board())) {
        if (w.offset == R2dPatternAddr) out.patternAddr = w.value;
        if (w.offset == R2dCommand) out.command = w.value;
        if (w.offset == R2dColorPattern) out.firstPatternWord = w.value;
        if (w.offset == R2dPatFgColor || w.offset == R2dBgColor || w.offset == R2dFgColor) out.colours.push_back(w.value);
    }
    return out;
}

class PatternSourceRegisters : public ::testing::TestWithParam<bool> {};

// Origin (3, 0) at l = 0 starts the pattern at column 5, for both routines.
TEST_P(PatternSourceRegisters, OriginThreeAtLeftZeroGivesOffsetFive) {
    BrushScene scene({.chip = RK70, .mode = Mode800x600x16, .commandBuffer = GetParam()});
    ASSERT_TRUE(scene.Ready());
    const POINTL origin{3, 0};
    for (GPESurf* src : {scene.mono, scene.eight}) {
        scene.board.Board().Mmio().Log().Clear();
        BltHarness::Run(&scene.board.Device(), UnderBrush(scene, scene.primary, {0, 8, 40, 16}, src, 0, 0, 0xB8, &origin));
        const BrushRegisters r = LastBrush(scene.board);
        EXPECT_EQ(pattern::X_OFFSET.Get(r.patternAddr), 5u) << src->Bpp();
        EXPECT_EQ(pattern::Y_OFFSET.Get(r.patternAddr), 0u) << src->Bpp();
    }
}

// At 32 bpp the brush goes into the registers aligned to its origin: with
// origin (2, 1) register word 0 holds brush pixel (6, 7), and the offsets are
// the rectangle's own, l = 10 and t = 4 modulo 8.
TEST_P(PatternSourceRegisters, ThirtyTwoBitBrushGoesIntoTheRegisters) {
    BrushScene scene({.chip = RK80, .mode = Mode1024x768x32, .commandBuffer = GetParam()});
    ASSERT_TRUE(scene.Ready());
    const POINTL origin{2, 1};
    for (GPESurf* src : {scene.mono, scene.eight}) {
        scene.board.Board().Mmio().Log().Clear();
        BltHarness::Run(&scene.board.Device(), UnderBrush(scene, scene.primary, {10, 4, 50, 20}, src, 0, 0, 0xE2, &origin));
        const BrushRegisters r = LastBrush(scene.board);
        EXPECT_EQ(r.firstPatternWord, gpe_pixel::Read(scene.brush->GetPtr(0, 7), 6, 32)) << src->Bpp();
        EXPECT_EQ(r.patternAddr, 2u << 26 | 4u << 29) << src->Bpp();
        EXPECT_TRUE(r.command & command::PATTERN_REGISTERS) << src->Bpp();
    }
}

// The solid brush of an 8-bpp source: written three times, through the
// lookup on an 8-bpp destination, as it is on a 16-bpp one.
void ExpectSolidBrushColour(const ModeRow& mode, bool commandBuffer) {
    BrushScene scene({.chip = RK60, .mode = mode, .commandBuffer = commandBuffer});
    ASSERT_TRUE(scene.Ready());
    scene.board.Board().Mmio().Log().Clear();
    BltHarness::Run(&scene.board.Device(), UnderBrush(scene, scene.primary, {0, 0, 30, 5}, scene.eight, 0, 0, 0xB8, nullptr));
    const DWORD want = mode.bpp == 8 ? scene.lookup[scene.solid] : scene.solid;
    if (mode.bpp == 8) {
        ASSERT_NE(want, scene.solid) << "the lookup must change the colour for the test to tell";
    }
    const BrushRegisters r = LastBrush(scene.board);
    EXPECT_EQ(r.colours, (std::vector<DWORD>{want, want, want}));
    EXPECT_EQ(command::OPERATION.Get(r.command), command::HOST_COLOR);
}

TEST_P(PatternSourceRegisters, SolidBrushOnEightBitsComesThroughTheLookup) { ExpectSolidBrushColour(Mode640x480x8, GetParam()); }
TEST_P(PatternSourceRegisters, SolidBrushOnSixteenBitsIsTheRawColour) { ExpectSolidBrushColour(Mode800x600x16, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Builds, PatternSourceRegisters, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommandRun" : "Direct"; });

}  // namespace
