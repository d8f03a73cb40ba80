// Overlay surfaces made and destroyed through the DirectDraw runtime: the
// stages each format and screen rotation gets, the HQV and rotation-stage
// buffers in video memory, the binding of decode proxies to their decoder,
// and that a destroy or a failed creation gives everything back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/core/hal_overlay_surface.h"
#include "driver/core/tests/hal_overlay_fixture.h"
#include "driver/dxva/decoder_list.h"
#include "driver/overlay/overlay_engines.h"

namespace hal_test {
namespace {

// Short names keep the stage lists in the table on one line. A list reads in the order of
// TypesFromHead: from the chain's Head along Downstream to the commit stage.
constexpr DWORD W = ITEM_VIDEO_WINDOW, H = ITEM_HQV, S = ITEM_ROTATE_3D;
constexpr DWORD C0 = ITEM_VIDEO_COMMIT, C1 = ITEM_HQV_COMMIT, C6 = ITEM_VIDEO_HQV_COMMIT;
constexpr WORD RK10 = CHIP_RK10, RK20 = CHIP_RK20, RK80 = CHIP_RK80;
// Neither side is a multiple of 16, so a missing round-up of the buffer width shows: 170 becomes
// 176 and, with the sides swapped, 100 becomes 112.
constexpr DWORD WIDTH = 170, HEIGHT = 100;

// One row is a board setup, a surface format and what creation must then produce. A zero hqvFlag
// or stageBuffers means that the stage must be absent, and the fields that describe its buffers
// are then not read.
struct OverlayCase {
    const char* name;
    WORD chip;
    DWORD rotation;  // RotationDegree code
    DDPIXELFORMAT format;
    std::vector<DWORD> picture;  // stage types from the first to see the picture
    DWORD hqvFlag;               // 0: no HQV
    DWORD hqvClearWord;          // what every word of its output reads
    // Set where a quarter turn happens before the HQV, which then works on the turned picture: 100
    // wide and 170 high instead of 170 by 100.
    bool hqvSwapped;
    DWORD stageBuffers;  // 0: no rotation stage
    DWORD stageFormat;
    bool stageSwapped;
    // Defaulted and last, so that only a row for the two-pipe desktop has to give it.
    bool split = false;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of a dump of its bytes.
void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

// These formats are copied into OverlayCases while the statics of this source are initialised,
// which goes from top to bottom, so they have to stay above the table.
const DDPIXELFORMAT RGB16 = RgbFormat(16), RGB32 = RgbFormat(32);
const DDPIXELFORMAT YUY2 = FourCCFormat('Y', 'U', 'Y', '2'), YUYV = FourCCFormat('Y', 'U', 'Y', 'V');
const DDPIXELFORMAT YV12 = FourCCFormat('Y', 'V', '1', '2');
constexpr DWORD EMPTY = 0x80000000, ZERO = 0;

// The position of S ties the other columns together. With S before H, the output flag is 0x8, the
// HQV output reads zero and a quarter turn swaps both stages' sizes. With H, C1 and then S, the
// flag is 0x2 and the HQV keeps 170 by 100. The AFP rows end at S, and their stage buffers stay
// unswapped even when the screen is turned. Rows with a rotation stage expect three buffers on
// RK10 and two on the other chips.
const OverlayCase OverlayCases[] = {
    {"Rgb16Unrotated", RK80, 0, RGB16, {W, C6}, 0, 0, false, 0, 0, false},
    {"Rgb16HardwareQuarterTurn", RK20, 1, RGB16, {W, C6}, 0, 0, false, 0, 0, false},
    {"Rgb32SoftwareQuarterTurn", RK10, 1, RGB32, {S, W, C6}, 0, 0, false, 3, 9, true},
    {"Yuy2Unrotated", RK80, 0, YUY2, {H, W, C6}, 0x8, EMPTY, false, 0, 0, false},
    {"Yuy2UnrotatedSplit", RK80, 0, YUY2, {H, W, C6}, 0x8, EMPTY, false, 0, 0, false, true},
    {"YuyvHalfTurn", RK80, 2, YUYV, {S, H, W, C6}, 0x8, ZERO, false, 2, 4101, false},
    {"Yuy2SoftwareQuarterTurn", RK10, 1, YUY2, {S, H, W, C6}, 0x8, ZERO, true, 3, 4, true},
    {"Yuy2HardwareQuarterTurn", RK80, 1, YUY2, {S, H, W, C6}, 0x8, ZERO, true, 2, 4, true},
    {"Yv12Unrotated", RK10, 0, YV12, {H, W, C6}, 0x8, EMPTY, false, 0, 0, false},
    {"Yv12SoftwareThreeQuarterTurn", RK10, 3, YV12, {S, H, W, C6}, 0x8, ZERO, true, 3, 4, true},
    {"Mpg2Unrotated", RK80, 0, FourCCFormat('M', 'P', 'G', '2'), {H, W, C6}, 0x8, EMPTY, false, 0, 0, false},
    {"Wmv9HardwareQuarterTurn", RK80, 1, FourCCFormat('W', 'M', 'V', '9'), {H, C1, S, W, C0}, 0x2, EMPTY, false, 2, 4,
     true},
    {"H264HalfTurn", RK20, 2, FourCCFormat('H', '2', '6', '4'), {H, C1, S, W, C0}, 0x2, EMPTY, false, 2, 4, false},
    {"Mpg4SoftwareQuarterTurnOnRK10", RK10, 1, FourCCFormat('M', 'P', 'G', '4'), {S, H, W, C6}, 0x8, ZERO, true, 3, 4,
     true},
    {"Afp1Unrotated", RK80, 0, FourCCFormat('A', 'F', 'P', '1'), {H, C1, S}, 0x2, ZERO, false, 2, 4, false},
    {"AfplHardwareQuarterTurn", RK20, 1, FourCCFormat('A', 'F', 'P', 'L'), {H, C1, S}, 0x2, ZERO, false, 2, 4, false},
    {"Afp2SoftwareQuarterTurn", RK10, 1, FourCCFormat('A', 'F', 'P', '2'), {H, C1, S}, 0x2, ZERO, false, 3, 4, false},
};

class OverlaySurface : public ::testing::TestWithParam<OverlayCase> {};

// An ASSERT in this helper returns from the helper alone; the calling test goes on to its next
// check.
void ExpectHqvOutput(HalBoard& board, const OverlayCase& c, OverlayChain* chain) {
    auto* hqv = Stage<HqvUnit>(chain, ITEM_HQV);
    // Checked in both directions: an HQV that the row does not expect fails just as a missing one
    // does.
    ASSERT_EQ(hqv != nullptr, c.hqvFlag != 0);
    if (!hqv) return;
    EXPECT_EQ(hqv->Flags & (HQV_OUTPUT_TO_STAGE | HQV_OUTPUT_TO_WINDOW), c.hqvFlag);
    const DWORD w = c.hqvSwapped ? HEIGHT : WIDTH, h = c.hqvSwapped ? WIDTH : HEIGHT;
    EXPECT_EQ(hqv->OutputWidth, w);
    EXPECT_EQ(hqv->OutputHeight, h);
    const DDGPESurf* out = hqv->OutputInfo.Surface;
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->InVideoMemory());
    // Rounds up to a multiple of 16: (170 + 15) & ~15 is 176, and (100 + 15) & ~15 is 112.
    EXPECT_EQ(static_cast<DWORD>(out->ScreenWidth()), (w + 15) & ~15u);
    // The three output pictures are stacked in one surface, so its height is 300 lines, or 510
    // with the sides swapped.
    EXPECT_EQ(static_cast<DWORD>(out->ScreenHeight()), 3 * h);
    EXPECT_EQ(hqv->OutputInfo.BufferCount, 3u);
    const DWORD bytes = static_cast<DWORD>(out->Stride()) * static_cast<DWORD>(out->Height());
    // Each buffer starts a third of the surface after the one before. At 112 by 510 with 2 bytes
    // per pixel the surface has 114240 bytes, so the offsets are 0, 38080 and 76160 from its
    // start.
    for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(hqv->OutputInfo.Buffers[i], out->OffsetInVideoMemory() + i * (bytes / 3));
    const std::vector<DWORD> words = VideoWords(board, out->OffsetInVideoMemory(), bytes / 4);
    // The count must equal the number of words read, so the padding right of the picture has to
    // hold the clear word as well.
    EXPECT_EQ(std::count(words.begin(), words.end(), c.hqvClearWord), static_cast<long>(words.size()));
}

// Unlike the HQV's output, each rotation buffer is a surface of its own, and its SurfInfo must
// repeat that surface's offset and stride.
void ExpectStageBuffers(HalBoard& board, const OverlayCase& c, OverlayChain* chain) {
    auto* stage = Stage<RotationStageState>(chain, ITEM_ROTATE_3D);
    ASSERT_EQ(stage != nullptr, c.stageBuffers != 0);
    if (!stage) return;
    EXPECT_EQ(stage->OutputCount, c.stageBuffers);
    EXPECT_EQ(stage->OutputIndex, 0u);
    const DWORD w = c.stageSwapped ? HEIGHT : WIDTH, h = c.stageSwapped ? WIDTH : HEIGHT;
    for (DWORD i = 0; i < c.stageBuffers; ++i) {
        SCOPED_TRACE(i);
        const SurfInfo& info = stage->OutputInfo[i];
        ASSERT_NE(info.Surface, nullptr);
        EXPECT_EQ(info.Format, c.stageFormat);
        EXPECT_EQ(info.Width, w);
        EXPECT_EQ(info.Height, h);
        EXPECT_EQ(info.Plane0, info.Surface->OffsetInVideoMemory());
        EXPECT_EQ(info.Pitch, static_cast<DWORD>(info.Surface->Stride()));
        EXPECT_EQ(info.Right, w);
        EXPECT_EQ(info.Bottom, h);
        // Pitch times height covers whole lines, padding included; the division by 4 turns bytes
        // into words.
        const std::vector<DWORD> words = VideoWords(board, info.Plane0, info.Pitch * h / 4);
        EXPECT_EQ(std::count(words.begin(), words.end(), 0u), static_cast<long>(words.size()));
    }
}

TEST_P(OverlaySurface, GetsItsStagesAndBuffersAndGivesThemBack) {
    const OverlayCase& c = GetParam();
    HalBoard board({.chip = c.chip, .rotation = c.rotation});
    ASSERT_TRUE(board.Ready());
    // The split has to be in place before the surface is created, since the number of chains is
    // settled during creation.
    if (c.split) SplitDesktop();
    // Taken before the creation, so that equality after the destroy proves that the surface, the
    // HQV output and the stage buffers all went back to the heap.
    const DWORD available = board.HeapAvailable();
    ddraw::Surface overlay;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(WIDTH, HEIGHT, c.format), &overlay), S_OK);
    const std::vector<OverlayChain*> chains = ChainsOf(overlay);
    ASSERT_EQ(chains.size(), c.split ? 2u : 1u);
    for (OverlayChain* chain : chains) {
        // The chains are records in the OverlayChains array, so the pointer difference is the
        // record's index, which names the failing chain.
        SCOPED_TRACE(chain - OverlayChains);
        EXPECT_EQ(chain->Flags & CHAIN_IN_USE, CHAIN_IN_USE);
        EXPECT_EQ(TypesFromHead(chain), c.picture);
        ExpectHqvOutput(board, c, chain);
        ExpectStageBuffers(board, c, chain);
    }
    EXPECT_TRUE(overlay.desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);

    board.Runtime().DestroySurface(&overlay);
    EXPECT_EQ(board.HeapAvailable(), available);
    // Walks the whole array rather than the chains found above, so a record taken but never
    // attached to the surface would show too.
    for (const OverlayChain& chain : OverlayChains) {
        EXPECT_EQ(chain.Flags, 0u);
        EXPECT_EQ(chain.Head, nullptr);
    }
    // PipeMode is a global that SplitDesktop sets to 2; it is put back so that the value does not
    // outlast the case.
    PipeMode = 0;
}

// The row names become part of the test names, so they must be unique and keep to letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Formats, OverlaySurface, ::testing::ValuesIn(OverlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Registered as the decode escape's create registers a decode-proxy decoder.
struct ProxyDecoder {
    // The context is filled in and linked before registration, so the list never holds a half-made
    // request. The list keeps the address of the request member, and that request points at the
    // context beside it, so the object must not be copied or moved while it is listed.
    explicit ProxyDecoder(DWORD afpCode) {
        context.afpCode = afpCode;
        request.context = &context;
        dxvaAddProcessDecoder(&request);
    }
    DecodeContext context{};
    DxvaRequest request{};
};

// Compares addresses, not codes, so a test with two decoders can tell which of them has left the
// list.
bool Listed(const DxvaRequest* request) {
    for (const DecoderListNode* node = DecoderList; node; node = node->next)
        if (node->request == request) return true;
    return false;
}

TEST(DecodeProxyOverlay, IsOwnedByItsDecoderAndReleasesItWithTheSurface) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    // Registered before the surface is made, because the binding is looked up during creation.
    ProxyDecoder decoder(FOURCC_AFP1);
    ddraw::Surface proxy;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(176, 144, FourCCFormat('A', 'F', 'P', '1')), &proxy), S_OK);
    const std::vector<OverlayChain*> chains = ChainsOf(proxy);
    ASSERT_EQ(chains.size(), 1u);
    OverlayChain* chain = chains[0];
    EXPECT_EQ(chain->OwnerProcess, OWNER_DECODE_PROXY);
    EXPECT_EQ(chain->FourCC, FOURCC_AFP1);
    EXPECT_EQ(chain->Shadow[SHADOW_COMMIT_FLAGS], COMMIT_DECODE_PROXY);
    EXPECT_EQ(chain->DecodeRequest, &decoder.request);
    ASSERT_EQ(decoder.context.boundChainCount, 1u);
    EXPECT_EQ(decoder.context.boundChains[0], chain);
    auto* stage = Stage<RotationStageState>(chain, ITEM_ROTATE_3D);
    EXPECT_EQ(stage->BltFlags & 1, 1u);
    EXPECT_EQ(stage->RotateFlag, 0u);

    // Found through its decoder as the decode code finds it.
    OverlayChainInfo found{};
    // With no surface given, the request alone has to lead to the chain.
    GetSurfaceOverlayChains(&found, nullptr, &decoder.request);
    ASSERT_EQ(found.count, 1u);
    EXPECT_EQ(found.chains[0], chain);

    board.Runtime().DestroySurface(&proxy);
    // The record belongs to the OverlayChains array, not to the surface, so it can still be read
    // after the destroy; zero Flags mean it is free again.
    EXPECT_EQ(chain->Flags, 0u);
    EXPECT_FALSE(Listed(&decoder.request));
}

TEST(DecodeProxyOverlay, OtherCodesDecoderStaysUnbound) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    ProxyDecoder decoder(FOURCC_AFP2);
    ddraw::Surface proxy;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(176, 144, FourCCFormat('A', 'F', 'P', '1')), &proxy), S_OK);
    // A code that does not match is no error: the surface is made, and its chain simply has no
    // decoder.
    EXPECT_EQ(ChainsOf(proxy)[0]->DecodeRequest, nullptr);
    EXPECT_EQ(decoder.context.boundChainCount, 0u);
    board.Runtime().DestroySurface(&proxy);
    EXPECT_TRUE(Listed(&decoder.request));
    // No surface was bound to this decoder, so the test has to take it off the list itself before
    // the local object goes.
    dxvaRemoveProcessDecoder(FOURCC_AFP2);
}

// Any other overlay surface's destruction ends the calling process's decoder.
TEST(DecodeProxyOverlay, PlainOverlayTakesTheProcesssDecoderWithIt) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    // Code 0 makes this a decoder that serves no proxy. Both are listed at once, so the test shows
    // that the destroy picks the right one.
    ProxyDecoder plain(0);
    ProxyDecoder proxy(FOURCC_AFP1);
    ddraw::Surface s;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YUY2), &s), S_OK);
    board.Runtime().DestroySurface(&s);
    EXPECT_FALSE(Listed(&plain.request));
    EXPECT_TRUE(Listed(&proxy.request));
    dxvaRemoveProcessDecoder(FOURCC_AFP1);
}

// A context has room for two chains. Its decoder, made again after its
// first surface went, still holds those two; a third is refused instead of
// overwriting what follows them.
TEST(DecodeProxyOverlay, ThirdChainForOneDecoderIsRefused) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    // Two pipes give the first surface two chains, which fills the context in a single creation.
    SplitDesktop();
    ProxyDecoder decoder(FOURCC_AFP1);
    ddraw::Surface first;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(176, 144, FourCCFormat('A', 'F', 'P', '1')), &first), S_OK);
    ASSERT_EQ(decoder.context.boundChainCount, 2u);
    board.Runtime().DestroySurface(&first);
    // The destroy took the request off the list but left boundChainCount at 2, so the same full
    // context is registered again.
    dxvaAddProcessDecoder(&decoder.request);

    // Back to a single chain per surface, so the second surface asks for exactly one place more
    // than there is.
    PipeMode = 0;
    ddraw::Surface second;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(176, 144, FourCCFormat('A', 'F', 'P', '1')), &second), S_OK);
    EXPECT_EQ(decoder.context.boundChainCount, 2u);
    EXPECT_EQ(decoder.context.afpCode, FOURCC_AFP1);
    // Only the binding is refused; the surface and its chain are still made.
    EXPECT_EQ(ChainsOf(second)[0]->DecodeRequest, nullptr);
    board.Runtime().DestroySurface(&second);
}

TEST(OverlayChainRecords, ThirdOverlaySurfaceIsRefused) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    ddraw::Surface a, b, c;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YUY2), &a), S_OK);
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YUY2), &b), S_OK);
    // Taken with the first two surfaces alive, so the comparison below measures the failed
    // creation alone.
    const DWORD available = board.HeapAvailable();
    // The same format was accepted twice just before, so this error code also stands for having no
    // chain left, not only for a bad format.
    EXPECT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YUY2), &c), DDERR_UNSUPPORTEDFORMAT);
    EXPECT_EQ(board.HeapAvailable(), available);
}

TEST(OverlayChainRecords, UnsupportedFormatMakesNoChain) {
    // The chip matters here: the format table has YV12 accepted on RK10, while RK20 must refuse
    // it.
    HalBoard board({.chip = RK20});
    ASSERT_TRUE(board.Ready());
    ddraw::Surface s;
    EXPECT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YV12), &s), DDERR_UNSUPPORTEDFORMAT);
    EXPECT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, FourCCFormat('U', 'Y', 'V', 'Y')), &s),
              DDERR_UNSUPPORTEDFORMAT);
    for (const OverlayChain& chain : OverlayChains) EXPECT_EQ(chain.Flags, 0u);
}

// Video memory runs out after the HQV's output and the first rotation-stage
// buffer: the chain and what it got are given back and the creation fails.
TEST(OverlayChainRecords, BufferShortageInTheMiddleReleasesEverything) {
    HalBoard board({.chip = RK10, .rotation = 1});
    ASSERT_TRUE(board.Ready());
    const DWORD available = board.HeapAvailable();
    // HQV output: 112 x 510 x 2 = 114240 bytes; each stage buffer 100 x 170 x 2.
    const DWORD leave = 160 * 1024;
    ddraw::Surface filler;
    // A line of the filler takes 2048 bytes. The division rounds down, so the filler never takes
    // more than planned and the remainder can be up to 2047 bytes above the target.
    ASSERT_EQ(board.Runtime().CreateSurface(OffscreenDesc(1024, (available - leave) / 2048), &filler), S_OK);
    const DWORD left = board.HeapAvailable();
    // These two bounds hold the test to its scenario: at least one stage buffer fits after the HQV
    // output, but not two. If buffer sizes or heap rounding change, it stops here instead of
    // passing for another reason.
    ASSERT_GT(left, 114240u + 34000u);
    ASSERT_LT(left, 114240u + 2 * 34000u);
    ddraw::Surface overlay;
    EXPECT_EQ(board.Runtime().CreateSurface(OverlayDesc(WIDTH, HEIGHT, YUY2), &overlay), DDERR_UNSUPPORTEDFORMAT);
    EXPECT_EQ(board.HeapAvailable(), left);
    for (const OverlayChain& chain : OverlayChains) EXPECT_EQ(chain.Flags, 0u);
    OverlayChainInfo active{};
    GetActiveOverlayChain(&active);
    EXPECT_EQ(active.count, 0u);
}

// The rotation stage lays a YV12 picture out as three planes with lines of
// a multiple of 64 bytes: V after Y, U after V.
TEST(RotationStageBuffers, Yv12PlanesFollowEachOther) {
    HalBoard board({.chip = RK10});
    ASSERT_TRUE(board.Ready());
    const DWORD available = board.HeapAvailable();
    // The stages are given from the commit stage back to the rotation stage, the reverse of the
    // order used in the format table.
    OverlayChainItemInfo items{{C6, W, H, S}, 4};
    OverlayChainInfo chains{};
    BuildOverlayChain(&items, &chains);
    ASSERT_EQ(chains.count, 1u);
    ASSERT_EQ(AllocRotationStageBuffers(chains.chains[0], WIDTH, HEIGHT, gpe8Bpp, 4102), 1u);
    auto* stage = Stage<RotationStageState>(chains.chains[0], ITEM_ROTATE_3D);
    ASSERT_EQ(stage->OutputCount, 3u);
    for (DWORD i = 0; i < 3; ++i) {
        const SurfInfo& info = stage->OutputInfo[i];
        // 170 bytes per line round up to the next multiple of 64, which is 192.
        EXPECT_EQ(info.Pitch, 192u);
        EXPECT_EQ(info.Plane2, info.Plane0 + 192 * HEIGHT);
        // Y takes 192 * 100 = 19200 bytes and V a quarter of that, 4800, so Plane1 lies 24000
        // bytes after Plane0. Plane2 comes first in memory.
        EXPECT_EQ(info.Plane1, info.Plane2 + 192 * HEIGHT / 4);
        EXPECT_EQ(info.Format, 4102u);
    }
    // No surface owns this chain, so the test releases it directly; that must also free the three
    // stage buffers.
    ReleaseOverlayChain(chains.chains[0]);
    EXPECT_EQ(board.HeapAvailable(), available);
}

TEST(OverlayCapturePort, VideoPortSurfaceGetsThePortTheSelectorNames) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    // Set before the creation, which reads it to choose the port: TV01 leads to entry 1 of the
    // pool.
    board.Device().VideoPortSelector = MakeFourCC('T', 'V', '0', '1');
    SplitDesktop();
    ddraw::Surface s;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YUY2, DDSCAPS_VIDEOPORT), &s), S_OK);
    const std::vector<OverlayChain*> chains = ChainsOf(s);
    ASSERT_EQ(chains.size(), 2u);
    for (OverlayChain* chain : chains) {
        EXPECT_EQ(TypesFromHead(chain), (std::vector<DWORD>{ITEM_VIDEO_PORT, H, W, C6}));
        EXPECT_EQ(Stage<VideoPortUnit>(chain, ITEM_VIDEO_PORT), &VideoPortUnitPool()[1]);
    }
    // Both chains use the same port unit, yet each has its own item at the head, so linking one
    // chain cannot disturb the other.
    EXPECT_NE(chains[0]->Head, chains[1]->Head);
    board.Runtime().DestroySurface(&s);
    // The unit was shared by two chains, so its use must be back at zero only once both have let
    // go of it.
    EXPECT_EQ(VideoPortUnitPool()[1].InUse, 0u);

    // Any other selector: no port stage, and the surface is still made.
    board.Device().VideoPortSelector = 0;
    PipeMode = 0;
    ASSERT_EQ(board.Runtime().CreateSurface(OverlayDesc(64, 64, YUY2, DDSCAPS_VIDEOPORT), &s), S_OK);
    EXPECT_EQ(TypesFromHead(ChainsOf(s)[0]), (std::vector<DWORD>{H, W, C6}));
}

}  // namespace
}  // namespace hal_test
