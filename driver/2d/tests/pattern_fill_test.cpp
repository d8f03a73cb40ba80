// Pattern fills on the newer engine: every blit of the table, on RK60, RK70
// and RK80 at 8, 16 and 32 bpp with the command buffer off and on, must leave
// all of video memory as the class library's emulated blitter leaves it, and
// the pattern pool must hand out, take back and run out of entries as the
// driver relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/2d/pattern_pool.h"
#include "driver/2d/pattern_pool_alloc.h"
#include "driver/2d/tests/blt_scene.h"
#include "platform/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/gpe/pixel.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"

namespace {

using namespace blt_test;

// Searches the whole log, so a caller that wants to tie a message to one call clears the log just
// before it.
bool Logged(const std::string& text) {
    const std::vector<std::string> log = platform::DebugLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// 64 pixels of which no two are equal, so that any misplaced one shows.
void DistinctBrush(GPESurf* brush, DWORD salt) {
    const int bpp = brush->Bpp();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const auto i = static_cast<DWORD>(y * 8 + x);
            // The multipliers are odd, so 64 successive values stay distinct even when they wrap.
            // At 16 bpp with salt 11, pixel 63 is 66591 + 11, which wraps to 1066 and still meets
            // no other pixel.
            const DWORD v = bpp == 8 ? (i * 37 + salt) & 0xFF : bpp == 16 ? (i * 0x0421 + salt) & 0xFFFF : i * 0x01030507 + salt;
            gpe_pixel::Write(brush->GetPtr(0, y), x, bpp, v);
        }
}

// Puts the same ROP3 in both bytes, so 0x5A becomes 0x5A5A and the operation does not depend on a
// mask.
ULONG Rop4(BYTE rop3) { return static_cast<ULONG>(rop3) << 8 | rop3; }

struct PatternRow {
    std::string name;
    RECTL rect;
    // Where brush pixel (0, 0) is anchored, not where the fill starts. The brush pixel at x is (x
    // - origin.x) modulo 8, taken as non-negative: left 10 with origin 100 gives -90, which is
    // column 6. Rows with the origin right of or below the rectangle exercise these negative
    // differences.
    POINTL origin;
    BYTE rop3;
    // Left empty by the rows that are not clipped.
    std::vector<RECTL> clip;
};

// ROP3s of pattern and destination that use the pattern.
constexpr BYTE PATTERN_ROPS[] = {0xF0, 0x5A, 0xA5, 0x0F, 0x05, 0x0A, 0x50, 0x5F, 0xA0, 0xAF, 0xF5, 0xFA};

std::vector<PatternRow> Rows(LONG w, LONG h) {
    std::vector<PatternRow> rows = {
        {"1x1", {5, 7, 6, 8}, {0, 0}, 0xF0, {}},
        {"full screen", {0, 0, w, h}, {0, 0}, 0xF0, {}},
        {"unaligned, origin inside", {13, 21, 190, 149}, {37, 45}, 0xF0, {}},
        {"origin left of the rectangle", {50, 30, 131, 97}, {3, 35}, 0x5A, {}},
        {"origin right of the rectangle", {10, 10, 70, 60}, {100, 13}, 0xF0, {}},
        {"origin below the rectangle", {22, 9, 81, 40}, {0, 301}, 0xA5, {}},
        {"origin (0, 3)", {17, 19, 83, 71}, {0, 3}, 0xF0, {}},
        {"origin (1, 0)", {17, 19, 83, 71}, {1, 0}, 0xF0, {}},
        {"clipped to three rectangles", {10, 10, 300, 200}, {5, 6}, 0x0F, {{0, 0, 40, 400}, {100, 50, 120, 60}, {250, 150, 600, 190}}},
    };
    // The names carry the ROP in decimal, so a trace of "ROP3 240" means 0xF0. Origin x is 4 here,
    // so at 8 bpp on the newer engine these rows check the fall-back to the emulation, and only
    // the rows with origin x 0 reach the engine.
    for (const BYTE rop : PATTERN_ROPS) rows.push_back({"ROP3 " + std::to_string(rop), {31, 17, 131, 77}, {4, 2}, rop, {}});
    return rows;
}

struct Config {
    ChipCase chip;
    ModeRow mode;
    bool commandBuffer;
};

// The test framework requires unique names within an instantiation. The mode enters only by its
// depth, so two modes of equal depth for the same chip and build would collide.
std::string ConfigName(const ::testing::TestParamInfo<Config>& info) {
    return std::string(info.param.chip.name) + "_" + std::to_string(info.param.mode.bpp) + "bpp_" +
           (info.param.commandBuffer ? "CommandBuffer" : "Direct");
}

class PatternCompare : public ::testing::TestWithParam<Config> {};

// Matching pixels alone would also pass if the driver handed every fill to the emulation, so each
// row also checks whether the engine ran.
TEST_P(PatternCompare, EveryRowLeavesTheEmulatedPixels) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    DistinctBrush(scene.brush, 11);
    for (const PatternRow& row : Rows(scene.width, scene.height)) {
        SCOPED_TRACE(row.name);
        for (GPESurf* dst : {scene.primary, scene.offscreen}) {
            Blit b{.dst = dst, .dstRect = row.rect, .brush = scene.brush, .rop4 = Rop4(row.rop3), .brushOrigin = row.origin,
                   .clip = row.clip};
            // Keeps the rectangle within 200 x 150 for the off-screen surface: "full screen"
            // becomes {0, 0, 200, 150}. Origin and clip list stay as they are, so for the clipped
            // row, cut to {10, 10, 200, 150}, the third clip rectangle at (250, 150) no longer
            // touches the fill.
            if (dst == scene.offscreen) b.dstRect = {row.rect.left % 150, row.rect.top % 100,
                                                    std::min<LONG>(row.rect.right, 200), std::min<LONG>(row.rect.bottom, 150)};
            if (b.dstRect.left >= b.dstRect.right || b.dstRect.top >= b.dstRect.bottom) continue;
            // One blit for each comparison, so that the operation count belongs to this row and
            // surface alone.
            const Comparison result = scene.harness.Compare({b});
            EXPECT_TRUE(result.same) << result.difference;
            // The newer engine cannot start an 8-bpp pattern at another column.
            if (c.mode.bpp == 8 && row.origin.x != 0 && !IsOlderEngine(c.chip))
                EXPECT_EQ(result.engineOperations, 0u) << "an 8-bpp origin x other than 0 is emulated";
            else
                EXPECT_GT(result.engineOperations, 0u) << "fell back to the emulation";
        }
    }
    EXPECT_TRUE(scene.board.Engine()->Faults().Faults().empty());
}

std::vector<Config> Configs() {
    std::vector<Config> configs;
    for (const ChipCase& chip : NewerEngineChips)
        for (const ModeRow& mode : {Mode640x480x8, Mode800x600x16, Mode1024x768x32})
            for (const bool commandBuffer : {false, true}) configs.push_back({chip, mode, commandBuffer});
    return configs;
}

INSTANTIATE_TEST_SUITE_P(Chips, PatternCompare, ::testing::ValuesIn(Configs()), ConfigName);

// The older engine (RK10 has no command buffer).
std::vector<Config> OlderConfigs() {
    std::vector<Config> configs;
    // Three modes with two builds give six configurations for a chip, but only three for RK10,
    // whose command-buffer half is left out.
    for (const ChipCase& chip : OlderEngineChips)
        for (const ModeRow& mode : {Mode640x480x8, Mode800x600x16, Mode1024x768x32})
            for (const bool commandBuffer : {false, true})
                if (!(commandBuffer && chip.id == RK10.id)) configs.push_back({chip, mode, commandBuffer});
    return configs;
}

// The suite is instantiated a second time, which needs a prefix of its own.
INSTANTIATE_TEST_SUITE_P(OlderChips, PatternCompare, ::testing::ValuesIn(OlderConfigs()), ConfigName);

// The engine runs queued operations late and reads their pattern when they
// run: the second fill takes the entry the first just gave back, and must
// not change the pattern under it.
class DeferredPatterns : public ::testing::TestWithParam<Config> {};

// The rectangles overlap in {60, 50, 110, 90} and the second ROP combines the brush with what is
// already there, so a wrong first pattern or a swapped order shows in the result. Both origins
// have x 0; otherwise the 8-bpp RK60 case would be emulated and the count of two would fail.
TEST_P(DeferredPatterns, BackToBackFillsWithDifferentBrushesBothComeOutRight) {
    const Config& c = GetParam();
    Scene scene({.chip = c.chip, .mode = c.mode, .commandBuffer = c.commandBuffer});
    ASSERT_TRUE(scene.Ready());
    GPESurf* second = scene.board.SystemSurface(8, 8, scene.brush->Format());
    DistinctBrush(scene.brush, 3);
    // At 8 bpp the two brushes differ by 197 at every position, so a pattern overwritten too early
    // cannot look right by chance.
    DistinctBrush(second, 200);
    scene.board.Engine()->SetTiming(sim::engine2d::Timing::Deferred, 1000);
    const Comparison result = scene.harness.Compare(
        {Blit{.dst = scene.primary, .dstRect = {10, 10, 110, 90}, .brush = scene.brush, .rop4 = 0xF0F0},
         Blit{.dst = scene.primary, .dstRect = {60, 50, 160, 130}, .brush = second, .rop4 = 0x5A5A, .brushOrigin = {0, 5}}});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 2u);
}

INSTANTIATE_TEST_SUITE_P(Chips, DeferredPatterns,
                         ::testing::Values(Config{RK60, Mode640x480x8, false}, Config{RK70, Mode800x600x16, true},
                                           Config{RK80, Mode800x600x16, false}, Config{RK80, Mode1024x768x32, true},
                                           Config{RK10, Mode640x480x8, false}, Config{RK20, Mode800x600x16, true},
                                           Config{RK50, Mode1024x768x32, true}),
                         ConfigName);

class PatternPoolTest : public ::testing::Test {
protected:
    BltBoard board{{.chip = RK70, .mode = Mode800x600x16}};
};

TEST_F(PatternPoolTest, ReleasedEntryComesBackAndTheSixtyFirstRequestFails) {
    ASSERT_TRUE(board.Ready());
    PatPoolEntry* first = NewPatFromPool(gpe16Bpp);
    ASSERT_NE(first, nullptr);
    ReleasePattern(first);
    // This call also takes the entry again. That is why the list below starts with `first` already
    // held and asks for only 59 more.
    EXPECT_EQ(NewPatFromPool(gpe16Bpp), first) << "the cursor stays on a released entry";

    std::vector<PatPoolEntry*> held{first};
    for (int i = 1; i < 60; ++i) held.push_back(NewPatFromPool(gpe16Bpp));
    EXPECT_EQ(std::count(held.begin(), held.end(), nullptr), 0);
    // Sorting puts equal pointers side by side, which std::unique needs to find a duplicate;
    // getting end() back means there was none.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(std::unique(held.begin(), held.end()), held.end()) << "sixty different entries";
    platform::ClearDebugLog();
    // All sixty 16-bpp entries are held now, so this is the sixty-first request.
    EXPECT_EQ(NewPatFromPool(gpe16Bpp), nullptr);
    EXPECT_TRUE(Logged("Tamber::NewPatFromPool --> Not enough pattern pool! "));
    // Other depths have pools of their own.
    EXPECT_NE(NewPatFromPool(gpe32Bpp), nullptr);

    platform::ClearDebugLog();
    // An unsupported format returns null just as an empty pool does; only the logged message tells
    // the two apart.
    EXPECT_EQ(NewPatFromPool(5), nullptr);
    EXPECT_TRUE(Logged("Tamber::NewPatFromPool --> Not support pattern format! "));
}

TEST_F(PatternPoolTest, SolidColourFillsThePatternAsGiven) {
    ASSERT_TRUE(board.Ready());
    GPESurf* dst = board.Primary();
    RECTL r{0, 0, 8, 8};
    // Zeroed parameters name no brush, so the pattern has to come from solidColor.
    GPEBltParms parms{};
    parms.pDst = dst;
    parms.prclDst = &r;
    parms.solidColor = 0x1234;
    PatPoolEntry* entry = vPatRealize(&board.Device(), &parms);
    ASSERT_NE(entry, nullptr);
    const auto* words = static_cast<const DWORD*>(entry->surface->Buffer());
    // An 8 x 8 pattern at 16 bpp is 128 bytes, or 32 DWORDs, each holding the colour 0x1234 twice.
    EXPECT_TRUE(std::all_of(words, words + 32, [](DWORD w) { return w == 0x12341234u; }));
    ReleasePattern(entry);
}

TEST_F(PatternPoolTest, BlitWhileEveryEntryIsHeldIsEmulated) {
    ASSERT_TRUE(board.Ready());
    std::vector<PatPoolEntry*> held;
    // Takes the whole pool of the mode's own depth, so the driver finds no entry for the brush.
    // PatternCompare expects 16-bpp fills like this one on the engine, so the zero count below
    // comes from the empty pool.
    for (int i = 0; i < 60; ++i) held.push_back(NewPatFromPool(gpe16Bpp));
    GPESurf* brush = board.SystemSurface(8, 8, gpe16Bpp);
    DistinctBrush(brush, 9);
    BltHarness harness(board);
    const Comparison result = harness.Compare(
        {Blit{.dst = board.Primary(), .dstRect = {20, 30, 120, 90}, .brush = brush, .rop4 = 0xF0F0, .brushOrigin = {2, 1}}});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 0u);
    for (PatPoolEntry* e : held) ReleasePattern(e);
}

// A video heap that runs out while the pools are filled: the filling stops
// with 0, and no entry without a surface is ever handed out. The test takes
// the heap itself and leaves room for part of the pools only.
TEST(PatternPoolExhaustedHeap, NoEntryWithoutASurfaceIsUsed) {
    BltBoard board({.chip = RK70, .mode = Mode800x600x16, .videoMemory = 8u << 20});
    ASSERT_TRUE(board.Ready());
    // The pools are already filled once the board is up; their memory must return to the heap
    // before the test can use it up.
    FreePatternPool();
    std::vector<GPESurf*> taken;
    // Each surface is 64 pixels of 4 bytes, 256 bytes, the size of one 32-bpp pattern. The pointer
    // is reset every round so that a failed call cannot pass off the previous surface as a new
    // one.
    for (GPESurf* s = nullptr; board.Device().AllocSurface(&s, 64, 1, gpe32Bpp, GPE_REQUIRE_VIDEO_MEMORY) == S_OK && s;
         s = nullptr)
        taken.push_back(s);
    ASSERT_GT(taken.size(), 100u);
    // Room for 100 surfaces against three pools of 60 entries. At one slot an entry, the 8-bpp
    // pool takes 60, the 16-bpp pool gets the other 40 and the 32-bpp pool none. The checks below
    // rely on the pools being filled in that order.
    for (int i = 0; i < 100; ++i) {
        delete taken.back();
        taken.pop_back();
    }
    EXPECT_EQ(AllocPatternPool(&board.Device()), 0u);
    const PatPoolEntry* pool16 = PatternPoolEntries(gpe16Bpp);
    EXPECT_NE(PatternPoolEntries(gpe8Bpp)[59].surface, nullptr);
    EXPECT_EQ(pool16[59].surface, nullptr);
    EXPECT_EQ(PatternPoolEntries(gpe32Bpp)[0].surface, nullptr);
    EXPECT_EQ(NewPatFromPool(gpe32Bpp), nullptr);

    std::vector<PatPoolEntry*> got;
    // One request more than the pool has entries, so the search has to get past those without a
    // surface. Null results are dropped here and show up as a count below 60.
    for (int i = 0; i < 61; ++i)
        if (PatPoolEntry* e = NewPatFromPool(gpe16Bpp)) got.push_back(e);
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), 60u);
    for (PatPoolEntry* e : got) EXPECT_NE(e->surface, nullptr);
    for (PatPoolEntry* e : got) ReleasePattern(e);

    GPESurf* brush = board.SystemSurface(8, 8, gpe16Bpp);
    DistinctBrush(brush, 1);
    BltHarness harness(board);
    // More fills than a full pool has entries, so the cursor must come round to usable entries
    // again and again. The rectangle moves 3 pixels a step and ends at {207, 207, 247, 237}, well
    // inside the screen.
    for (int i = 0; i < 70; ++i) {
        const LONG at = 3 * i;
        const Comparison result = harness.Compare(
            {Blit{.dst = board.Primary(), .dstRect = {at, at, at + 40, at + 30}, .brush = brush, .rop4 = 0x5A5A}});
        ASSERT_TRUE(result.same) << result.difference;
        ASSERT_GT(result.engineOperations, 0u);
    }
    for (GPESurf* s : taken) delete s;
}

// Through the graphics subsystem: the DDI realises the brush and hands its
// origin to the driver as in use.
TEST(PatternThroughGdi, PatBltWithAnOriginLeavesTheEmulatedScreen) {
    sim::BoardConfig config;
    config.chipId = RK80.id;
    config.videoMemory = 8u << 20;
    sim::Board board(config);
    board.Install();
    // The settings must be in the registry before StartDisplay brings the driver up. Rotation
    // stays 0 because the test compares rows of raw surface memory.
    platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", Mode800x600x16.row);
    platform::SetRegistryDword(kDriverKey, u"PCI_AGPMode", 0);
    platform::SetRegistryDword(kDriverKey, u"RotationDegree", 0);
    ASSERT_TRUE(gdi::StartDisplay(u"Orvasta.dll", 1, 0));
    HDC screen = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    const int w = GetDeviceCaps(screen, HORZRES), h = GetDeviceCaps(screen, VERTRES);
    HDC reference = CreateCompatibleDC(screen);
    // Same size and depth as the screen, so rows can be compared byte for byte. It is created
    // without initial bits, so its contents are undefined until BLACKNESS clears it.
    HBITMAP bitmap = CreateBitmap(w, h, 1, 16, nullptr);
    SelectObject(reference, bitmap);
    WORD bits[64];
    for (int i = 0; i < 64; ++i) bits[i] = static_cast<WORD>(i * 0x0421 + 7);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 16, bits);
    HBRUSH brush = CreatePatternBrush(pattern);

    sim::engine2d::Engine2D& engine = *board.Find<sim::engine2d::Engine2D>();
    const size_t before = engine.Executed().size();
    // Both contexts get the same calls in the same order. PATINVERT overlaps the PATCOPY area, so
    // it tests the pattern against black and against earlier pattern pixels. With origin (5, 3)
    // the PATCOPY at (13, 21) starts at brush pixel (0, 2).
    for (HDC dc : {screen, reference}) {
        SelectObject(dc, brush);
        EXPECT_TRUE(PatBlt(dc, 0, 0, w, h, BLACKNESS));
        SetBrushOrgEx(dc, 5, 3, nullptr);
        EXPECT_TRUE(PatBlt(dc, 13, 21, 300, 200, PATCOPY));
        EXPECT_TRUE(PatBlt(dc, 200, 150, 171, 97, PATINVERT));
    }
    // Queued operations must finish before the surface memory is read directly below.
    engine.Drain();
    // At least two, for PATCOPY and PATINVERT; whether the clear runs on the engine is left open.
    EXPECT_GE(engine.Executed().size(), before + 2) << "the brush fills are the engine's";

    const SURFOBJ* drawn = gdi::SurfaceOf(screen);
    const SURFOBJ* emulated = gdi::SurfaceOf(reference);
    ASSERT_TRUE(drawn && emulated);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
        const auto* a = static_cast<const BYTE*>(drawn->pvScan0) + static_cast<ptrdiff_t>(y) * drawn->lDelta;
        const auto* b = static_cast<const BYTE*>(emulated->pvScan0) + static_cast<ptrdiff_t>(y) * emulated->lDelta;
        // Two bytes a pixel over the visible width only, so padding up to the stride is not
        // compared.
        if (std::memcmp(a, b, static_cast<size_t>(w) * 2) != 0) {
            ++wrong;
            ADD_FAILURE() << "row " << y << " differs";
        }
    }
    for (HDC dc : {screen, reference}) SelectObject(dc, nullptr);
    DeleteObject(brush);
    DeleteObject(pattern);
    DeleteDC(reference);
    // The bitmap goes only after the context it was selected into.
    DeleteObject(bitmap);
    DeleteDC(screen);
    reinterpret_cast<PFN_DrvDisableSurface>(gdi::DriverEntry(INDEX_DrvDisableSurface))(gdi::Device(0));
}

}  // namespace
