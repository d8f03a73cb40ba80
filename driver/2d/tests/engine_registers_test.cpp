// What the newer engine's routines write, as the simulated register window
// saw it: the order and values of a solid fill, a copy and the memory clear,
// in the direct build and as the pairs of a command run.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "driver/2d/blt_routines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/2d/tests/blt_harness.h"
#include "driver/core/tamber.h"
#include "platform/gpe/pixel.h"
#include "sim/agp/command_regulator.h"

namespace {

using namespace blt_test;
using namespace r2d;

using Writes = std::vector<std::pair<DWORD, DWORD>>;

// The writes to the 2D registers since the log was cleared.
Writes EngineWrites(BltBoard& board) {
    Writes out;
    for (const sim::RegisterWrite& w : EngineRegisterWrites(board.Board())) out.emplace_back(w.offset, w.value);
    return out;
}

// Comparing the full list of offsets checks the order and also that no other 2D register was
// written.
std::vector<DWORD> Offsets(const Writes& writes) {
    std::vector<DWORD> out;
    for (const auto& [offset, value] : writes) out.push_back(offset);
    return out;
}

// Returns the latest value written, or 0xDEADBEEF when the register was not written. Tests use
// that value to show that a register was left alone.
DWORD Last(const Writes& writes, DWORD offset) {
    DWORD value = 0xDEADBEEF;
    for (const auto& [at, v] : writes)
        if (at == offset) value = v;
    return value;
}

unsigned long long RegulatorWrites(BltBoard& board) {
    auto* regulator = board.Board().Find<sim::agp::CommandRegulator>();
    // A board without a regulator counts as 0, so the difference taken in a direct build is 0 and
    // needs no special case.
    return regulator ? regulator->Counts().registerWrites : 0;
}

// 0xF0F0 is a pattern copy, so the colour alone decides the result and no source is needed.
Blit Fill(GPESurf* dst, RECTL r, COLOR color = 0x00336699) {
    return Blit{.dst = dst, .dstRect = r, .rop4 = 0xF0F0, .solidColor = color};
}

class SolidFillBuilds : public ::testing::TestWithParam<bool> {};

TEST_P(SolidFillBuilds, EightRegistersInOrderCommandLast) {
    const bool commandBuffer = GetParam();
    BltBoard board({.chip = RK70, .mode = Mode640x480x32, .commandBuffer = commandBuffer});
    ASSERT_TRUE(board.Ready());
    // Cleared after the board is ready, or the writes of the engine's setup would be in the list.
    board.Board().Mmio().Log().Clear();
    // The regulator's count is a running total, so only the difference across the fill says
    // something. In the command-run build it must be at least the eight pairs of the fill.
    const auto regulatorBefore = RegulatorWrites(board);
    BltHarness::Run(&board.Device(), Fill(board.Primary(), {10, 20, 11, 21}));
    const Writes writes = EngineWrites(board);
    EXPECT_EQ(Offsets(writes), (std::vector<DWORD>{R2dMode, R2dPatFgColor, R2dFgColor, R2dDstBase, R2dPitch,
                                                   R2dDstPos, R2dDimension, R2dCommand}));
    // The row is in the high half and the column in the low half: 20 is 0x14 and 10 is 0x0A.
    EXPECT_EQ(Last(writes, R2dDstPos), 0x0014000Au);
    // The register holds height and width less one, so a 1 x 1 block is written as 0.
    EXPECT_EQ(Last(writes, R2dDimension), 0u) << "one pixel";
    EXPECT_EQ(mode::DEPTH.Get(Last(writes, R2dMode)), 3u);
    EXPECT_EQ(Last(writes, R2dPatFgColor), 0x00336699u);
    // The top byte is the raster operation: F0 for this fill, CC for the copies below and 00 for
    // the memory clear.
    EXPECT_EQ(Last(writes, R2dCommand), 0xF0002001u);
    // The pitch counts 8-byte units in the high half. Masking the low three bits and shifting by
    // 13 equals dividing by 8 and shifting by 16: a stride of 2560 gives 320 << 16. The low half,
    // the source pitch, stays 0.
    EXPECT_EQ(Last(writes, R2dPitch), (static_cast<DWORD>(board.Primary()->Stride()) & 0xFFF8) << 13);
    // The command-run build's pairs reach the window through the regulator.
    EXPECT_EQ(RegulatorWrites(board) - regulatorBefore >= 8, commandBuffer);
}

INSTANTIATE_TEST_SUITE_P(Builds, SolidFillBuilds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommandRun" : "Direct"; });

TEST(SolidFill, DepthFollowsTheDestinationNotTheMode) {
    BltBoard board({.chip = RK60, .mode = Mode640x480x32});
    ASSERT_TRUE(board.Ready());
    GPESurf* surface16 = board.VideoSurface(64, 64, gpe16Bpp);
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), Fill(surface16, {0, 0, 8, 8}));
    // The mode is 32 bpp, whose depth code is 3. The 16 bpp surface must give code 1, so taking
    // the depth from the mode would fail here.
    EXPECT_EQ(mode::DEPTH.Get(Last(EngineWrites(board), R2dMode)), 1u);
}

TEST(SolidFill, LookupTranslatesTheColour) {
    BltBoard board({.chip = RK70, .mode = Mode640x480x8});
    ASSERT_TRUE(board.Ready());
    // Entry 7 is the only one set. An untranslated colour would show up as 7 and a wrong index as
    // 0, so 0x42 proves the lookup was used once and at the right place.
    ULONG lookup[256] = {};
    lookup[7] = 0x42;
    Blit b = Fill(board.Primary(), {0, 0, 4, 4}, 7);
    b.lookup = lookup;
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), b);
    const Writes writes = EngineWrites(board);
    EXPECT_EQ(Last(writes, R2dPatFgColor), 0x42u);
    EXPECT_EQ(Last(writes, R2dFgColor), 0x42u);
}

struct CopyCase {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " command run" : " direct"); }

class ScreenCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ScreenCopy, WithinOneSurfaceUpwardsStartsAtTheLastRow) {
    BltBoard board({.chip = GetParam().chip, .mode = Mode640x480x16, .commandBuffer = GetParam().commandBuffer});
    ASSERT_TRUE(board.Ready());
    GPESurf* p = board.Primary();
    board.Board().Mmio().Log().Clear();
    // Source rows 0 to 49 move to rows 10 to 59 of the same surface, so 40 rows overlap. Copied
    // from the top, row 10 would be overwritten before it was read; the engine therefore starts at
    // rows 49 and 59 and works upwards.
    BltHarness::Run(&board.Device(),
                    Blit{.dst = p, .dstRect = {0, 10, 100, 60}, .src = p, .srcRect = RECTL{0, 0, 100, 50}});
    const Writes writes = EngineWrites(board);
    EXPECT_EQ(Last(writes, R2dSrcPos), 49u << 16);
    EXPECT_EQ(Last(writes, R2dDstPos), 59u << 16);
    // 50 rows and 100 columns, each less one.
    EXPECT_EQ(Last(writes, R2dDimension), 49u << 16 | 99);
    EXPECT_EQ(Last(writes, R2dCommand), 0xCC002001u | command::Y_DECREASING);
    // No solid colour: no colour register is written.
    for (const DWORD reg : {R2dPatFgColor, R2dFgColor, R2dBgColor, R2dKeyControl})
        EXPECT_EQ(Last(writes, reg), 0xDEADBEEFu) << std::hex << reg;
}

TEST_P(ScreenCopy, BetweenTwoSurfacesIgnoresTheDirection) {
    BltBoard board({.chip = GetParam().chip, .mode = Mode640x480x16, .commandBuffer = GetParam().commandBuffer});
    ASSERT_TRUE(board.Ready());
    GPESurf* other = board.VideoSurface(100, 60, gpe16Bpp);
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), Blit{.dst = board.Primary(), .dstRect = {0, 10, 100, 60}, .src = other,
                                          .srcRect = RECTL{0, 0, 100, 50}});
    const Writes writes = EngineWrites(board);
    // Two separate surfaces cannot overwrite each other's unread rows, so the positions are the
    // top rows, 0 and 10, and the command has no direction bit.
    EXPECT_EQ(Last(writes, R2dSrcPos), 0u);
    EXPECT_EQ(Last(writes, R2dDstPos), 10u << 16);
    EXPECT_EQ(Last(writes, R2dCommand), 0xCC002001u);
    // The base is given in 8-byte units, as are both halves of the pitch below, where the
    // destination is the high half and the source the low one.
    EXPECT_EQ(Last(writes, R2dSrcBase), other->OffsetInVideoMemory() >> 3);
    EXPECT_EQ(Last(writes, R2dPitch), (static_cast<DWORD>(board.Primary()->Stride()) >> 3) << 16 |
                                          (static_cast<DWORD>(other->Stride()) >> 3));
}

TEST_P(ScreenCopy, TransparentCopySetsTheKeyAroundItsCommand) {
    const bool rk80 = GetParam().chip.id == RK80.id;
    BltBoard board({.chip = GetParam().chip, .mode = Mode640x480x32, .commandBuffer = GetParam().commandBuffer});
    ASSERT_TRUE(board.Ready());
    GPESurf* other = board.VideoSurface(64, 64, gpe32Bpp);
    board.Board().Mmio().Log().Clear();
    // With BLT_TRANSPARENT the solid colour is the key, and it goes to three colour registers
    // where a plain copy writes none.
    BltHarness::Run(&board.Device(), Blit{.dst = board.Primary(), .dstRect = {0, 0, 64, 64}, .src = other,
                                          .srcRect = RECTL{0, 0, 64, 64}, .solidColor = 0x00FF00FF,
                                          .flags = BLT_TRANSPARENT});
    const Writes writes = EngineWrites(board);
    EXPECT_EQ(Last(writes, R2dPatFgColor), 0x00FF00FFu);
    EXPECT_EQ(Last(writes, R2dFgColor), 0x00FF00FFu);
    EXPECT_EQ(Last(writes, R2dBgColor), 0x00FF00FFu);
    // Bit 31 is added to a key write that comes after the command, so one list checks value, order
    // and number. On RK70 the key on before and off after reads 0x4000, 0x80000000; a missing or
    // extra write changes the length.
    std::vector<DWORD> keyWrites;
    bool afterCommand = false;
    for (const auto& [offset, value] : writes) {
        if (offset == R2dCommand) afterCommand = true;
        if (offset == R2dKeyControl) keyWrites.push_back(value | (afterCommand ? 0x80000000u : 0));
    }
    EXPECT_EQ(keyWrites, (std::vector<DWORD>{rk80 ? 0x6000u : 0x4000u, 0x80000000u}))
        << "key on before the command, 0 right after it";
    // The key must end up off in the register itself, or it would still apply to the next copy.
    EXPECT_EQ(board.Latch(R2dKeyControl), 0u);
}

INSTANTIATE_TEST_SUITE_P(Chips, ScreenCopy,
                         ::testing::Values(CopyCase{RK60, false}, CopyCase{RK70, true}, CopyCase{RK80, false},
                                           CopyCase{RK80, true}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

// RK80's copy clears the rotation code in the mode; its fill keeps it.
TEST(ScreenCopy, Rk80CopyClearsTheRotationBits) {
    BltBoard board({.chip = RK80, .mode = Mode640x480x16, .rotation = 2});
    ASSERT_TRUE(board.Ready());
    GPESurf* p = board.Primary();
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), Fill(p, {0, 0, 10, 10}));
    EXPECT_EQ(mode::ROTATION.Get(Last(EngineWrites(board), R2dMode)), 2u);
    // Cleared between the two blits so that the fill's mode write cannot be taken for the copy's.
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), Blit{.dst = p, .dstRect = {0, 0, 10, 10}, .src = p, .srcRect = RECTL{20, 20, 30, 30}});
    EXPECT_EQ(mode::ROTATION.Get(Last(EngineWrites(board), R2dMode)), 0u);
}

class MemoryClear : public ::testing::TestWithParam<bool> {};

TEST_P(MemoryClear, ZeroesTheBlockInTheSurfacesDepth) {
    BltBoard board({.chip = RK70, .mode = Mode480x234x16, .commandBuffer = GetParam()});
    ASSERT_TRUE(board.Ready());
    GPESurf* s = board.VideoSurface(64, 32, gpe16Bpp);
    // The surface is filled with random pixels first, so the zeroes found later must come from the
    // clear.
    BltHarness::Scramble(s, 3);
    ASSERT_NE(BltRoutineTable.ClearVideoMemoryRect, nullptr);
    board.Board().Mmio().Log().Clear();
    // 10 x 4 pixels at (4, 1) in video-memory terms (the engine takes 8-byte offsets).
    const DWORD offset = s->OffsetInVideoMemory() + static_cast<DWORD>(s->Stride()) + 4 * 2;
    // The size is packed as in the dimension register, each side less one: 3 << 16 | 9 is 4 rows
    // of 10 pixels.
    EXPECT_EQ(BltRoutineTable.ClearVideoMemoryRect(offset, 3u << 16 | 9, static_cast<DWORD>(s->Stride()), s), 0u);
    // The routine is called directly and not through the harness, so the engine has to finish its
    // queued work before the pixels are read.
    board.Engine()->Drain();
    const Writes writes = EngineWrites(board);
    EXPECT_EQ(Offsets(writes), (std::vector<DWORD>{R2dMode, R2dPatFgColor, R2dFgColor, R2dDstBase, R2dPitch,
                                                   R2dDstPos, R2dDimension, R2dCommand}));
    EXPECT_EQ(Last(writes, R2dMode), 0x4100u) << "16 bpp in a mode narrower than 600, no rotation";
    EXPECT_EQ(Last(writes, R2dCommand), 0x00002001u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) {
            // Columns 4 to 13 and rows 1 to 4, the same block as the packed size above.
            const bool inside = x >= 4 && x < 14 && y >= 1 && y < 5;
            if (inside) {
                EXPECT_EQ(gpe_pixel::Read(s->GetPtr(0, y), x, 16), 0u) << x << "," << y;
            }
        }
    // Looks at column 4 in the row just above the block and the row just below it. The two are
    // joined with OR because a single random pixel might happen to be 0.
    EXPECT_NE(gpe_pixel::Read(s->GetPtr(0, 0), 4, 16) | gpe_pixel::Read(s->GetPtr(0, 5), 4, 16), 0u)
        << "rows around the block keep their pixels";
}

INSTANTIATE_TEST_SUITE_P(Builds, MemoryClear, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommandRun" : "Direct"; });

// Under hardware rotation at 90 degrees the engine steps by the turned row.
TEST(RotatedGeometry, PitchIsTheTurnedRowLength) {
    BltBoard board({.chip = RK70, .mode = Mode1024x768x16, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    GPESurf* s = board.VideoSurface(1024, 768, gpe16Bpp);
    // The surface itself keeps its unturned stride of 2048 bytes, which would be 256 units of 8.
    // Turned, a row is 768 pixels or 1536 bytes, so 192 can come only from the rotated geometry.
    ASSERT_EQ(s->Stride(), 2048);
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), Fill(s, {0, 0, 16, 16}));
    EXPECT_EQ(pitch::DST.Get(Last(EngineWrites(board), R2dPitch)), 192u) << "768 x 2 bytes";
}

}  // namespace
