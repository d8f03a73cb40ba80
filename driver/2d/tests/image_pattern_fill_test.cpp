// The mask fill (a solid colour through a 1-bpp mask, ROP4 0xAAF0) on RK60,
// RK70, RK80 and the older RK10, RK20, RK50 at 8, 16 and 32 bpp with the
// command buffer off and on (RK10 has none): every mask case must leave video memory as the class library's emulation leaves
// it, on the engine. Also what the direct builds push to the host-data
// window, the colour translation, masks that end at a guard page, and the
// masks that are left to the emulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/2d/blt_routines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/engine_configs.h"
#include "driver/2d/tests/guarded_rows.h"
#include "driver/2d/tests/host_scene.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/device_objects.h"
#include "platform/gpe/pixel.h"
#include "platform/testing/fault_recorder.h"

namespace {

using namespace blt_test;
using namespace r2d;

// The scene's 1-bpp surface as a bottom-up bitmap: the same rows, stored
// last row first, stepped through with a negative stride.
struct BottomUp {
    explicit BottomUp(const GPESurf* mask) : bytes(static_cast<size_t>(mask->Stride()) * mask->Height()) {
        const int stride = mask->Stride(), rows = mask->Height();
        for (int y = 0; y < rows; ++y)
            std::memcpy(bytes.data() + static_cast<size_t>(rows - 1 - y) * stride, mask->GetPtr(0, y), static_cast<size_t>(stride));
        surface = std::make_unique<GPESurf>(mask->Width(), rows, bytes.data() + static_cast<size_t>(rows - 1) * stride, -stride,
                                            gpe1Bpp);
    }
    std::vector<BYTE> bytes;
    std::unique_ptr<GPESurf> surface;
};

Blit MaskFill(GPESurf* dst, LONG x, LONG y, GPESurf* mask, RECTL m, COLOR color) {
    return Blit{.dst = dst, .dstRect = {x, y, x + m.right - m.left, y + m.bottom - m.top}, .mask = mask, .maskRect = m,
                .rop4 = 0xAAF0, .solidColor = color};
}

class MaskFillCompare : public ::testing::TestWithParam<EngineConfig> {};

TEST_P(MaskFillCompare, EveryMaskLeavesTheEmulatedPixels) {
    const EngineConfig& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    BottomUp bottomUp(scene.mono);
    const COLOR color = 0x00C35A96 & gpe_pixel::AllOnes(static_cast<int>(c.mode.bpp));
    struct Case {
        std::string name;
        Blit blit;
    };
    std::vector<Case> cases;
    // Mask lefts at a word, at a byte and inside a byte of the second word;
    // widths that end inside a word, in the next one and on a word's end.
    for (const LONG mL : {0, 8, 35})
        for (const LONG w : {20, 45, 64})
            for (const LONG h : {1, 9}) {
                const std::string name = "mask from " + std::to_string(mL) + ", " + std::to_string(w) + " x " + std::to_string(h);
                cases.push_back({name, MaskFill(scene.primary, 30 + mL, 20 + w, scene.mono, {mL, 3, mL + w, 3 + h}, color)});
                cases.push_back({name + ", bottom-up",
                                 MaskFill(scene.primary, 200 + mL, 20 + w, bottomUp.surface.get(), {mL, 5, mL + w, 5 + h}, color)});
            }
    cases.push_back({"off screen", MaskFill(scene.offscreen, 7, 9, scene.mono, {13, 0, 128, 64}, color)});
    Blit clipped = MaskFill(scene.primary, 100, 100, scene.mono, {0, 0, 120, 60}, color);
    clipped.clip = {{0, 0, 137, 130}, {150, 140, 400, 300}};
    cases.push_back({"clipped to two rectangles", clipped});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Comparison result = scene.harness.Compare({k.blit});
        EXPECT_TRUE(result.same) << result.difference;
        EXPECT_GT(result.engineOperations, 0u) << "fell back to the emulation";
    }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, MaskFillCompare, ::testing::ValuesIn(EngineConfigs()), EngineConfigName);

// A converter of the library's kind: turns the colour's bits over.
struct Inverting : ColorConverter {
    ULONG Convert(ULONG c) { return ~c & ones; }
    ULONG ones = 0;
};

// solidColor goes through pLookup and then pConvert at every depth; the
// emulation of the same mask with the colour so translated is the picture.
TEST_P(MaskFillCompare, ColourThroughLookupAndConverter) {
    const EngineConfig& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    const int bpp = static_cast<int>(c.mode.bpp);
    // Green of the depth: 0x00FF00, 5-6-5 green, an 8-bpp index.
    const ULONG green = bpp == 32 ? 0x00FF00 : bpp == 16 ? 0x07E0 : 0x3C;
    ULONG lookup[256] = {};
    lookup[5] = green;
    Inverting converter;
    converter.ones = gpe_pixel::AllOnes(bpp);
    const RECTL m{3, 2, 60, 30};
    struct Case {
        const char* name;
        bool lookup, convert;
        ULONG want;
    };
    for (const Case& k : {Case{"lookup", true, false, green}, Case{"converter", false, true, ~5u & converter.ones},
                          Case{"lookup then converter", true, true, ~green & converter.ones}}) {
        SCOPED_TRACE(k.name);
        Blit b = MaskFill(scene.primary, 40, 50, scene.mono, m, 5);
        if (k.lookup) b.lookup = lookup;
        if (k.convert) {
            b.converter = &converter;
            b.convert = static_cast<ULONG (ColorConverter::*)(ULONG)>(&Inverting::Convert);
        }
        const Comparison result = scene.harness.Compare({b}, {MaskFill(scene.primary, 40, 50, scene.mono, m, k.want)});
        EXPECT_TRUE(result.same) << result.difference;
        EXPECT_EQ(result.engineOperations, 1u);
    }
}

// solidColor 5 through a lookup whose entry 5 is green, on 32 bpp: where
// the mask has a 1 the screen is green, elsewhere it is what it was.
TEST(MaskFillColour, LookedUpGreenPaintsThroughTheMask) {
    HostScene scene({.chip = RK70, .mode = Mode1024x768x32});
    ASSERT_TRUE(scene.Ready());
    ULONG lookup[256] = {};
    lookup[5] = 0x00FF00;
    std::vector<DWORD> before;
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 40; ++x) before.push_back(gpe_pixel::Read(scene.primary->GetPtr(0, 100 + y), 200 + x, 32));
    Blit b = MaskFill(scene.primary, 200, 100, scene.mono, {9, 4, 49, 12}, 5);
    b.lookup = lookup;
    BltHarness::Run(&scene.board.Device(), b);
    scene.board.Engine()->Drain();
    int ones = 0;
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 40; ++x) {
            const bool one = gpe_pixel::Read(scene.mono->GetPtr(0, 4 + y), 9 + x, 1);
            ones += one;
            const DWORD got = gpe_pixel::Read(scene.primary->GetPtr(0, 100 + y), 200 + x, 32);
            EXPECT_EQ(got, one ? 0x00FF00u : before[static_cast<size_t>(y * 40 + x)]) << x << ", " << y;
        }
    EXPECT_GT(ones, 0);
    EXPECT_EQ(scene.board.Latch(R2dFgColor), 0x00FF00u);
    EXPECT_EQ(scene.board.Latch(R2dBgColor), 0xFFFF00FFu);
}

// What a direct build pushes to the host-data window, word by word.
std::vector<sim::RegisterWrite> HostWrites(BltBoard& board) {
    return board.Board().Mmio().Log().Between(HOST_DATA_WINDOW, runs::HOST_DATA_WINDOW_END - 4);
}

DWORD MaskWord(const GPESurf* mask, LONG y, LONG k) {
    DWORD w;
    std::memcpy(&w, mask->GetPtr(0, y) + 4 * k, 4);
    return w;
}

// Mask left 35, 20 wide, one row: RK70's build sends the row's word 1 whole
// and starts the engine at bit 3; RK60's sends the bits from pixel 35 on,
// moved to the top of their bytes, one word above the window's start.
TEST(MaskFillDirectData, MaskLeft35OneRow) {
    HostScene scene({.chip = RK70, .mode = Mode800x600x16});
    ASSERT_TRUE(scene.Ready());
    scene.board.Board().Mmio().Log().Clear();
    BltHarness::Run(&scene.board.Device(), MaskFill(scene.primary, 10, 10, scene.mono, {35, 6, 55, 7}, 0x1234));
    const auto writes = HostWrites(scene.board);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, HOST_DATA_WINDOW);
    EXPECT_EQ(writes[0].value, MaskWord(scene.mono, 6, 1));
    EXPECT_EQ(scene.board.Latch(R2dSrcPos), 3u);
    EXPECT_EQ(scene.board.Latch(R2dCommand), 0xCC0A1541u);
}

TEST(MaskFillDirectData, RealignedOnRk60) {
    HostScene scene({.chip = RK60, .mode = Mode800x600x16});
    ASSERT_TRUE(scene.Ready());
    const BYTE* row = scene.mono->GetPtr(0, 6);
    // Pixel 35 is bit 4 (from the top) of byte 4: s = 3.
    auto shifted = [&](int j) { return static_cast<DWORD>(static_cast<BYTE>(row[4 + j] << 3 | row[5 + j] >> 5)); };
    scene.board.Board().Mmio().Log().Clear();
    BltHarness::Run(&scene.board.Device(), MaskFill(scene.primary, 10, 10, scene.mono, {35, 6, 55, 7}, 0x1234));
    auto writes = HostWrites(scene.board);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, HOST_DATA_WINDOW + 4);
    EXPECT_EQ(writes[0].value, shifted(0) | shifted(1) << 8 | shifted(2) << 16);
    EXPECT_EQ(scene.board.Latch(R2dSrcPos), 0u);

    // Mask left 8, 8 wide: byte 1 of each row as it is, a word per row.
    scene.board.Board().Mmio().Log().Clear();
    BltHarness::Run(&scene.board.Device(), MaskFill(scene.primary, 10, 30, scene.mono, {8, 20, 16, 23}, 0x1234));
    writes = HostWrites(scene.board);
    ASSERT_EQ(writes.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[i].offset, HOST_DATA_WINDOW + 4 + 4 * i);
        EXPECT_EQ(writes[i].value, static_cast<DWORD>(scene.mono->GetPtr(0, 20 + static_cast<int>(i))[1]));
    }
}

// Under hardware rotation the clip stays on the unrotated rectangle, so the
// command drops it; the engine starts at the turned corner.
TEST(MaskFillRotated, NinetyDegreesDropsTheClipAndKeepsItsRegisters) {
    HostScene scene({.chip = RK70, .mode = Mode640x480x16, .rotation = 1, .videoMemory = 8u << 20});
    ASSERT_TRUE(scene.Ready());
    BltHarness::Run(&scene.board.Device(), MaskFill(scene.primary, 10, 20, scene.mono, {0, 0, 30, 5}, 0x1234));
    const DWORD cmd = scene.board.Latch(R2dCommand);
    EXPECT_EQ(cmd & command::CLIP, 0u);
    EXPECT_EQ(cmd & (command::X_DECREASING | command::HOST_ROTATED), command::X_DECREASING | command::HOST_ROTATED);
    EXPECT_EQ(scene.board.Latch(R2dClipTopLeft), 20u << 16 | 10);
    EXPECT_EQ(scene.board.Latch(R2dClipBottomRight), 24u << 16 | 39);
}

// Masks whose rows end right before an inaccessible page: no build reads
// past them, RK60's realignment included.
class GuardedMasks : public ::testing::TestWithParam<EngineConfig> {};

TEST_P(GuardedMasks, NothingPastTheMaskIsRead) {
    const EngineConfig& c = GetParam();
    HostScene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    GuardedRows rows(8, 4, true);
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 8; ++i) rows.Row(y)[i] = static_cast<BYTE>(0x5A ^ (y * 37 + i * 11));
    GPESurf mask(64, 4, rows.Row(0), rows.Stride(), gpe1Bpp);
    for (const LONG mL : {0, 5, 35}) {
        SCOPED_TRACE(mL);
        const Comparison result =
            scene.harness.Compare({MaskFill(scene.primary, 50, 60, &mask, {mL, 0, 64, 4}, 0x00ABCDEF & gpe_pixel::AllOnes(c.mode.bpp))});
        EXPECT_TRUE(result.same) << result.difference;
        EXPECT_EQ(result.engineOperations, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, GuardedMasks,
                         ::testing::Values(EngineConfig{RK60, Mode800x600x16, false}, EngineConfig{RK60, Mode800x600x16, true},
                                           EngineConfig{RK70, Mode640x480x8, false}, EngineConfig{RK70, Mode1024x768x32, true},
                                           EngineConfig{RK80, Mode800x600x16, false}, EngineConfig{RK80, Mode800x600x16, true},
                                           EngineConfig{RK10, Mode800x600x16, false}, EngineConfig{RK20, Mode800x600x16, false},
                                           EngineConfig{RK20, Mode1024x768x32, true}, EngineConfig{RK50, Mode800x600x16, true}),
                         EngineConfigName);

// A direct build pushes a mask to ascending window addresses: a mask whose
// words would run past the 8 MB register window is left to the emulation,
// and the board sees no access outside the window. 1536 pixels are 48 words
// a row, so 32768 rows fill the 6 MB above the window's start exactly (and
// keep every row within the engine's 16-bit coordinates).
struct LargeMask {
    ChipCase chip;
    LONG maskLeft;
    LONG rows;
    bool engine;
};
void PrintTo(const LargeMask& c, std::ostream* os) { *os << c.chip.name << " from " << c.maskLeft << ", " << c.rows << " rows"; }

class LargeMasks : public ::testing::TestWithParam<LargeMask> {};

TEST_P(LargeMasks, WordsBeyondTheWindowAreEmulated) {
    const LargeMask& c = GetParam();
    platform::testing::FaultRecorder faults;
    HostScene scene({.chip = c.chip, .mode = Mode640x480x8, .videoMemory = 64u << 20});
    ASSERT_TRUE(scene.Ready());
    GPESurf* dst = scene.board.VideoSurface(1536, static_cast<int>(c.rows), gpe8Bpp);
    GPESurf* mask = scene.board.SystemSurface(1536 + 32, static_cast<int>(c.rows), gpe1Bpp);
    ASSERT_TRUE(dst && mask && mask->Buffer());
    BltHarness::Scramble(mask, 5);
    const Comparison result = scene.harness.Compare({MaskFill(dst, 0, 0, mask, {c.maskLeft, 0, c.maskLeft + 1536, c.rows}, 0x3C)});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, c.engine ? 1u : 0u);
    EXPECT_TRUE(faults.Faults().empty()) << faults.Faults().front();
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Direct, LargeMasks,
                         ::testing::Values(LargeMask{RK70, 0, 32768, true}, LargeMask{RK70, 0, 32769, false},
                                           // RK60 realigns from one word above the start: one word less room.
                                           LargeMask{RK60, 8, 32768, false}, LargeMask{RK60, 0, 32768, true},
                                           LargeMask{RK20, 0, 32768, true}, LargeMask{RK20, 0, 32769, false}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + "_From" + std::to_string(info.param.maskLeft) + "_" +
                                    std::to_string(info.param.rows) + "Rows";
                         });

// RK60's realigning build with a mask whose rows are not on 4-byte
// boundaries (no surface of the class library has one): handed to the
// emulation, called directly with a mask over the test's own bytes.
TEST(MaskFillRk60, UnalignedStrideIsEmulated) {
    HostScene scene({.chip = RK60, .mode = Mode800x600x16});
    ASSERT_TRUE(scene.Ready());
    std::vector<BYTE> bytes(7 * 10);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 73 + 1);
    GPESurf mask(56, 10, bytes.data(), 7, gpe1Bpp);
    RECTL dst{20, 30, 60, 40}, m{9, 0, 49, 10};
    GPEBltParms parms{};
    parms.pDst = scene.primary;
    parms.pMask = &mask;
    parms.prclDst = &dst;
    parms.prclMask = &m;
    parms.rop4 = 0xAAF0;
    parms.solidColor = 0xF81F;
    parms.xPositive = parms.yPositive = 1;
    std::vector<BYTE> want(static_cast<size_t>(scene.primary->Stride()) * scene.primary->Height());
    std::memcpy(want.data(), scene.primary->Buffer(), want.size());
    GPESurf expected(scene.primary->Width(), scene.primary->Height(), want.data(), scene.primary->Stride(), gpe16Bpp);
    GPEBltParms reference = parms;
    reference.pDst = &expected;
    GPE emulation;
    emulation.EmulatedBlt(&reference);

    const size_t before = scene.board.Engine()->Executed().size();
    BltRoutineTable.vImagePatFill(&parms);
    EXPECT_EQ(scene.board.Engine()->Executed().size(), before);
    EXPECT_EQ(std::memcmp(scene.primary->Buffer(), want.data(), want.size()), 0);
}

}  // namespace
