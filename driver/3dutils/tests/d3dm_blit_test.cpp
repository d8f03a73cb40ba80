// The outside driver's fills and copies through the proxy: on every chip
// with a 2D engine they leave video memory as the class library's emulated
// blitter leaves it for the same fill or copy, and run on the engine; what
// the engine must not be given is refused with nothing drawn; a software-
// rotated primary reaches the monitor turned.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/2d/tests/blt_harness.h"
#include "driver/2d/tests/turned_monitor.h"
#include "driver/3dutils/d3dm_proxy_services.h"
#include "driver/3dutils/tests/d3dm_proxy_board.h"
#include "platform/memory.h"

namespace d3dm_test {
namespace {

// One run of the blit comparison: a chip, and whether its board is set up with the command buffer
// or without it.
struct EngineCase {
    ChipCase chip;
    bool commandBuffer;
};
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.chip.name << (c.commandBuffer ? " runs" : " direct"); }

// Pairs the five chips with both settings of commandBuffer, ten cases in all, so a chip is tried
// by both routes to its engine.
std::vector<EngineCase> EngineCases() {
    std::vector<EngineCase> cases;
    for (const ChipCase& chip : {RK60, RK70, RK80, RK20, RK50})
        for (bool runs : {false, true}) cases.push_back({chip, runs});
    return cases;
}

// The upper and lower halves differ, and so do the bytes within them, so a fill that takes the
// wrong part of the value shows at narrower depths. XORed with 0x00FF00FF it becomes 0x8CC55118,
// which differs in the low 16 bits too and keeps the two fills of one test apart.
constexpr DWORD FILL_COLOUR = 0x8C3A51E7;

class ProxyBlits : public ::testing::TestWithParam<EngineCase> {};

// Runs the same four operations twice, once through the proxy and once as a reference list, and
// lets the harness compare the outcomes. The two lists must stay in step: same order, rectangles
// and colours.
TEST_P(ProxyBlits, FillsAndCopiesEqualTheEmulatedBlitterOnTheEngine) {
    ProxyBoard board(BoardOptions{.chip = GetParam().chip, .commandBuffer = GetParam().commandBuffer});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    // Both surfaces take the primary's format, so the copies between them and onto the primary
    // need no change of depth.
    const EGPEFormat format = board.Blt().Primary()->Format();
    GPESurf* a = board.Surface(proxy, 200, 150, format);
    GPESurf* b = board.Surface(proxy, 96, 64, format);
    GPESurf* primary = board.Blt().Primary();
    ASSERT_TRUE(a && b);
    // The proxy's surfaces must lie in video memory, with the CPU pointer and the offset naming
    // the same place; otherwise CPU access and engine drawing would reach different pixels.
    for (GPESurf* s : {a, b}) {
        DWORD physical = 0;
        ASSERT_TRUE(s->InVideoMemory());
        ASSERT_TRUE(platform::PhysicalAddressOf(s->Buffer(), &physical));
        EXPECT_EQ(physical, board.Board().FrameBufferPhysical() + s->OffsetInVideoMemory());
    }
    // The three surfaces get different contents, so a copy that is skipped or reads the wrong
    // surface leaves a visible difference.
    BltHarness::Scramble(a, 1);
    BltHarness::Scramble(b, 2);
    BltHarness::Scramble(primary, 3);

    const D3DMCallerSurface ra = CallerRecord(a), rb = CallerRecord(b), rp = CallerRecord(primary);
    const RECTL fillA{3, 5, 190, 141}, fillP{17, 9, 301, 77};
    // All three rectangles are 86 x 58, so the copies don't stretch. toA lies inside fillA, which
    // makes the order matter: the copy has to land after the fill, or the fill would cover it.
    const RECTL fromB{4, 2, 90, 60}, toA{101, 80, 187, 138}, toP{250, 300, 336, 358};
    const std::vector<D3DMBltRequest> requests = {
        FillRequest(&ra, fillA, FILL_COLOUR),
        CopyRequest(&rb, fromB, &ra, toA),
        FillRequest(&rp, fillP, FILL_COLOUR ^ 0x00FF00FF),
        CopyRequest(&rb, fromB, &rp, toP),
    };
    // 0xF0F0 writes the solid colour and 0xCCCC copies the source. Both bytes of each code are
    // equal, so no mask is needed to choose between them.
    const std::vector<Blit> reference = {
        {.dst = a, .dstRect = fillA, .rop4 = 0xF0F0, .solidColor = FILL_COLOUR},
        {.dst = a, .dstRect = toA, .src = b, .srcRect = fromB, .rop4 = 0xCCCC},
        {.dst = primary, .dstRect = fillP, .rop4 = 0xF0F0, .solidColor = FILL_COLOUR ^ 0x00FF00FF},
        {.dst = primary, .dstRect = toP, .src = b, .srcRect = fromB, .rop4 = 0xCCCC},
    };
    BltHarness harness(board.Blt());
    const Comparison result = harness.Compare(
        [&] {
            // Zero is also what Blt answers for a refused request, so this check can't show that
            // anything was drawn; the comparison and the operation count below do that.
            for (const D3DMBltRequest& r : requests) EXPECT_EQ(proxy->Blt(&r), 0u);
        },
        reference);
    EXPECT_TRUE(result.same) << result.difference;
    // One engine operation for each of the four requests. Drawing the right pixels with the CPU
    // instead would pass the comparison but fail here.
    EXPECT_EQ(result.engineOperations, requests.size());
}

INSTANTIATE_TEST_SUITE_P(Proxy, ProxyBlits, ::testing::ValuesIn(EngineCases()), [](const auto& info) {
    return std::string(info.param.chip.name) + (info.param.commandBuffer ? "CommandRuns" : "Direct");
});

// A blit record as the proxy's Blt builds it, handed to the service itself:
// the result code the outside driver never sees.
struct ServiceCall {
    ProxySurfaceRecord dst{}, src{};
    DDHAL_BLTDATA data{};
    // The data record points into this object's own dst and src, so the object must stay in place
    // while a call uses it; a copy would still point at the original. A null source selects a fill
    // and leaves the source pointer null.
    ServiceCall(GPESurf* to, RECTL toRect, GPESurf* from, RECTL fromRect) {
        dst.driverSurface = to;
        data.lpDDDestSurface = &dst.local;
        data.rDest = toRect;
        data.dwFlags = 0x99020000;
        data.bltFX.dwSize = sizeof data.bltFX;
        data.bltFX.dwROP = 0xCC0020;
        if (from) {
            src.driverSurface = from;
            data.lpDDSrcSurface = &src.local;
            data.rSrc = fromRect;
        } else {
            data.dwFlags |= DDBLT_COLORFILL;
            data.bltFX.dwFillColor = FILL_COLOUR;
        }
    }
};

TEST(ProxyBlit, DestinationOfAnotherDepthReportsNotImplementedAndBltStillAnswersZero) {
    ProxyBoard board(BoardOptions{.chip = RK70});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* deep = board.Surface(proxy, 64, 32, gpe24Bpp);
    ASSERT_NE(deep, nullptr);
    // Taken after the surface is created, so that only the two refused fills could account for a
    // change.
    const std::vector<BYTE> before = board.VideoMemory();

    ServiceCall call(deep, {0, 0, 16, 16}, nullptr, {});
    // The service gives two answers: the return value says the call was dealt with, and ddRVal
    // carries the actual error.
    EXPECT_EQ(proxy->ProxyServices.blt(&call.data), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(call.data.ddRVal, E_NOTIMPL);
    const D3DMCallerSurface record = CallerRecord(deep);
    const D3DMBltRequest fill = FillRequest(&record, {0, 0, 16, 16}, FILL_COLOUR);
    EXPECT_EQ(proxy->Blt(&fill), 0u);
    EXPECT_TRUE(board.VideoMemory() == before);
}

TEST(ProxyBlit, OtherRasterOperationsAreNotHandled) {
    ProxyBoard board(BoardOptions{.chip = RK70});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* s = board.Surface(proxy, 64, 32, gpe16Bpp);
    ServiceCall call(s, {0, 0, 16, 16}, s, {16, 0, 32, 16});
    call.data.bltFX.dwROP = 0x660046;  // SRCINVERT
    // An arbitrary mark. Finding it unchanged afterwards shows that a declined call leaves ddRVal
    // alone.
    call.data.ddRVal = 12345;
    EXPECT_EQ(proxy->ProxyServices.blt(&call.data), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(call.data.ddRVal, 12345);
}

// Rectangles the engine must not be given: each is refused with an error
// code, and nothing of video memory changes.
struct BadRect {
    // src counts only when copy is set; the fill rows leave it empty.
    const char* name;
    RECTL dst;
    bool copy;
    RECTL src;
};
void PrintTo(const BadRect& c, std::ostream* os) { *os << c.name; }

constexpr LONG W = 64, H = 48;  // the destination; the source is the same size
// Right and bottom edges are exclusive, so W + 1 is the smallest overrun. The copy from past the
// source runs from 54 to 74 in a 64-pixel row but keeps the destination's 20 x 20 size, so the
// overrun is its only fault.
const BadRect BadRects[] = {
    {"FillInverted", {50, 40, 10, 10}, false, {}},
    {"FillInvertedRowsOnly", {10, 40, 20, 10}, false, {}},
    {"FillPastTheRightEdge", {0, 0, W + 1, 10}, false, {}},
    {"FillPastTheBottom", {0, 40, 10, H + 1}, false, {}},
    {"FillLeftOfTheSurface", {-1, 0, 10, 10}, false, {}},
    {"FillAboveTheSurface", {0, -4, 10, 10}, false, {}},
    {"CopyOfAnotherSize", {0, 0, 20, 20}, true, {0, 0, 21, 20}},
    {"CopyFromAnInvertedSource", {0, 0, 20, 20}, true, {20, 20, 0, 0}},
    {"CopyFromPastTheSource", {0, 0, 20, 20}, true, {W - 10, 0, W + 10, 20}},
    {"CopyToAnInvertedDestination", {20, 20, 0, 0}, true, {0, 0, 20, 20}},
};

class ProxyBadRect : public ::testing::TestWithParam<BadRect> {};

// Sends the same rectangle by both routes: Blt hides the refusal behind zero, so memory and the
// operation count are checked there, and the direct service call then shows the error code.
TEST_P(ProxyBadRect, IsRefusedWithNothingDrawn) {
    ProxyBoard board(BoardOptions{.chip = RK70});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* dst = board.Surface(proxy, W, H, gpe16Bpp);
    GPESurf* src = board.Surface(proxy, W, H, gpe16Bpp);
    ASSERT_TRUE(dst && src);
    BltHarness::Scramble(src, 4);
    const BadRect& c = GetParam();
    const std::vector<BYTE> before = board.VideoMemory();
    const size_t operations = board.Blt().Engine()->Executed().size();

    const D3DMCallerSurface rd = CallerRecord(dst), rs = CallerRecord(src);
    const D3DMBltRequest request = c.copy ? CopyRequest(&rs, c.src, &rd, c.dst) : FillRequest(&rd, c.dst, FILL_COLOUR);
    EXPECT_EQ(proxy->Blt(&request), 0u);
    // Lets queued work finish first; an operation still waiting would otherwise be missed by the
    // count and the memory comparison.
    board.Blt().Engine()->Drain();
    EXPECT_EQ(board.Blt().Engine()->Executed().size(), operations);
    EXPECT_TRUE(board.VideoMemory() == before);

    ServiceCall call(dst, c.dst, c.copy ? src : nullptr, c.src);
    EXPECT_EQ(proxy->ProxyServices.blt(&call.data), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(call.data.ddRVal, E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(Proxy, ProxyBadRect, ::testing::ValuesIn(BadRects),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProxyBlit, SidesUpTo4096AreDrawnAndLongerOnesRefused) {
    ProxyBoard board(BoardOptions{.chip = RK70, .mode = Mode640x480x8});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    // The surface is wider than 4097 pixels, so the longer fill stays within its bounds and only
    // the limit on a side can refuse it.
    GPESurf* wide = board.Surface(proxy, 4160, 2, gpe8Bpp);
    ASSERT_NE(wide, nullptr);
    const D3DMCallerSurface record = CallerRecord(wide);
    BltHarness harness(board.Blt());
    const RECTL longest{0, 0, 4096, 2}, tooLong{0, 0, 4097, 2};
    const D3DMBltRequest fits = FillRequest(&record, longest, 0x5A), refused = FillRequest(&record, tooLong, 0xA5);
    const Comparison result = harness.Compare(
        [&] {
            proxy->Blt(&fits);
            proxy->Blt(&refused);
        },
        {{.dst = wide, .dstRect = longest, .rop4 = 0xF0F0, .solidColor = 0x5A}});
    EXPECT_TRUE(result.same) << result.difference;
    EXPECT_EQ(result.engineOperations, 1u);
}

TEST(ProxyBlit, EmptyDestinationDrawsNothingAndSucceeds) {
    ProxyBoard board(BoardOptions{.chip = RK80});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* s = board.Surface(proxy, 64, 32, gpe16Bpp);
    const std::vector<BYTE> before = board.VideoMemory();
    // Outside the surface too: an empty rectangle gives the engine nothing.
    ServiceCall call(s, {-5, 3, -5, 90}, nullptr, {});
    EXPECT_EQ(proxy->ProxyServices.blt(&call.data), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(call.data.ddRVal, DD_OK);
    EXPECT_TRUE(board.VideoMemory() == before);
}

// Copies within one surface whose rectangles overlap, in each direction:
// the picture moves whole, as a copy through a second buffer would move it.
class OverlappingCopy : public ::testing::TestWithParam<ChipCase> {};

TEST_P(OverlappingCopy, MovesThePictureWholeInEachDirection) {
    ProxyBoard board(BoardOptions{.chip = GetParam()});
    ASSERT_TRUE(board.Ready());
    D3DMProxy* proxy = board.Create();
    ASSERT_NE(proxy, nullptr);
    GPESurf* s = board.Surface(proxy, 128, 96, gpe16Bpp);
    ASSERT_NE(s, nullptr);
    const D3DMCallerSurface record = CallerRecord(s);
    // A 60 x 40 block with at least 26 pixels of room on every side. The shifts reach 9 at most,
    // so each destination stays on the surface and overlaps its source.
    const RECTL from{30, 30, 90, 70};
    const POINT shifts[] = {{-7, -5}, {7, 5}, {-9, 0}, {0, -6}, {9, -4}, {-3, 8}};
    for (const POINT& d : shifts) {
        SCOPED_TRACE(std::to_string(d.x) + ", " + std::to_string(d.y));
        // The argument differs for all six shifts, for example -222 for (-7, -5) and 222 for (7,
        // 5), so a picture left by the previous move can't pass for this one.
        BltHarness::Scramble(s, static_cast<unsigned>(d.x * 31 + d.y));
        // Copies the surface row by row through GetPtr, taking just the visible pixels and leaving
        // out any padding between rows.
        auto rows = [&] {
            std::vector<std::vector<WORD>> r;
            for (int y = 0; y < s->Height(); ++y) {
                const auto* p = reinterpret_cast<const WORD*>(s->GetPtr(0, y));
                r.emplace_back(p, p + s->Width());
            }
            return r;
        };
        std::vector<std::vector<WORD>> want = rows();
        const std::vector<std::vector<WORD>> start = want;
        // Reads from the untouched start, not from want. With a shift of (7, 5), pixel (30, 30)
        // goes to (37, 35), which is itself a source pixel; reading want would pass on the
        // overwritten value.
        for (LONG y = from.top; y < from.bottom; ++y)
            for (LONG x = from.left; x < from.right; ++x) want[y + d.y][x + d.x] = start[y][x];
        const RECTL to{from.left + d.x, from.top + d.y, from.right + d.x, from.bottom + d.y};
        const D3DMBltRequest copy = CopyRequest(&record, from, &record, to);
        EXPECT_EQ(proxy->Blt(&copy), 0u);
        board.Blt().Engine()->Drain();
        // Compares the whole surface, so pixels outside the destination must have kept their
        // values as well.
        EXPECT_TRUE(rows() == want);
    }
}

INSTANTIATE_TEST_SUITE_P(Proxy, OverlappingCopy, ::testing::Values(RK70, RK20),
                         [](const auto& info) { return std::string(info.param.name); });

// RK50 turns its desktop in software: the proxy's blits on the primary reach
// the monitor through the rotation surface, also when the rectangle is empty
// and outside the desktop, which asks for the whole desktop.
class SoftwareRotated : public ::testing::TestWithParam<DWORD> {};

TEST_P(SoftwareRotated, PrimaryReachesTheMonitorTurned) {
    {
        const DWORD rotation = GetParam();
        ProxyBoard board(BoardOptions{.chip = RK50, .mode = Mode640x480x8, .rotation = rotation});
        ASSERT_TRUE(board.Ready());
        // Makes sure the hardware isn't doing the turn; otherwise the test would not exercise the
        // software path.
        ASSERT_EQ(board.Device().HardwareRotation, 0u);
        D3DMProxy* proxy = board.Create();
        ASSERT_NE(proxy, nullptr);
        GPESurf* primary = board.Blt().Primary();
        const D3DMCallerSurface rp = CallerRecord(primary);

        // The outside driver draws the desktop with the CPU, then asks for it
        // to be shown.
        BltHarness::Scramble(primary, rotation);
        const D3DMBltRequest everything = FillRequest(&rp, {-1, -1, -1, -1}, 0);
        EXPECT_EQ(proxy->Blt(&everything), 0u);
        ExpectMonitorShowsTurned(board.Blt(), primary, rotation);

        const D3DMBltRequest fill = FillRequest(&rp, {20, 30, 200, 90}, 0x3C);
        EXPECT_EQ(proxy->Blt(&fill), 0u);
        // The mode has 8 bits per pixel, so one byte is the fill's first pixel. It sits at its
        // unturned desktop position, which shows the fill reached the primary before the monitor
        // is compared with it.
        ASSERT_EQ(*primary->GetPtr(20, 30), 0x3C);
        ExpectMonitorShowsTurned(board.Blt(), primary, rotation);
    }
}

INSTANTIATE_TEST_SUITE_P(Proxy, SoftwareRotated, ::testing::Values(1u, 2u, 3u),
                         [](const auto& info) { return "Rotation" + std::to_string(info.param); });

}  // namespace
}  // namespace d3dm_test
