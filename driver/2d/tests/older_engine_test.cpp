// The older 2D engine of RK10, RK20 and RK50, driven through the front end as
// the class library drives it and through the routine table as the driver
// core calls its block routines: every comparison row leaves all of video
// memory as the class library's emulated blitter leaves it (with the engine's
// operations counted), the block routines match a test-side copy of the same
// bytes, and the routine sets, transports, reset and busy rule are those the
// chip is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/2d/blt_routines.h"
#include "driver/2d/host_data.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/2d/regs/older_engine2d_regs.h"
#include "driver/2d/tests/blt_scene.h"
#include "driver/agp/cm.h"
#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/register_access.h"
#include "platform/gpe/gpe.h"
#include "platform/gpe/pixel.h"
#include "sim/agp/command_regulator.h"
#include "sim/direct_access/direct_windows.h"

namespace {

using namespace blt_test;
using namespace o2d;

struct Config {
    ChipCase chip;
    ModeRow mode;
    bool commandBuffer;
};

void PrintTo(const Config& c, std::ostream* os) {
    *os << c.chip.name << " " << c.mode.width << "x" << c.mode.height << "x" << c.mode.bpp
        << (c.commandBuffer ? " command buffer" : " direct");
}

std::string ConfigName(const ::testing::TestParamInfo<Config>& info) {
    // Test names may hold only letters, digits and underscores, so the parts are joined with
    // underscores instead of the spaces PrintTo uses.
    return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp_" +
           (info.param.commandBuffer ? "CommandBuffer" : "Direct");
}

// RK10 never enables the command buffer: its rows are the direct build only.
std::vector<Config> Configs(std::initializer_list<ModeRow> modes) {
    // RK10 gives one row per mode and each other chip gives two, the direct one first.
    std::vector<Config> configs;
    for (const ChipCase& chip : OlderEngineChips)
        for (const ModeRow& mode : modes)
            for (const bool commandBuffer : {false, true})
                if (!(commandBuffer && chip.id == RK10.id)) configs.push_back({chip, mode, commandBuffer});
    return configs;
}

// The command buffer came up exactly when the row asks for it.
void ExpectTransport(const Config& c) {
    // A fatal assertion in a helper leaves only the helper; the calling test goes on after it.
    ASSERT_NE(CmdManagerInstance, nullptr);
    EXPECT_EQ(CmdManagerInstance->disabled == 0, c.commandBuffer) << "the command buffer's state";
}

// The same ROP3 goes in both bytes, so 0xCC becomes 0xCCCC: foreground and background are treated
// alike and no mask is needed.
ULONG Rop4(BYTE rop3) { return static_cast<ULONG>(rop3) << 8 | rop3; }

Blit Fill(GPESurf* dst, RECTL r, BYTE rop3 = 0xF0, COLOR color = 0x8C3A51E7) {
    return Blit{.dst = dst, .dstRect = r, .rop4 = Rop4(rop3), .solidColor = color};
}

// The source rectangle takes its size from the destination, so a copy made here never stretches.
Blit Copy(GPESurf* dst, RECTL to, GPESurf* src, POINT from, BYTE rop3 = 0xCC) {
    return Blit{.dst = dst, .dstRect = to, .src = src,
                .srcRect = RECTL{from.x, from.y, from.x + (to.right - to.left), from.y + (to.bottom - to.top)},
                .rop4 = Rop4(rop3)};
}

// The key travels in solidColor, replacing the colour already there, and the flags are
// overwritten, not added to. The blit is taken by value, so the caller's own one stays unkeyed.
Blit Keyed(Blit b, COLOR key) {
    b.flags = BLT_TRANSPARENT;
    b.solidColor = key;
    return b;
}

struct Row {
    std::string name;
    // A function instead of a ready list, because the blits name surfaces and sizes that belong to
    // one scene.
    std::function<std::vector<Blit>(Scene&)> blits;
};

// Each of these has only the digits 0, 5, A and F, which makes the result independent of the
// source: a fill has none to read.
constexpr BYTE FILL_ROPS[] = {0x00, 0x0F, 0x50, 0x55, 0x5A, 0xA5, 0xF0, 0xFA, 0xFF};
// Both hex digits are equal in each of these, which makes the result independent of the pattern,
// so no brush is needed.
constexpr BYTE COPY_ROPS[] = {0x11, 0x33, 0x66, 0x88, 0xBB, 0xCC, 0xEE};

std::vector<Row> Rows() {
    std::vector<Row> rows = {
        {"fill 1x1", [](Scene& s) { return std::vector{Fill(s.primary, {5, 7, 6, 8})}; }},
        {"fill full screen", [](Scene& s) { return std::vector{Fill(s.primary, {0, 0, s.width, s.height})}; }},
        {"fills touching every edge",
         [](Scene& s) {
             // The one-pixel strips meet in the corners, and both operations read the destination:
             // 0x5A is an XOR with the pattern and 0x55 an inversion. A corner is therefore
             // changed twice, and a strip that is a pixel too long or too short shows.
             const LONG w = s.width, h = s.height;
             return std::vector{Fill(s.primary, {0, 0, w, 1}, 0x5A), Fill(s.primary, {0, h - 1, w, h}, 0x5A),
                                Fill(s.primary, {0, 0, 1, h}, 0x55), Fill(s.primary, {w - 1, 0, w, h}, 0x55)};
         }},
        {"fill off screen, unaligned, full surface",
         [](Scene& s) { return std::vector{Fill(s.offscreen, {3, 1, 190, 149}, 0x5A), Fill(s.keyed, {0, 0, 64, 48})}; }},
        {"copy between surfaces of different pitches",
         [](Scene& s) { return std::vector{Copy(s.primary, {17, 33, 217, 183}, s.offscreen, {0, 0})}; }},
        {"copy between two surfaces of one pitch, full surface",
         [](Scene& s) { return std::vector{Copy(s.screenCopy, {0, 0, s.width, s.height}, s.primary, {0, 0})}; }},
        // The front end keeps copies one pixel wide on the emulated path.
        {"copy 2x1 into the last pixels",
         [](Scene& s) { return std::vector{Copy(s.offscreen, {198, 149, 200, 150}, s.primary, {0, 0})}; }},
        {"copy from a source's edges",
         [](Scene& s) {
             // The first copy takes the last two rows of the 200 x 150 off-screen surface, the
             // second its last three columns over the full height.
             return std::vector{Copy(s.primary, {0, 0, 200, 2}, s.offscreen, {0, 148}),
                                Copy(s.primary, {s.width - 3, 5, s.width, 155}, s.offscreen, {197, 0})};
         }},
        {"keyed copy", [](Scene& s) { return std::vector{Keyed(Copy(s.primary, {101, 11, 165, 59}, s.keyed, {0, 0}), s.Key())}; }},
        {"plain copy of pixels of the key colour after a keyed copy",
         [](Scene& s) {
             // The second copy reads the same source without a key. If the key were still active,
             // the pixels of the key colour would be missing from it.
             return std::vector{Keyed(Copy(s.primary, {101, 11, 165, 59}, s.keyed, {0, 0}), s.Key()),
                                Copy(s.primary, {201, 11, 265, 59}, s.keyed, {0, 0})};
         }},
        {"keyed copy within one surface, backwards",
         [](Scene& s) {
             // A block of 59 x 44 pixels moves right by 5 and down by 4 within its own surface.
             // Source and destination overlap, so the copy has to start at the far corner while it
             // also tests the key.
             Blit b = Keyed(Copy(s.keyed, {5, 4, 64, 48}, s.keyed, {0, 0}), s.Key());
             return std::vector{b};
         }},
        {"copy then fill over it then copy back",
         [](Scene& s) {
             // Each blit uses what the one before it left: the fill inverts part of the first
             // copy, and the copy back ANDs the result (0x88) into the primary. Run out of order,
             // the blits would give other pixels.
             return std::vector{Copy(s.offscreen, {0, 0, 150, 100}, s.primary, {20, 20}),
                                Fill(s.offscreen, {50, 50, 180, 140}, 0x55),
                                Copy(s.primary, {20, 20, 170, 120}, s.offscreen, {0, 0}, 0x88)};
         }},
    };
    // The ROP is captured by value, since the function runs after the loop variable has gone. The
    // row's name shows it in decimal, so 0x5A appears as 90.
    for (const BYTE rop : FILL_ROPS)
        rows.push_back({"fill ROP3 " + std::to_string(rop), [rop](Scene& s) { return std::vector{Fill(s.primary, {31, 17, 131, 77}, rop)}; }});
    for (const BYTE rop : COPY_ROPS)
        rows.push_back({"copy ROP3 " + std::to_string(rop),
                        [rop](Scene& s) { return std::vector{Copy(s.primary, {13, 29, 163, 99}, s.offscreen, {7, 3}, rop)}; }});
    // Within one surface in every direction: the copy must run away from the
    // part it overwrites.
    for (const int dy : {-1, 0, 1})
        for (const int dx : {-1, 0, 1}) {
            // A copy onto itself is left out, which leaves eight directions.
            if (!dx && !dy) continue;
            rows.push_back({"overlapping copy by (" + std::to_string(13 * dx) + ", " + std::to_string(7 * dy) + ")",
                            [dx, dy](Scene& s) {
                                // For dx = 1 and dy = -1 the destination is (113, 73, 313, 193).
                                // The block is 200 x 120 and moves by at most 13 and 7 pixels, so
                                // source and destination overlap in every one of these rows.
                                return std::vector{Copy(s.primary, {100 + 13 * dx, 80 + 7 * dy, 300 + 13 * dx, 200 + 7 * dy},
                                                        s.primary, {100, 80})};
                            }});
        }
    return rows;
}

class OlderCompare : public ::testing::TestWithParam<Config> {};

// One scene serves all the rows, so each row starts from the pixels the earlier ones left. Every
// blit must count as exactly one engine operation, because an emulated blit would give the right
// pixels too and the byte comparison alone could not tell.
TEST_P(OlderCompare, EveryRowRunsOnTheEngineAndLeavesTheEmulatedPixels) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    ASSERT_NE(scene.board.Engine(), nullptr);
    ExpectTransport(c);
    for (const Row& row : Rows()) {
        const std::vector<Blit> blits = row.blits(scene);
        const Comparison result = scene.harness.Compare(blits);
        EXPECT_TRUE(result.same) << row.name << ": " << result.difference;
        EXPECT_EQ(result.engineOperations, blits.size()) << row.name << ": a blit fell back to the emulation";
    }
    // Checked once, after all the rows, so a fault raised by any of them fails the test.
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

INSTANTIATE_TEST_SUITE_P(Chips, OlderCompare, ::testing::ValuesIn(Configs({Mode640x480x8, Mode800x600x16, Mode1024x768x32})),
                         ConfigName);

// The copy's key takes part with 24 bits: a key whose top byte is set keys
// the source pixels that carry its low 24 bits, and nothing changes outside
// the destination.
class OlderKeyedCopy : public ::testing::TestWithParam<bool> {};

std::string BuildName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "CommandRun" : "Direct"; }

// The driver runs with 0xFF in the key's top byte, while the reference runs with the scene's key
// as it is. Equal video memory then shows that the top byte made no difference.
TEST_P(OlderKeyedCopy, KeyBitsAbove24TakeNoPart) {
    const bool commandBuffer = GetParam();
    Scene scene({.chip = RK20, .mode = Mode1024x768x32, .commandBuffer = commandBuffer});
    ASSERT_TRUE(scene.Ready());
    BYTE* video = scene.board.Board().VideoMemory();
    const size_t size = scene.board.Board().Memory().VideoSize();
    // Kept so that the reference starts from the same pixels as the driver did.
    const std::vector<BYTE> start(video, video + size);
    const Blit wide = Keyed(Copy(scene.primary, {101, 11, 165, 59}, scene.keyed, {0, 0}), 0xFF000000 | scene.Key());
    EXPECT_EQ(scene.harness.RunThroughDriver({wide}), 1u);
    const std::vector<BYTE> driver(video, video + size);
    std::memcpy(video, start.data(), size);
    GPE reference;
    // Keyed replaces solidColor, so this is the same blit with only its key changed.
    BltHarness::Run(&reference, Keyed(wide, scene.Key()));
    EXPECT_TRUE(std::equal(driver.begin(), driver.end(), video));
}

INSTANTIATE_TEST_SUITE_P(Builds, OlderKeyedCopy, ::testing::Values(false, true), BuildName);

// The worked rows: within one surface both direction flags 0, w 10, h 5 at
// (100, 50) from (90, 45) starts at the far corners with bits 0xC000, and
// is the picture of a copy through a temporary buffer; between two surfaces
// the same rectangles run forward.
class OlderScreenCopy : public ::testing::TestWithParam<bool> {};

TEST_P(OlderScreenCopy, DirectionsOnOneSurfaceOnlyAndThePictureOfATemporaryCopy) {
    const bool commandBuffer = GetParam();
    Scene scene({.chip = RK20, .mode = Mode640x480x16, .commandBuffer = commandBuffer});
    ASSERT_TRUE(scene.Ready());
    GPESurf* p = scene.primary;
    // Ten by five 16-bit pixels, saved before the copy as the expected picture.
    std::vector<WORD> temp(50);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) temp[y * 10 + x] = static_cast<WORD>(gpe_pixel::Read(p->GetPtr(0, 45 + y), 90 + x, 16));
    // The routine is called straight from the table, so the fields the front end would fill are
    // set by hand here.
    GPEBltParms parms{};
    RECTL dst{100, 50, 110, 55}, src{90, 45, 100, 50};
    parms.pDst = parms.pSrc = p;
    parms.prclDst = &dst;
    parms.prclSrc = &src;
    parms.rop4 = 0xCCCC;
    parms.solidColor = kNoSolidColor;
    parms.xPositive = parms.yPositive = 0;
    BltRoutineTable.vScreenToScreenBlt(&parms);
    scene.board.Engine()->Drain();
    const sim::engine2d::EngineRegisters regs = scene.board.Engine()->Executed().back();
    // Positions are packed as y in the high half and x in the low half. The far corner of the
    // destination is y 50 + 5 - 1 = 54 and x 100 + 10 - 1 = 109; the source's is y 45 + 4 = 49 and
    // x 90 + 9 = 99.
    EXPECT_EQ(regs.At(O2dDstPos), 54u << 16 | 109);
    EXPECT_EQ(regs.At(O2dSrcPos), 49u << 16 | 99);
    EXPECT_EQ(regs.At(O2dCommand) & 0xC000u, 0xC000u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(gpe_pixel::Read(p->GetPtr(0, 50 + y), 100 + x, 16), temp[y * 10 + x]) << x << ", " << y;

    // Both direction flags are still 0 here. Only the source surface changes, so the forward copy
    // that follows comes from the surfaces being different.
    parms.pSrc = scene.screenCopy;
    BltRoutineTable.vScreenToScreenBlt(&parms);
    scene.board.Engine()->Drain();
    const sim::engine2d::EngineRegisters other = scene.board.Engine()->Executed().back();
    // The near corners, unchanged from the rectangles; the command word below has neither bit of
    // 0xC000 set.
    EXPECT_EQ(other.At(O2dDstPos), 50u << 16 | 100);
    EXPECT_EQ(other.At(O2dSrcPos), 45u << 16 | 90);
    EXPECT_EQ(other.At(O2dCommand), 0xCC002001u);
}

INSTANTIATE_TEST_SUITE_P(Builds, OlderScreenCopy, ::testing::Values(false, true), BuildName);

// Only the solid fill waits after its command; the pattern fill and the
// copy return with their operation still queued, and a transparent copy
// leaves the key control 0.
class OlderTiming : public ::testing::TestWithParam<Config> {};

// Pending() is read straight after each call and before any drain, so it tells whether the routine
// itself waited for the engine.
TEST_P(OlderTiming, OnlyTheSolidFillWaitsAndTheKeyIsOffAfterAKeyedCopy) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    ExpectTransport(c);
    sim::engine2d::EngineOps& engine = *scene.board.Engine();
    // In this timing an operation stays queued until something waits for it; otherwise a routine
    // that waits and one that returns at once would look alike.
    engine.SetTiming(sim::engine2d::Timing::Deferred, 50);
    BltHarness::Run(&scene.board.Device(), Fill(scene.primary, {10, 10, 200, 100}));
    EXPECT_EQ(engine.Pending(), 0u) << "the solid fill returns with the engine idle";
    BltHarness::Run(&scene.board.Device(), Blit{.dst = scene.primary, .dstRect = {10, 10, 200, 100}, .brush = scene.brush,
                                                .rop4 = 0xF0F0});
    EXPECT_EQ(engine.Pending(), 1u) << "the pattern fill returns right after its command";
    // Empties the queue, so that the next count of 1 belongs to the keyed copy alone.
    engine.Drain();
    BltHarness::Run(&scene.board.Device(), Keyed(Copy(scene.primary, {101, 11, 165, 59}, scene.keyed, {0, 0}), scene.Key()));
    EXPECT_EQ(engine.Pending(), 1u);
    // The latch is the register's value now, after the routine has returned. The registers
    // captured with the executed operation, checked below, are those the copy ran with, so the two
    // can differ.
    EXPECT_EQ(scene.board.Latch(O2dKeyControl), 0u);
    engine.Drain();
    EXPECT_EQ(engine.Executed().back().At(O2dKeyControl), key::SOURCE_KEY) << "the copy ran keyed";
}

INSTANTIATE_TEST_SUITE_P(Builds, OlderTiming, ::testing::ValuesIn(Configs({Mode640x480x16})), ConfigName);

// The block routines against a test-side copy of the same bytes.
class OlderBlocks : public ::testing::TestWithParam<Config> {};

std::vector<BYTE> Video(BltBoard& board) {
    const BYTE* video = board.Board().VideoMemory();
    return {video, video + board.Board().Memory().VideoSize()};
}

// Drains first, because the block routines may return with work still queued. The whole of video
// memory is compared, so a write outside the intended block fails as well.
void ExpectVideo(BltBoard& board, const std::vector<BYTE>& want) {
    board.Engine()->Drain();
    const std::vector<BYTE> got = Video(board);
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(diff.first == got.end()) << "first difference at video offset 0x" << std::hex << (diff.first - got.begin());
}

TEST_P(OlderBlocks, CopyVideoMemoryChangesExactlyThePixelsWhoseSourceHasTheKey) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    ExpectTransport(c);
    // Two blocks of the screen's pitch: the keyed surface's pixels copied
    // into the screen copy at the same pitch.
    GPESurf* src = scene.primary;
    GPESurf* dst = scene.screenCopy;
    const COLOR key = scene.Key();
    // Every third pixel gets the key colour, shifted by one column from row to row: row 0 has
    // columns 0, 3, 6 and row 1 has 1, 4, 7. Pixels with and without the key therefore stand side
    // by side.
    for (int y = 0; y < 40; ++y)
        for (int x = y % 3; x < 90; x += 3) gpe_pixel::Write(src->GetPtr(0, y), x, src->Bpp(), key);
    // Taken after the key pixels are planted, so that they belong to the expected picture.
    std::vector<BYTE> want = Video(scene.board);
    const auto pitch = static_cast<DWORD>(src->Stride());
    const int B = src->BytesPerPixel();
    // The expected rule is the reverse of a transparent blit: pixels that equal the key are
    // copied, and the others leave the destination as it was.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x)
            if (gpe_pixel::Read(src->GetPtr(0, y), x, src->Bpp()) == key)
                std::memcpy(&want[dst->OffsetInVideoMemory() + y * pitch + x * B], src->GetPtr(x, y), B);
    ASSERT_NE(BltRoutineTable.CopyVideoMemory, nullptr);
    // Both blocks are given as byte offsets into video memory and the size in pixels. One pitch
    // serves source and destination, which is why two surfaces of equal stride are used.
    BltRoutineTable.CopyVideoMemory(src->OffsetInVideoMemory(), dst->OffsetInVideoMemory(), 90, 40, key, pitch);
    ExpectVideo(scene.board, want);
    EXPECT_EQ(scene.board.Latch(O2dKeyControl), 0u);
    // This differs from the SOURCE_KEY setting that a keyed blit through the front end runs with.
    EXPECT_EQ(scene.board.Engine()->Executed().back().At(O2dKeyControl), key::BLOCK_COPY_KEY);
}

TEST_P(OlderBlocks, CopyVideoMemoryRectTakesTheDestinationSizeFromTheSourcesCorner) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    ExpectTransport(c);
    GPESurf* src = scene.primary;
    GPESurf* dst = scene.offscreen;
    std::vector<BYTE> want = Video(scene.board);
    const int B = src->BytesPerPixel();
    // The source rectangle's right and bottom say nothing: 7 x 5 from (33, 21).
    for (int y = 0; y < 5; ++y)
        std::memcpy(&want[dst->OffsetInVideoMemory() + (12 + y) * dst->Stride() + 150 * B], src->GetPtr(33, 21 + y), 7 * B);
    ASSERT_NE(BltRoutineTable.CopyVideoMemoryRect, nullptr);
    // Taken at their word, the source's right 34 and bottom 400 would give 1 x 379 pixels. The
    // destination's 150 to 157 and 12 to 17 give the 7 x 5 that must be copied.
    BltRoutineTable.CopyVideoMemoryRect(src->OffsetInVideoMemory(), dst->OffsetInVideoMemory(), 33, 21, 34, 400, 150,
                                        12, 157, 17, static_cast<DWORD>(src->Stride()), static_cast<DWORD>(dst->Stride()));
    ExpectVideo(scene.board, want);
}

INSTANTIATE_TEST_SUITE_P(Transports, OlderBlocks,
                         ::testing::Values(Config{RK10, Mode640x480x16, false}, Config{RK20, Mode640x480x32, false},
                                           Config{RK20, Mode640x480x8, true}, Config{RK50, Mode800x600x16, true}),
                         ConfigName);

// The clear takes the mode word of the surface's format: an 8-bpp surface in
// a 640-pixel mode has 0, in a mode narrower than 600 pixels 0x4000.
struct ClearCase {
    ModeRow mode;
    bool commandBuffer;
    DWORD modeWord;
};

class OlderClear : public ::testing::TestWithParam<ClearCase> {};

// The block starts 3 rows down and 8 pixels in and covers 77 x 30 pixels of a 96 x 40 surface.
// There is surface left on all four sides, so a clear that runs over in any direction is caught.
TEST_P(OlderClear, ZeroesExactlyItsBlockWithTheModeOfTheMode) {
    const ClearCase& c = GetParam();
    BltBoard board({.chip = RK20, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(board.Ready());
    // Confirms that the narrow mode really came up, since the expected mode word depends on the
    // width.
    ASSERT_EQ(board.Primary()->Width(), static_cast<int>(c.mode.width));
    GPESurf* s = board.VideoSurface(96, 40, gpe8Bpp);
    ASSERT_NE(s, nullptr);
    BltHarness::Scramble(s, 5);
    std::vector<BYTE> want = Video(board);
    const DWORD at = s->OffsetInVideoMemory() + 3 * s->Stride() + 8;
    for (int y = 0; y < 30; ++y) std::memset(&want[at + y * s->Stride()], 0, 77);
    // Emptied so that the mode writes counted below are those of this clear alone.
    board.Board().Mmio().Log().Clear();
    // The size is packed as height - 1 in the high half and width - 1 in the low half: 29 and 76
    // stand for 30 rows of 77 pixels.
    EXPECT_EQ(BltRoutineTable.ClearVideoMemoryRect(at, 29u << 16 | 76, static_cast<DWORD>(s->Stride()), s), 0u);
    ExpectVideo(board, want);
    // Comparing the whole list also requires that the mode is written exactly once.
    EXPECT_EQ(board.Writes(O2dMode), std::vector<DWORD>{c.modeWord}) << "what the board was given";
    EXPECT_EQ(board.Engine()->Executed().back().At(O2dMode), c.modeWord);
}

constexpr ModeRow Mode480x234x8{69, 480, 234, 8};

INSTANTIATE_TEST_SUITE_P(Modes, OlderClear,
                         ::testing::Values(ClearCase{Mode640x480x8, false, 0}, ClearCase{Mode640x480x8, true, 0},
                                           ClearCase{Mode480x234x8, false, 0x4000}, ClearCase{Mode480x234x8, true, 0x4000}),
                         [](const auto& info) {
                             return std::to_string(info.param.mode.width) + (info.param.commandBuffer ? "_CommandRun" : "_Direct");
                         });

// What each setter stores, over chip and command-buffer state.
struct TableCase {
    ChipCase chip;
    bool commandBuffer;
    // Differs from commandBuffer in one row: RK10 is asked for the command buffer and still runs
    // direct.
    bool commandRuns;  // what the chip makes of it
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " PCI_AGPMode 0" : " PCI_AGPMode 1"); }

class OlderRoutineSets : public ::testing::TestWithParam<TableCase> {};

// Copies the ring from its start up to the write pointer. The pointers differ by a count of bytes,
// hence the division by 4. A ring that was never set up has a null start and gives an empty list.
std::vector<DWORD> RingWords() {
    const CmdRing& ring = CmdManagerInstance->ring;
    if (!ring.start) return {};
    const auto* words = reinterpret_cast<const DWORD*>(ring.start);
    return {words, words + (ring.writePointer - ring.start) / 4};
}

// The words must follow one another without a gap, so pairs that are all present but spread out do
// not count.
bool Contains(const std::vector<DWORD>& words, const std::vector<DWORD>& run) {
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

// The check has two halves. The table's pointers must be the instantiations for the chip's
// transport, and one small fill must then produce the expected register writes by that transport.
TEST_P(OlderRoutineSets, InstallTheBuildsOfTheChipsTransport) {
    const TableCase& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = Mode640x480x16, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(board.Ready());
    const BltRoutineSet& t = BltRoutineTable;
    using namespace older2d;
    if (c.commandRuns) {
        EXPECT_EQ(t.vSolidFill, &vSolidFill<CommandRunBuild>);
        EXPECT_EQ(t.vPatFill, &vPatFill<CommandRunBuild>);
        EXPECT_EQ(t.vScreenToScreenBlt, &vScreenToScreenBlt<CommandRunBuild>);
    } else {
        EXPECT_EQ(t.vSolidFill, &vSolidFill<DirectBuild>);
        EXPECT_EQ(t.vPatFill, &vPatFill<DirectBuild>);
        EXPECT_EQ(t.vScreenToScreenBlt, &vScreenToScreenBlt<DirectBuild>);
    }
    EXPECT_EQ(t.CopyVideoMemory, &CopyVideoMemory);
    EXPECT_EQ(t.CopyVideoMemoryRect, &CopyVideoMemoryRect);
    EXPECT_EQ(t.ClearVideoMemoryRect, &older2d::ClearVideoMemoryRect);
    // For these entries only their presence is checked, not which routine they hold.
    for (const BltEntry cvt : {t.BltCvt15To16, t.BltCvt15To32, t.BltCvt16To15, t.BltCvt16To32}) EXPECT_NE(cvt, nullptr);
    // The host-data routines of the same build, with the chip's own form of
    // host-data run, and the line of the same build; the CPU fast copy is
    // one for both.
    if (c.commandRuns) {
        EXPECT_EQ(t.AcceleratedSolidLine, &AcceleratedSolidLine<CommandRunBuild>);
        EXPECT_EQ(t.vMonoXfer, &vMonoXfer<CommandRunBuild>);
        EXPECT_EQ(t.vImagePatFill, &vImagePatFill<CommandRunBuild>);
        // RK20 has image routines of its own for command runs; the other chip that reaches this
        // branch takes the common ones.
        const bool rk20 = c.chip.id == RK20.id;
        EXPECT_EQ(t.vImageTransfer, rk20 ? &vImageTransferRunRK20 : &vImageTransferRun);
        EXPECT_EQ(t.v8BppImageTransfer, rk20 ? &v8BppImageTransferRunRK20 : &v8BppImageTransferRun);
    } else {
        EXPECT_EQ(t.AcceleratedSolidLine, &AcceleratedSolidLine<DirectBuild>);
        EXPECT_EQ(t.vMonoXfer, &vMonoXfer<DirectBuild>);
        EXPECT_EQ(t.vImagePatFill, &vImagePatFill<DirectBuild>);
        EXPECT_EQ(t.vImageTransfer, &vImageTransferDirect);
        EXPECT_EQ(t.v8BppImageTransfer, &v8BppImageTransferDirect);
    }
    for (const BltEntry e : {t.v8BppXfer, t.vNativeXfer, t.vPatMonoXfer, t.vPat8BppXfer}) EXPECT_NE(e, nullptr);
    EXPECT_EQ(t.XferFastCopy, &v8bppXferFastCopy);

    // One fill: the same register writes reach the window whichever way,
    // through the command processor when the chip runs command runs.
    auto* regulator = board.Board().Find<sim::agp::CommandRegulator>();
    const auto decodedBefore = regulator ? regulator->Counts().registerWrites : 0;
    // Leaves only the fill's own writes in the log, so that the list can be compared exactly.
    board.Board().Mmio().Log().Clear();
    BltHarness::Run(&board.Device(), Fill(board.Primary(), {10, 20, 11, 21}, 0xF0, 0x00336699));
    // The stride in units of 8 bytes sits in the high half: dividing by 8 and shifting by 16 is
    // the same as shifting by 13 once the low three bits are cleared. A stride of 1280 (0x500)
    // gives 0x00A00000, and with the top bit set 0x80A00000.
    const DWORD pitch = (static_cast<DWORD>(board.Primary()->Stride()) & 0xFFF8) << 13 | 0x80000000;
    const DWORD base = board.Primary()->OffsetInVideoMemory() >> 3;
    // The order matters, since the whole list is compared and the command comes last. The 1 x 1
    // rectangle at (10, 20) gives the position 20 << 16 | 10 and a dimension of 0, because width
    // and height are stored less one.
    const std::vector<sim::RegisterWrite> want{{O2dMode, 4, 0x100},     {O2dFgColor, 4, 0x00336699}, {O2dDstBase, 4, base},
                                               {O2dPitch, 4, pitch},    {O2dDstPos, 4, 20u << 16 | 10},
                                               {O2dDimension, 4, 0},    {O2dCommand, 4, 0xF0002001}};
    EXPECT_EQ(EngineRegisterWrites(board.Board()), want);
    const auto decoded = regulator ? regulator->Counts().registerWrites - decodedBefore : 0;
    if (c.commandRuns) {
        // At least this many, because the processor may decode other register writes during the
        // same call.
        EXPECT_GE(decoded, want.size());
    } else {
        // In the direct build no write may have passed through the command processor.
        EXPECT_EQ(decoded, 0u);
    }
    if (!c.commandRuns) return;
    // RK20's pairs carry the register number in the 0xF0000000 form, RK50's
    // the plain offset under the manager's header.
    const std::vector<DWORD> ring = RingWords();
    const bool rk20 = c.chip.id == RK20.id;
    const auto pair = [&](DWORD offset, DWORD value) { return std::vector<DWORD>{rk20 ? run::PairWord(offset) : offset, value}; };
    std::vector<DWORD> run;
    // Lays the expected writes out as the ring should hold them: each register word followed by
    // its value, in the order of the writes.
    for (const sim::RegisterWrite& w : want) {
        const std::vector<DWORD> p = pair(w.offset, w.value);
        run.insert(run.end(), p.begin(), p.end());
    }
    EXPECT_TRUE(Contains(ring, run)) << "the fill's pairs in the chip's form";
    if (!rk20) {
        // The header is followed directly by the number of pairs, 7 for this fill.
        EXPECT_TRUE(Contains(ring, {0xFE000000, static_cast<DWORD>(want.size())})) << "under the manager's header";
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, OlderRoutineSets,
                         ::testing::Values(TableCase{RK10, false, false}, TableCase{RK10, true, false},
                                           TableCase{RK20, false, false}, TableCase{RK20, true, true},
                                           TableCase{RK50, false, false}, TableCase{RK50, true, true}),
                         [](const auto& info) {
                             return std::string(info.param.chip.name) + (info.param.commandBuffer ? "_AgpMode0" : "_AgpMode1");
                         });

// The reset of every mode set: 0x000 to 0x038 cleared in rising order, then
// the mode word; under RK20's hardware rotation also the rotation sizes, the
// windows, the rotation surface, and the primary mapped again.
class OlderReset : public ::testing::TestWithParam<Config> {};

TEST_P(OlderReset, ModeSetClearsTheEngineAndSetsItsMode) {
    const Config& c = GetParam();
    BltBoard board({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(board.Ready());
    ExpectTransport(c);
    std::vector<sim::RegisterWrite> want;
    // From 0x000 to 0x038 in steps of 4 is fifteen registers; the mode word makes the sixteenth
    // write.
    for (DWORD reg = 0; reg <= 0x038; reg += 4) want.push_back({reg, 4, 0});
    want.push_back({O2dMode, 4, board.Device().EngineMode});
    // The full list is compared, so any other engine register write since the log began would fail
    // the test too.
    EXPECT_EQ(EngineRegisterWrites(board.Board()), want) << "sixteen registers";
}

INSTANTIATE_TEST_SUITE_P(Chips, OlderReset,
                         ::testing::Values(Config{RK10, Mode640x480x16, false}, Config{RK20, Mode800x600x16, false},
                                           Config{RK20, Mode640x480x32, true}, Config{RK50, Mode640x480x8, true}),
                         ConfigName);

class OlderRotatedReset : public ::testing::TestWithParam<bool> {};

// Builds the expected reset without the primary's own window writes, cuts those out of what was
// logged, and compares the two. The window writes are checked separately, because their place in
// the sequence depends on the build.
TEST_P(OlderRotatedReset, Rk20GivesTheEngineItsRotationSurfaceAndMapsThePrimary) {
    const bool commandBuffer = GetParam();
    BltBoard board({.chip = RK20, .mode = Mode640x480x16, .commandBuffer = commandBuffer, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    ASSERT_EQ(board.Device().HardwareRotation, 1u);
    const GPESurf* turned = board.Device().RotationSurface;
    ASSERT_NE(turned, nullptr);
    std::vector<sim::RegisterWrite> want;
    for (DWORD reg = 0; reg <= 0x038; reg += 4) want.push_back({reg, 4, 0});
    want.push_back({O2dSrcRotationSize, 4, 0});
    want.push_back({O2dDstRotationSize, 4, 0});
    // Sixteen windows, 32 bytes apart, with six registers each make 96 writes of 0. Window 2,
    // register 3 is at 0x1E00 + 64 + 12 = 0x1E4C.
    for (DWORD i = 0; i < 16; ++i)
        for (DWORD w = 0; w < 6; ++w) want.push_back({0x1E00 + 32 * i + 4 * w, 4, 0});
    // Base and pitch are both given in units of 8 bytes.
    want.push_back({O2dRotationBase, 4, turned->OffsetInVideoMemory() >> 3});
    want.push_back({O2dRotationPitch, 4, static_cast<DWORD>(turned->Stride()) >> 3});
    const DWORD mode = board.Device().EngineMode;
    EXPECT_EQ(mode, 0x100u | 1);
    // The primary's window is programmed by the CPU: before the mode in the
    // direct build, after the run in the command-run build.
    std::vector<sim::RegisterWrite> writes = EngineRegisterWrites(board.Board());
    std::vector<sim::RegisterWrite> mapping;
    // At this point the list holds 15 + 2 + 96 + 2 = 115 writes, and the mode word has not been
    // added yet.
    const size_t windowsEnd = want.size();
    // Guards the iterator arithmetic below: the mode word and the six mapping writes must exist as
    // well, 122 writes in all.
    ASSERT_GE(writes.size(), windowsEnd + 1 + 6);
    // In the direct build the mapping takes indexes 115 to 120 and the mode follows at 121. In the
    // command-run build the mode is at 115 and the mapping at 116 to 121.
    const auto mapAt = writes.begin() + static_cast<long>(commandBuffer ? windowsEnd + 1 : windowsEnd);
    // Copied out before the erase, which invalidates the iterator.
    mapping.assign(mapAt, mapAt + 6);
    writes.erase(mapAt, mapAt + 6);
    want.push_back({O2dMode, 4, mode});
    EXPECT_EQ(writes, want);
    // Masking the low five bits maps the window's 32 bytes, 0x1E00 to 0x1E1F, onto its first
    // address.
    for (const sim::RegisterWrite& w : mapping) EXPECT_EQ(w.offset & ~0x1Fu, 0x1E00u) << "window 0";
    // The simulated window shows what the six writes add up to, so their values need not be listed
    // one by one.
    const sim::direct_access::WindowState primary = board.Board().Find<sim::direct_access::DirectWindows>()->Window(0);
    EXPECT_TRUE(primary.enabled);
    EXPECT_TRUE(primary.reciprocalMatches);
    EXPECT_EQ(primary.start, board.Primary()->OffsetInVideoMemory());
    EXPECT_EQ(primary.rotation, 1u);
}

INSTANTIATE_TEST_SUITE_P(Builds, OlderRotatedReset, ::testing::Values(false, true), BuildName);

}  // namespace
