// What the accelerated alpha blend leaves to the class library: each request
// is made on the screen and on system-memory copies, which the library
// draws; the screen must hold the library's pixels, the call give the
// library's result, and the 3D engine must not have drawn. Also the gradient
// fill, which the hook hands on unchanged, and requests reaching outside
// their surfaces, with a guard surface after them.
#include <functional>
#include <string>
#include <vector>

#include "driver/3dutils/tests/blend_screen.h"
#include "platform/gpe/gpe_surf.h"

namespace blend_test {
namespace {

// Large enough for the source rectangles used below: 60x40 from (5, 5) ends at (65, 45), and the
// largest taken from the origin is 100x64.
constexpr int SW = 120, SH = 80;

// One request against the screen and the same against the copies.
struct Pair {
    HDC dst, src;
};

// A row's request runs twice, first on the screen and then on the copies, so it must draw only
// through the pair it is given and leave no state behind that would change the second run.
struct FallbackCase {
    std::string name;
    // Makes the request; `pair` is the screen's or the reference's.
    std::function<BOOL(BlendScreen&, const Pair& pair)> request;
    // Decides two expectations at once: one engine draw instead of none, and a colour tolerance of
    // one level instead of an exact match.
    bool accelerated = false;  // the contrast rows the 3D engine does draw
    int sourceBpp = 16;
    bool perPixelSource = false;
};
// GoogleTest finds this by its name and argument types and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

// The last field, the alpha format, is 0, so the constant alpha alone weights the source.
BLENDFUNCTION Constant(BYTE alpha) { return BLENDFUNCTION{AC_SRC_OVER, 0, alpha, 0}; }

// Source and destination share one width and height, so a request made through here never
// stretches.
BOOL Blend(const Pair& p, int x, int y, int w, int h, int sx, int sy, BLENDFUNCTION bf) {
    return AlphaBlend(p.dst, x, y, w, h, p.src, sx, sy, w, h, bf);
}

// The driver's DDI alpha-blend entry called directly with a translation the
// graphics subsystem's calls above never make.
BOOL BlendWithTable(const Pair& p) {
    ULONG table[256];
    // Repeats the index in both bytes, so entry 0x12 holds 0x1212. The reference call gets the
    // same table, which leaves the two results comparable.
    for (ULONG i = 0; i < 256; ++i) table[i] = i * 0x0101;
    XLATEOBJ xlate{XO_TABLE, PAL_INDEXED, PAL_BITFIELDS, 256, table, {}, {}};
    CLIPOBJ clip{};
    // Both rectangles are 60x40, the size used by most rows, so stretching plays no part and the
    // translation is what sets this request apart.
    RECTL d{30, 20, 90, 60}, s{5, 5, 65, 45};
    BLENDOBJ blend{Constant(128)};
    // Fetches the function from the driver's own entry table, so the call takes the same way in as
    // one from the graphics subsystem.
    auto entry = reinterpret_cast<PFN_DrvAlphaBlend>(gdi::DriverEntry(INDEX_DrvAlphaBlend));
    return entry(const_cast<SURFOBJ*>(gdi::SurfaceOf(p.dst)), const_cast<SURFOBJ*>(gdi::SurfaceOf(p.src)), &clip,
                 &xlate, &d, &s, &blend, nullptr);
}

// Names become test name suffixes, so they must be unique and alphanumeric. The overlap rows blend
// the 100x60 block at (50, 40) onto its own surface. Moved down to y = 50, a pass from the top
// would overwrite source rows before reading them, and a level move right does the same within a
// row. Moved up to y = 30, each row is read before it is overwritten, and that is the contrast row
// the engine draws.
const FallbackCase FallbackCases[] = {
    {"BlendFlags2SetsLastError87",
     [](BlendScreen&, const Pair& p) { return Blend(p, 30, 20, 60, 40, 5, 5, BLENDFUNCTION{AC_SRC_OVER, 2, 128, 0}); }},
    {"BlendOperationOtherThanOver",
     [](BlendScreen&, const Pair& p) { return Blend(p, 30, 20, 60, 40, 5, 5, BLENDFUNCTION{1, 0, 128, 0}); }},
    {"PerPixelAlphaFrom16BitSource",
     [](BlendScreen&, const Pair& p) {
         // AC_SRC_ALPHA is defined for 32-bit sources; here the flag comes with a 16-bit one, and
         // the library's answer, whatever it is, sets the expectation.
         return Blend(p, 30, 20, 60, 40, 5, 5, BLENDFUNCTION{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA});
     }},
    {"OverlappingOneSurfaceDestinationBelow",
     [](BlendScreen&, const Pair& p) { return Blend(Pair{p.dst, p.dst}, 60, 50, 100, 60, 50, 40, Constant(100)); }},
    {"OverlappingOneSurfaceLevelDestinationRight",
     [](BlendScreen&, const Pair& p) { return Blend(Pair{p.dst, p.dst}, 60, 40, 100, 60, 50, 40, Constant(100)); }},
    {"OverlappingOneSurfaceDestinationAbove",
     [](BlendScreen&, const Pair& p) { return Blend(Pair{p.dst, p.dst}, 60, 30, 100, 60, 50, 40, Constant(100)); },
     true},
    {"ComplexClip",
     [](BlendScreen&, const Pair& p) {
         // The gap between the parts, columns 50 to 69, runs through the destination's columns 30
         // to 89. No single rectangle can describe what is left, columns 30 to 49 and 70 to 89.
         const RECT parts[] = {{0, 0, 50, 480}, {70, 0, 640, 480}};
         SetClipRects(p.dst, parts, 2);
         const BOOL ok = Blend(p, 30, 20, 60, 40, 5, 5, Constant(128));
         // Lifts the clip again so that it does not outlast the request on this device context.
         SetClipRects(p.dst, nullptr, 0);
         return ok;
     }},
    {"ColourTranslationTable", [](BlendScreen&, const Pair& p) { return BlendWithTable(p); }},
    {"ClassLibrarySystemMemorySource",
     [](BlendScreen& screen, const Pair& p) {
         // The screen's request reads a system-memory bitmap too.
         const Image picture = Get(p.src, SW, SH, 16);
         // Only the source is replaced; the destination stays the screen or its copy. The pixels
         // come from the pair's own source, so both runs blend the same picture.
         const Pair system{p.dst, screen.SystemBitmap(picture)};
         return Blend(system, 30, 20, 60, 40, 5, 5, Constant(128));
     }},
};

class AlphaBlendFallback : public ::testing::TestWithParam<FallbackCase> {};

// Starts the screen and the system-memory copies from the same two images, makes the request on
// each, then compares the draw count, result, last error and pixels.
TEST_P(AlphaBlendFallback, GoesToTheLibrarysEntryAndGivesItsPixels) {
    const FallbackCase& c = GetParam();
    BlendScreen screen({});
    ASSERT_TRUE(screen.Ready());
    const int W = screen.Width(), H = screen.Height();
    const Image background = RandomImage(W, H, 16, 7);
    const Image picture = RandomImage(SW, SH, c.sourceBpp, 8, c.perPixelSource);
    Put(screen.Screen(), background);
    HDC source = screen.DeviceBitmap(SW, SH, c.sourceBpp);
    Put(source, picture);
    // Built from the original images, not read back from the screen, so a fault in the upload
    // would show up as a difference too.
    const Pair reference{screen.SystemBitmap(background), screen.SystemBitmap(picture)};

    // Counted after the uploads, so that only the request itself can move the number.
    const unsigned draws = screen.Draws();
    // A successful call need not clear the last error, so both runs start from 0 and the value is
    // saved before another call can replace it.
    SetLastError(0);
    const BOOL got = c.request(screen, Pair{screen.Screen(), source});
    const DWORD gotError = GetLastError();
    // The contrast row must add exactly one draw, which proves that the counter sees the engine;
    // without it, an unchanged count would say little.
    EXPECT_EQ(screen.Draws(), draws + (c.accelerated ? 1 : 0));
    SetLastError(0);
    const BOOL want = c.request(screen, reference);
    EXPECT_EQ(got, want);
    EXPECT_EQ(gotError, GetLastError());
    // Reads back the whole screen, so stray pixels outside the destination rectangle count as
    // differences too.
    const Image shown = Get(screen.Screen(), W, H, 16);
    const auto memory = [&](int x, int y) { return ChannelsOf(shown.At(x, y), 16); };
    // The engine's one rounding may differ from the library's two by a level.
    EXPECT_EQ(CountDifferences(memory, Get(reference.dst, W, H, 16), c.accelerated ? 1 : 0, "library"), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, AlphaBlendFallback, ::testing::ValuesIn(FallbackCases),
                         [](const auto& info) { return info.param.name; });

// The comparison above would also pass if both sides gave the same wrong answer; this test pins
// the failure and the error code themselves.
TEST(AlphaBlendFallbackErrors, BlendFlagsAndOperationGiveLastError87) {
    BlendScreen screen({});
    ASSERT_TRUE(screen.Ready());
    HDC source = screen.DeviceBitmap(SW, SH, 16);
    // Each function has a single bad field: flags 2 with a valid operation, then operation 1 with
    // valid flags.
    for (const BLENDFUNCTION bf : {BLENDFUNCTION{AC_SRC_OVER, 2, 128, 0}, BLENDFUNCTION{1, 0, 128, 0}}) {
        // Cleared on each pass, so the first call's error cannot satisfy the check on the second.
        SetLastError(0);
        EXPECT_FALSE(Blend(Pair{screen.Screen(), source}, 30, 20, 60, 40, 5, 5, bf));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// The driver's own surface in system memory: made once video memory is
// used up, it passes the driver-surface test but has no offset the engine
// could read.
TEST(AlphaBlendFallbackMemory, DriverSurfaceInSystemMemoryGoesToTheLibrary) {
    // 8 MB holds at most four of the 2 MB bitmaps made below (1024 x 1024 x 2 bytes), so eight
    // attempts are enough to run out.
    BlendScreen screen({.videoMemory = 8u << 20});
    ASSERT_TRUE(screen.Ready());
    HDC system = nullptr;
    // The earlier bitmaps are kept, not deleted, because it is their memory that forces a later
    // one out of video memory.
    for (int i = 0; i < 8 && !system; ++i) {
        HDC dc = screen.DeviceBitmap(1024, 1024, 16);
        const auto* surf = static_cast<const GPESurf*>(gdi::SurfaceOf(dc)->dhsurf);
        // A null handle would mean the bitmap is not the driver's own surface, and the case under
        // test would not arise.
        ASSERT_NE(surf, nullptr);
        if (!surf->InVideoMemory()) system = dc;
    }
    ASSERT_NE(system, nullptr) << "video memory never ran out";
    const int W = screen.Width(), H = screen.Height();
    const Image background = RandomImage(W, H, 16, 3);
    const Image picture = RandomImage(SW, SH, 16, 4);
    Put(screen.Screen(), background);
    // The blend reads no further than (65, 45), inside the 120x80 picture, so the rest of the
    // large bitmap does not matter.
    Put(system, picture);
    const Pair reference{screen.SystemBitmap(background), screen.SystemBitmap(picture)};
    const unsigned draws = screen.Draws();
    EXPECT_TRUE(Blend(Pair{screen.Screen(), system}, 30, 20, 60, 40, 5, 5, Constant(90)));
    EXPECT_EQ(screen.Draws(), draws);
    EXPECT_TRUE(Blend(reference, 30, 20, 60, 40, 5, 5, Constant(90)));
    const Image shown = Get(screen.Screen(), W, H, 16);
    const auto memory = [&](int x, int y) { return ChannelsOf(shown.At(x, y), 16); };
    EXPECT_EQ(CountDifferences(memory, Get(reference.dst, W, H, 16), 0, "library"), 0);
}

// Chips without the newer 3D core's present, and those without a 3D engine.
struct ChipCase {
    const char* name;
    WORD id;
};
void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

class AlphaBlendWithoutPresent : public ::testing::TestWithParam<ChipCase> {};

// Makes one blend at equal size and one stretched from 60x40 to 90x70 on each pair. The two
// destinations lie apart, so neither hides the other's pixels.
TEST_P(AlphaBlendWithoutPresent, AlwaysUsesTheLibrarysEntry) {
    BlendScreen screen({.chip = GetParam().id});
    ASSERT_TRUE(screen.Ready());
    const int W = screen.Width(), H = screen.Height();
    const Image background = RandomImage(W, H, 16, 5);
    const Image picture = RandomImage(SW, SH, 16, 6);
    Put(screen.Screen(), background);
    HDC source = screen.DeviceBitmap(SW, SH, 16);
    Put(source, picture);
    const Pair reference{screen.SystemBitmap(background), screen.SystemBitmap(picture)};
    const unsigned draws = screen.Draws();
    for (const Pair& p : {Pair{screen.Screen(), source}, reference}) {
        EXPECT_TRUE(Blend(p, 30, 20, 60, 40, 5, 5, Constant(77)));
        EXPECT_TRUE(AlphaBlend(p.dst, 200, 100, 90, 70, p.src, 5, 5, 60, 40, Constant(200)));
    }
    // Checked once for both pairs: neither the screen's requests nor those on the copies may reach
    // the engine.
    EXPECT_EQ(screen.Draws(), draws);
    const Image shown = Get(screen.Screen(), W, H, 16);
    const auto memory = [&](int x, int y) { return ChannelsOf(shown.At(x, y), 16); };
    EXPECT_EQ(CountDifferences(memory, Get(reference.dst, W, H, 16), 0, "library"), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, AlphaBlendWithoutPresent,
                         ::testing::Values(ChipCase{"RK10", 0x3344}, ChipCase{"RK20", 0x3157}, ChipCase{"RK50", 0x3371},
                                           ChipCase{"RK30", 0x3225}, ChipCase{"RK40", 0x3343}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs each mode on the screen and on a system-memory copy, comparing result and last error per
// mode and the pixels once at the end.
TEST(GradientFillHook, EqualsTheLibrarysFillAndRefusals) {
    BlendScreen screen({});
    ASSERT_TRUE(screen.Ready());
    const int W = screen.Width(), H = screen.Height();
    const Image background = RandomImage(W, H, 16, 9);
    Put(screen.Screen(), background);
    HDC reference = screen.SystemBitmap(background);
    TRIVERTEX v[] = {{40, 30, 0xFF00, 0x1000, 0x8000, 0}, {300, 200, 0x0000, 0xF000, 0x2000, 0},
                     {320, 220, 0x4000, 0x4000, 0xFF00, 0}, {600, 460, 0xA000, 0x0000, 0x0000, 0}};
    // The second rectangle names its lower right vertex (600, 460) before its upper left (320,
    // 220), so corners in reverse order are covered too.
    GRADIENT_RECT rects[] = {{0, 1}, {3, 2}};
    for (ULONG mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V, GRADIENT_FILL_TRIANGLE}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        SetLastError(0);
        const BOOL got = GradientFill(screen.Screen(), v, 4, rects, 2, mode);
        const DWORD gotError = GetLastError();
        SetLastError(0);
        EXPECT_EQ(got, GradientFill(reference, v, 4, rects, 2, mode));
        EXPECT_EQ(gotError, GetLastError());
        // Fixes the result itself: the rectangle modes succeed and the triangle mode is refused.
        // Equal results alone would also allow both sides to refuse everything.
        EXPECT_EQ(got, mode != GRADIENT_FILL_TRIANGLE);
    }
    const Image shown = Get(screen.Screen(), W, H, 16);
    const auto memory = [&](int x, int y) { return ChannelsOf(shown.At(x, y), 16); };
    EXPECT_EQ(CountDifferences(memory, Get(reference, W, H, 16), 0, "library"), 0);
}

// Direct DDI calls whose destination reaches past the destination surface,
// or whose surface is wider than the present's 12-bit fields: drawn by the
// library, inside the surface, the guard surface after it untouched.
struct OutsideCase {
    const char* name;
    int width, height;  // of the destination surface
    RECTL dst;
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

class AlphaBlendOutside : public ::testing::TestWithParam<OutsideCase> {};

// Calls the driver's entry directly, so the rectangle arrives exactly as the case gives it, then
// checks both the target and the guard behind it.
TEST_P(AlphaBlendOutside, DrawnByTheLibraryInsideTheSurface) {
    const OutsideCase& c = GetParam();
    BlendScreen screen({});
    ASSERT_TRUE(screen.Ready());
    HDC target = screen.DeviceBitmap(c.width, c.height, 16);
    // Must be allocated after the target: a write running past the target's end is meant to land
    // here. The address check below confirms the order.
    HDC guard = screen.DeviceBitmap(64, 16, 16);
    HDC source = screen.DeviceBitmap(SW, SH, 16);
    const SURFOBJ* t = gdi::SurfaceOf(target);
    const SURFOBJ* g = gdi::SurfaceOf(guard);
    ASSERT_GT(static_cast<const BYTE*>(g->pvScan0), static_cast<const BYTE*>(t->pvScan0)) << "guard after the target";
    const Image background = RandomImage(c.width, c.height, 16, 10);
    const Image picture = RandomImage(SW, SH, 16, 11);
    const Image sentinel = RandomImage(64, 16, 16, 12);
    Put(target, background);
    Put(source, picture);
    Put(guard, sentinel);
    const Pair reference{screen.SystemBitmap(background), screen.SystemBitmap(picture)};

    CLIPOBJ clip{};  // trivial: nothing said about the surface's edges
    XLATEOBJ xlate{XO_TRIVIAL, 0, 0, 0, nullptr, {}, {}};
    BLENDOBJ blend{Constant(140)};
    auto entry = reinterpret_cast<PFN_DrvAlphaBlend>(gdi::DriverEntry(INDEX_DrvAlphaBlend));
    const auto call = [&](const Pair& p) {
        // The source takes the destination's full, uncut size, so it stays unstretched: 100x64 for
        // the first three cases and 100x8 for the last, all within the 120x80 picture. Fresh
        // rectangles are made for each call, as the entry gets pointers to them.
        RECTL d = c.dst, s{0, 0, c.dst.right - c.dst.left, c.dst.bottom - c.dst.top};
        return entry(const_cast<SURFOBJ*>(gdi::SurfaceOf(p.dst)), const_cast<SURFOBJ*>(gdi::SurfaceOf(p.src)), &clip,
                     &xlate, &d, &s, &blend, nullptr);
    };
    const unsigned draws = screen.Draws();
    // The two calls use separate surfaces, so the order in which they are evaluated does not
    // matter.
    EXPECT_EQ(call(Pair{target, source}), call(reference));
    EXPECT_EQ(screen.Draws(), draws);
    const Image drawn = Get(target, c.width, c.height, 16);
    const auto memory = [&](int x, int y) { return ChannelsOf(drawn.At(x, y), 16); };
    EXPECT_EQ(CountDifferences(memory, Get(reference.dst, c.width, c.height, 16), 0, "library"), 0);
    // The guard must still match its own pattern exactly; the comparison of the target cannot see
    // writes beyond its end.
    const Image after = Get(guard, 64, 16, 16);
    const auto guarded = [&](int x, int y) { return ChannelsOf(after.At(x, y), 16); };
    EXPECT_EQ(CountDifferences(guarded, sentinel, 0, "guard"), 0);
}

// PartlyOutside leaves 28x24 pixels inside the 128x64 surface, and AboveAndLeft leaves 50x34, fed
// from source pixel (50, 30) on. WhollyOutside leaves none. In WiderThan4095 the rectangle ends at
// 4090, inside the surface, so only the surface's width of 4100 exceeds the limit.
INSTANTIATE_TEST_SUITE_P(Requests, AlphaBlendOutside,
                         ::testing::Values(OutsideCase{"PartlyOutside", 128, 64, {100, 40, 200, 104}},
                                           OutsideCase{"WhollyOutside", 128, 64, {130, 70, 230, 134}},
                                           OutsideCase{"AboveAndLeft", 128, 64, {-50, -30, 50, 34}},
                                           OutsideCase{"WiderThan4095", 4100, 8, {3990, 0, 4090, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace blend_test
