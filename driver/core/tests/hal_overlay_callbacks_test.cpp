// DirectDraw's overlay update and position through the driver's callbacks:
// the source and destination each chain is handed, the visibility flag, the
// colour keys on the video window, and which chains take part.
#include <gtest/gtest.h>

#include <string>

#include "driver/core/hal_overlay_surface.h"
#include "driver/core/tests/hal_overlay_fixture.h"
#include "platform/memory.h"

namespace hal_test {
namespace {

constexpr DWORD SHOW = 0x400, HIDE = 0x20;
constexpr DWORD KEYDEST = 0x40, KEYDESTOVERRIDE = 0x80, KEYSRC = 0x100, KEYSRCOVERRIDE = 0x200;

class OverlayCallbacks : public ::testing::Test {
protected:
    explicit OverlayCallbacks(HalConfig config = {}) : board_(std::move(config)) {}
    void SetUp() override {
        ASSERT_TRUE(board_.Ready());
        ASSERT_EQ(board_.Runtime().CreateSurface(PrimaryChainDesc(0), &primary_), S_OK);
    }
    void TearDown() override { PipeMode = 0; }

    void MakeOverlay(DWORD width, DWORD height, const DDPIXELFORMAT& format) {
        ASSERT_EQ(board_.Runtime().CreateSurface(OverlayDesc(width, height, format), &overlay_), S_OK);
    }
    DDHAL_UPDATEOVERLAYDATA Request(DWORD flags, RECTL src, RECTL dst) {
        DDHAL_UPDATEOVERLAYDATA pd{};
        pd.lpDDDestSurface = primary_.Front();
        pd.lpDDSrcSurface = overlay_.Front();
        pd.rSrc = src;
        pd.rDest = dst;
        pd.dwFlags = flags;
        return pd;
    }
    // As the runtime does: the callback, then the destination it keeps.
    HRESULT Update(DDHAL_UPDATEOVERLAYDATA pd) {
        pd.ddRVal = E_FAIL;
        EXPECT_EQ(board_.Runtime().HalInfo().lpDDSurfaceCallbacks->UpdateOverlay(&pd), DDHAL_DRIVER_HANDLED);
        overlay_.Front()->rcOverlayDest = {pd.rDest.left, pd.rDest.top, pd.rDest.right, pd.rDest.bottom};
        return pd.ddRVal;
    }
    HRESULT Move(LONG x, LONG y) {
        DDHAL_SETOVERLAYPOSITIONDATA pd{};
        pd.lpDDSrcSurface = overlay_.Front();
        pd.lpDDDestSurface = primary_.Front();
        pd.lXPos = x;
        pd.lYPos = y;
        pd.ddRVal = E_FAIL;
        EXPECT_EQ(board_.Runtime().HalInfo().lpDDSurfaceCallbacks->SetOverlayPosition(&pd), DDHAL_DRIVER_HANDLED);
        return pd.ddRVal;
    }

    HalBoard board_;
    ddraw::Surface primary_;
    ddraw::Surface overlay_;
};

class OverlayCallbacksRK10 : public OverlayCallbacks {
protected:
    OverlayCallbacksRK10() : OverlayCallbacks({.chip = CHIP_RK10}) {}
};

TEST_F(OverlayCallbacksRK10, Yv12SourceHasItsPlanesWhereTheFormatPutsThem) {
    MakeOverlay(720, 480, FourCCFormat('Y', 'V', '1', '2'));
    const TamberSurf* surf = SurfOf(overlay_.Front());
    ASSERT_EQ(surf->VideoPitch(), 768u);
    ASSERT_EQ(Update(Request(SHOW, {8, 4, 712, 476}, {20, 30, 620, 430})), S_OK);
    OverlayChain* chain = ChainsOf(overlay_)[0];
    const SurfInfo& src = chain->SavedSrc;
    const DWORD y = surf->OffsetInVideoMemory();
    EXPECT_EQ(src.Plane0, y);
    EXPECT_EQ(src.Plane2, y + 768 * 480);
    EXPECT_EQ(src.Plane1, y + 768 * 480 + 768 * 480 / 4);
    EXPECT_EQ(src.Format, 4102u);
    EXPECT_EQ(src.Width, 720u);
    EXPECT_EQ(src.Height, 480u);
    EXPECT_EQ(src.Pitch, 768u);
    EXPECT_EQ((std::vector<DWORD>{src.Left, src.Top, src.Right, src.Bottom}), (std::vector<DWORD>{8, 4, 712, 476}));
    EXPECT_EQ(src.BufferCount, 3u);

    const SurfInfo& dst = chain->SavedDst;
    const DDGPESurf* desktop = SurfOf(primary_.Front());
    EXPECT_EQ(dst.Plane0, desktop->OffsetInVideoMemory());
    EXPECT_EQ(dst.Plane1 | dst.Plane2, 0u);
    EXPECT_EQ(dst.Format, 4u);
    EXPECT_EQ(dst.Width, 640u);
    EXPECT_EQ(dst.Height, 480u);
    EXPECT_EQ(dst.Pitch, 1280u);
    EXPECT_EQ((std::vector<DWORD>{dst.Left, dst.Top, dst.Right, dst.Bottom}), (std::vector<DWORD>{20, 30, 620, 430}));
    EXPECT_EQ(dst.BufferCount, 1u);
}

TEST_F(OverlayCallbacks, HideAndShowReachTheFlagAndEveryStage) {
    MakeOverlay(176, 144, FourCCFormat('Y', 'U', 'Y', '2'));
    OverlayChain* chain = ChainsOf(overlay_)[0];
    auto* window = Stage<VideoWindowEngine>(chain, ITEM_VIDEO_WINDOW);
    auto* hqv = Stage<HqvUnit>(chain, ITEM_HQV);
    ASSERT_EQ(Update(Request(SHOW, {0, 0, 176, 144}, {0, 0, 176, 144})), S_OK);
    EXPECT_EQ(OverlayShown, 1u);
    EXPECT_EQ(window->OverlayFlags, SHOW);
    EXPECT_EQ(hqv->OverlayFlags, SHOW);
    ASSERT_EQ(Update(Request(HIDE, {0, 0, 176, 144}, {0, 0, 176, 144})), S_OK);
    EXPECT_EQ(OverlayShown, 0u);
    EXPECT_EQ(window->OverlayFlags, HIDE);
    EXPECT_EQ(hqv->OverlayFlags, HIDE);
}

struct KeyCase {
    const char* name;
    DWORD flags;
    DWORD destKey;
    DWORD srcLow;
    DWORD srcHigh;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Surface keys: destination 0x111111, source 0x222222-0x333333; the
// request's effects: destination 0x444444, source 0x555555-0x666666.
const KeyCase KeyCases[] = {
    {"DestinationFromTheSurface", KEYDEST, 0x111111, 0, 0},
    {"DestinationFromTheEffects", KEYDESTOVERRIDE, 0x444444, 0, 0},
    {"BothDestinationsTheEffectsWin", KEYDEST | KEYDESTOVERRIDE, 0x444444, 0, 0},
    {"SourceFromTheSurface", KEYSRC, 0, 0x222222, 0x333333},
    {"SourceFromTheEffects", KEYSRCOVERRIDE, 0, 0x555555, 0x666666},
    {"BothSourcesTheEffectsWin", KEYSRC | KEYSRCOVERRIDE, 0, 0x555555, 0x666666},
    {"AllFour", KEYDEST | KEYDESTOVERRIDE | KEYSRC | KEYSRCOVERRIDE, 0x444444, 0x555555, 0x666666},
};

class OverlayKeys : public OverlayCallbacks, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(OverlayKeys, ReachTheVideoWindow) {
    const KeyCase& c = GetParam();
    MakeOverlay(176, 144, FourCCFormat('Y', 'U', 'Y', '2'));
    primary_.Front()->ddckCKDestOverlay = {0x111111, 0x111111};
    overlay_.Front()->ddckCKSrcOverlay = {0x222222, 0x333333};
    DDHAL_UPDATEOVERLAYDATA pd = Request(SHOW | c.flags, {0, 0, 176, 144}, {0, 0, 176, 144});
    pd.overlayFX.dckDestColorkey = {0x444444, 0x444444};
    pd.overlayFX.dckSrcColorkey = {0x555555, 0x666666};
    ASSERT_EQ(Update(pd), S_OK);
    const auto* window = Stage<VideoWindowEngine>(ChainsOf(overlay_)[0], ITEM_VIDEO_WINDOW);
    EXPECT_EQ(window->OverlayFlags, SHOW | c.flags);
    EXPECT_EQ(window->DestColorKey, c.destKey);
    EXPECT_EQ(window->SrcColorKeyLow, c.srcLow);
    EXPECT_EQ(window->SrcColorKeyHigh, c.srcHigh);
}

INSTANTIATE_TEST_SUITE_P(Flags, OverlayKeys, ::testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayCallbacks, PositionMovesTheDestinationAndKeepsItsSize) {
    MakeOverlay(176, 144, FourCCFormat('Y', 'U', 'Y', '2'));
    ASSERT_EQ(Update(Request(SHOW, {0, 0, 176, 144}, {10, 20, 330, 260})), S_OK);
    OverlayChain* chain = ChainsOf(overlay_)[0];
    const SurfInfo src = chain->SavedSrc;
    ASSERT_EQ(Move(100, 50), S_OK);
    const SurfInfo& dst = chain->SavedDst;
    EXPECT_EQ((std::vector<DWORD>{dst.Left, dst.Top, dst.Right, dst.Bottom}), (std::vector<DWORD>{100, 50, 420, 290}));
    EXPECT_EQ(dst.Width, 640u);
    EXPECT_EQ(chain->SavedSrc.Plane0, src.Plane0);
    EXPECT_EQ(chain->SavedSrc.Right, src.Right);
}

// The colour-key selection leaves one chain of a split desktop out: it
// takes no part in updates and moves; the chosen one does.
TEST_F(OverlayCallbacks, HiddenChainIsLeftOutAndTheShownOneTakesPart) {
    SplitDesktop();
    MakeOverlay(176, 144, FourCCFormat('Y', 'U', 'Y', '2'));
    const std::vector<OverlayChain*> chains = ChainsOf(overlay_);
    ASSERT_EQ(chains.size(), 2u);
    chains[0]->VisibilityMark = CHAIN_HIDDEN;
    chains[1]->VisibilityMark = CHAIN_SHOWN;
    ASSERT_EQ(Update(Request(SHOW | KEYSRC, {0, 0, 176, 144}, {10, 20, 186, 164})), S_OK);
    EXPECT_EQ(chains[0]->SavedSrc.Plane0, 0u);
    EXPECT_EQ(Stage<VideoWindowEngine>(chains[0], ITEM_VIDEO_WINDOW)->OverlayFlags, 0u);
    EXPECT_EQ(chains[1]->SavedSrc.Plane0, SurfOf(overlay_.Front())->OffsetInVideoMemory());
    EXPECT_EQ(Stage<VideoWindowEngine>(chains[1], ITEM_VIDEO_WINDOW)->OverlayFlags, SHOW | KEYSRC);

    ASSERT_EQ(Move(30, 40), S_OK);
    EXPECT_EQ(chains[0]->SavedDst.Left, 0u);
    EXPECT_EQ(chains[1]->SavedDst.Left, 30u);

    // Without a source key the marks go and both chains are updated.
    ASSERT_EQ(Update(Request(SHOW, {0, 0, 176, 144}, {10, 20, 186, 164})), S_OK);
    EXPECT_EQ(chains[0]->VisibilityMark, CHAIN_UNMARKED);
    EXPECT_EQ(chains[0]->SavedSrc.Plane0, SurfOf(overlay_.Front())->OffsetInVideoMemory());
}

// Without a decode proxy a surface's chains are those its process owns: a
// call on behalf of another process leaves them alone.
TEST_F(OverlayCallbacks, AnotherProcessReachesNoChainOfThisOne) {
    MakeOverlay(176, 144, FourCCFormat('Y', 'U', 'Y', '2'));
    OverlayChain* chain = ChainsOf(overlay_)[0];
    EXPECT_EQ(chain->OwnerProcess, GetProcessId(GetCallerProcess()));
    platform::SetCallerProcess(0x4321);
    EXPECT_EQ(Update(Request(SHOW, {0, 0, 176, 144}, {0, 0, 176, 144})), S_OK);
    platform::SetCallerProcess(0);
    EXPECT_EQ(chain->SavedSrc.Plane0, 0u);
    EXPECT_EQ(Stage<VideoWindowEngine>(chain, ITEM_VIDEO_WINDOW)->OverlayFlags, 0u);
}

}  // namespace
}  // namespace hal_test
