// What DirectDraw's video-port update and colour control do to the stages of
// a capture port's overlay chains: the chains are built the way a
// video-port surface's creation builds them, and the callbacks are called
// the way the runtime calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hal_videoport.h"
#include "driver/core/escape.h"
#include "driver/core/tests/hal_overlay_fixture.h"
#include "driver/display/output_manager.h"
#include "driver/overlay/overlay_chain.h"
#include "driver/overlay/overlay_engines.h"
#include "platform/ddraw/video_ports.h"

namespace hal_test {
namespace {

constexpr WORD RK20 = 0x3157;  // both capture ports
constexpr DWORD PORT_FOURCC[2] = {MakeFourCC('T', 'V', '0', '2'), MakeFourCC('T', 'V', '0', '1')};
constexpr DWORD NO_PORT = ~0u;

// Port, HQV, the HQV's commit, then the window: the HQV does not feed the window directly.
const std::vector<DWORD> HQV_COMMIT_BETWEEN = {ITEM_VIDEO_COMMIT, ITEM_VIDEO_WINDOW, ITEM_HQV_COMMIT, ITEM_HQV};

// Every engine object of the pools, to tell whether a call changed any.
DDPIXELFORMAT Yuy2() { return FourCCFormat('Y', 'U', 'Y', '2'); }

struct Engines {
    VideoWindowEngine windows[ENGINE_POOL_SIZE];
    HqvUnit hqvs[ENGINE_POOL_SIZE];
    VideoPortUnit ports[ENGINE_POOL_SIZE];

    static Engines Now() {
        Engines e;
        std::memcpy(e.windows, VideoWindowPool(), sizeof e.windows);
        std::memcpy(e.hqvs, HqvUnitPool(), sizeof e.hqvs);
        std::memcpy(e.ports, VideoPortUnitPool(), sizeof e.ports);
        return e;
    }
    bool operator==(const Engines& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

class CaptureChains : public ::testing::Test {
protected:
    CaptureChains() : board_({.chip = RK20}), ports_(board_.Runtime()) {}

    void SetUp() override { ASSERT_TRUE(board_.Ready() && ports_.Available()); }
    void TearDown() override {
        board_.Runtime().DestroySurface(&capture_);
        for (OverlayChain& chain : OverlayChains)
            if (chain.Flags & CHAIN_IN_USE) ReleaseOverlayChain(&chain);
        PipeMode = 0;
    }

    // A video-port surface as a capture client makes it: the port chosen
    // with the selector escape (NO_PORT: none), then an overlay of three
    // buffers with the video-port cap, one chain or one per pipe when the
    // desktop is split. Its three buffers are the port's auto-flip surfaces.
    OverlayChainInfo MakeCaptureSurface(DWORD port, bool split = false, const DDPIXELFORMAT& format = Yuy2()) {
        DWORD selector = port == NO_PORT ? 0 : PORT_FOURCC[port];
        EXPECT_EQ(board_.Device().DeviceEscape(SelectVideoPortEscape, sizeof selector, &selector, 0, nullptr), 1);
        if (split) SplitDesktop();
        DDSURFACEDESC desc = OverlayDesc(64, 32, format, DDSCAPS_VIDEOPORT | DDSCAPS_FLIP);
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 2;
        EXPECT_EQ(board_.Runtime().CreateSurface(desc, &capture_), S_OK);
        OverlayChainInfo chains{};
        for (OverlayChain* chain : ChainsOf(capture_)) chains.chains[chains.count++] = chain;
        EXPECT_EQ(chains.count, split ? 2u : 1u);
        HandOverPicture(chains);
        return chains;
    }

    // Chains built from the stage list alone (the last listed is the first
    // stage), with the port's stage put in front as surface creation does:
    // for stage orders no surface format gets.
    OverlayChainInfo Build(const std::vector<DWORD>& types, DWORD port) {
        OverlayChainItemInfo items{};
        for (DWORD t : types) items.Types[items.Count++] = t;
        OverlayChainInfo chains{};
        BuildOverlayChain(&items, &chains);
        EXPECT_EQ(chains.count, 1u);
        DWORD hint = PORT_FOURCC[port];
        OverlayChainItem* item = CreateOverlayChainItem(ITEM_VIDEO_PORT, &hint);
        EXPECT_NE(item, nullptr);
        if (item) {
            EXPECT_EQ(InsertOverlayChain(chains.chains[0], item), 1u);
        }
        HandOverPicture(chains);
        return chains;
    }

    // What an overlay update has handed the stages by then: the HQV takes a
    // three-buffer picture and the window shows the HQV's output buffers.
    static void HandOverPicture(const OverlayChainInfo& chains) {
        for (DWORD i = 0; i < chains.count; ++i) {
            HqvUnit* hqv = Hqv(chains.chains[i]);
            VideoWindowEngine* window = Window(chains.chains[i]);
            if (hqv) {
                hqv->Flags |= HQV_ENABLED;
                hqv->SourceInfo.BufferCount = 3;
            }
            if (window) {
                window->SourceInfo.BufferCount = 3;
                for (DWORD b = 0; b < 3; ++b)
                    window->SourceInfo.Buffers[b] = hqv ? hqv->OutputInfo.Buffers[b] : 0x400000 + 0x1000 * b;
            }
        }
    }

    static VideoPortUnit* Unit(OverlayChain* chain) {
        return static_cast<VideoPortUnit*>(SeekItem(chain, ITEM_VIDEO_PORT));
    }
    static HqvUnit* Hqv(OverlayChain* chain) { return static_cast<HqvUnit*>(SeekItem(chain, ITEM_HQV)); }
    static VideoWindowEngine* Window(OverlayChain* chain) {
        return static_cast<VideoWindowEngine*>(SeekItem(chain, ITEM_VIDEO_WINDOW));
    }

    // `count` auto-flip surfaces from `first` on: the capture surface's
    // three buffers, then plain surfaces as needed. offsets_ says where
    // each lies in video memory, as a lock finds it.
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> Autoflip(size_t first, size_t count) {
        std::vector<DDRAWI_DDRAWSURFACE_LCL*> all;
        for (auto& record : capture_.records) all.push_back(record.get());
        for (auto& extra : extra_) all.push_back(extra.Front());
        while (all.size() < first + count) {
            ddraw::Surface surface;
            EXPECT_EQ(board_.Runtime().CreateSurface(OffscreenDesc(64, 32), &surface), S_OK);
            all.push_back(surface.Front());
            extra_.push_back(std::move(surface));
        }
        offsets_.clear();
        for (DDRAWI_DDRAWSURFACE_LCL* record : all) offsets_.push_back(OffsetOf(record));
        return {all.begin() + static_cast<ptrdiff_t>(first), all.begin() + static_cast<ptrdiff_t>(first + count)};
    }
    DWORD OffsetOf(DDRAWI_DDRAWSURFACE_LCL* record) {
        DDHAL_LOCKDATA lock{};
        lock.lpDDSurface = record;
        board_.Runtime().HalInfo().lpDDSurfaceCallbacks->Lock(&lock);
        EXPECT_EQ(lock.ddRVal, S_OK);
        DDHAL_UNLOCKDATA unlock{};
        unlock.lpDDSurface = record;
        board_.Runtime().HalInfo().lpDDSurfaceCallbacks->Unlock(&unlock);
        return board_.OffsetOf(lock.lpSurfData);
    }
    std::vector<DWORD> Offsets(size_t first, size_t count) const {
        return {offsets_.begin() + static_cast<ptrdiff_t>(first), offsets_.begin() + static_cast<ptrdiff_t>(first + count)};
    }

    HRESULT Update(DWORD port, DWORD flags, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& autoflip) {
        ddraw::VideoPort record = Port(port);
        return ports_.Update(record, flags, autoflip);
    }
    HRESULT Color(DWORD port, DWORD command, DWORD requestFlags = DDRAWI_VPORTSETCOLOR) {
        ddraw::VideoPort record = Port(port);
        DDCOLORCONTROL color{};
        color.dwSize = sizeof color;
        color.dwFlags = command;
        return ports_.ColorControl(record, requestFlags, &color);
    }
    static ddraw::VideoPort Port(DWORD id) {
        ddraw::VideoPort p;
        p.record.ddvpDesc.dwSize = sizeof(DDVIDEOPORTDESC);
        p.record.ddvpDesc.dwVideoPortID = id;
        return p;
    }

    HalBoard board_;
    ddraw::VideoPorts ports_;
    ddraw::Surface capture_;
    std::vector<ddraw::Surface> extra_;
    std::vector<DWORD> offsets_;
};

TEST_F(CaptureChains, StartGivesTheUnitTheSurfacesAndLaterStartsKeepThem) {
    OverlayChain* chain = MakeCaptureSurface(1).chains[0];
    VideoPortUnit* unit = Unit(chain);
    ASSERT_NE(unit, nullptr);

    ASSERT_EQ(Update(1, DDRAWI_VPORTSTART, Autoflip(0, 4)), S_OK);
    EXPECT_EQ(std::vector<DWORD>(unit->CaptureBuffers, unit->CaptureBuffers + 3), Offsets(0, 3));
    EXPECT_EQ(unit->State, VIDEO_PORT_START);
    EXPECT_EQ(unit->UpdateCalls, 1u);

    const std::vector<DWORD> first(unit->CaptureBuffers, unit->CaptureBuffers + 3);
    struct Step {
        DWORD flags;
        size_t surfaces;
        DWORD state;
    };
    const Step steps[] = {
        {DDRAWI_VPORTSTART, 3, VIDEO_PORT_START},    // other surfaces: the first buffers stay
        {DDRAWI_VPORTUPDATE, 3, VIDEO_PORT_UPDATE},
        {DDRAWI_VPORTUPDATE, 1, VIDEO_PORT_UPDATE},  // the unit has its buffers: one surface will do
        {DDRAWI_VPORTSTOP, 0, VIDEO_PORT_STOP},
        {7, 0, VIDEO_PORT_IDLE},                     // not a mode
    };
    DWORD calls = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE("flags " + std::to_string(s.flags) + ", " + std::to_string(s.surfaces) + " surfaces");
        EXPECT_EQ(Update(1, s.flags, Autoflip(4, s.surfaces)), S_OK);
        EXPECT_EQ(std::vector<DWORD>(unit->CaptureBuffers, unit->CaptureBuffers + 3), first);
        EXPECT_EQ(unit->State, s.state);
        EXPECT_EQ(unit->UpdateCalls, ++calls);
    }
}

// Started with fewer than three surfaces, the port used to capture into
// offsets taken from past the end of the caller's list.
TEST_F(CaptureChains, AStartWithFewerThanThreeSurfacesIsRefusedAndChangesNothing) {
    MakeCaptureSurface(0);
    const Engines before = Engines::Now();
    for (DWORD flags : {DDRAWI_VPORTSTART, DDRAWI_VPORTUPDATE}) {
        for (size_t count : {0u, 1u, 2u}) {
            SCOPED_TRACE("flags " + std::to_string(flags) + ", " + std::to_string(count) + " surfaces");
            EXPECT_EQ(Update(0, flags, Autoflip(0, count)), E_INVALIDARG);
            EXPECT_TRUE(Engines::Now() == before);
        }
    }
}

TEST_F(CaptureChains, BothChainsOfASplitDesktopReachTheSharedUnit) {
    OverlayChainInfo chains = MakeCaptureSurface(0, true);
    ASSERT_EQ(chains.count, 2u);
    VideoPortUnit* unit = Unit(chains.chains[0]);
    ASSERT_EQ(unit, Unit(chains.chains[1]));
    ASSERT_EQ(Update(0, DDRAWI_VPORTSTART, Autoflip(0, 3)), S_OK);
    EXPECT_EQ(std::vector<DWORD>(unit->CaptureBuffers, unit->CaptureBuffers + 3), Offsets(0, 3));
    EXPECT_EQ(unit->State, VIDEO_PORT_START);
    EXPECT_EQ(unit->UpdateCalls, 2u) << "once per chain";
}

TEST_F(CaptureChains, AnUpdateForAPortWithoutChainsSucceedsDoingNothing) {
    struct Case {
        const char* name;
        DWORD builtFor;  // the port whose chain exists
        DWORD asked;
    };
    for (const Case& c : {Case{"surface made without a port", NO_PORT, 0}, Case{"the other port's chain", 1, 0},
                          Case{"a port id the chip does not have", 0, 5}}) {
        SCOPED_TRACE(c.name);
        MakeCaptureSurface(c.builtFor);
        const Engines before = Engines::Now();
        for (DWORD flags : {DDRAWI_VPORTSTART, DDRAWI_VPORTSTOP})
            EXPECT_EQ(Update(c.asked, flags, Autoflip(0, 3)), S_OK);
        EXPECT_TRUE(Engines::Now() == before);
        TearDown();
    }
}

TEST_F(CaptureChains, VideoStandardCommandsSetTheConfigurationWords) {
    EXPECT_EQ(CapturePortConfig0, 1u) << "at load";
    EXPECT_EQ(CapturePortConfig1, 0x30000001u) << "at load";
    struct Case {
        DWORD command;
        DWORD config0, config1;  // 0xAA / 0xBB: untouched
    };
    const Case cases[] = {
        {0x00000001, 1, 0xBB},          {0x00000002, 2, 0xBB},          {0x10000001, 0xAA, 0x30000001},
        {0x20000002, 0xAA, 0x30000002}, {0x30000002, 0xAA, 0x30000002}, {0x00000003, 0xAA, 0xBB},
        {0x40000001, 0xAA, 0xBB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CapturePortConfig0 = 0xAA;
        CapturePortConfig1 = 0xBB;
        EXPECT_EQ(Color(0, c.command), S_OK);
        EXPECT_EQ(CapturePortConfig0, c.config0);
        EXPECT_EQ(CapturePortConfig1, c.config1);
    }
}

TEST_F(CaptureChains, WindowCommandsSwitchTheWindowTwoStagesOnInBothChains) {
    OverlayChainInfo chains = MakeCaptureSurface(1, true);
    ASSERT_EQ(chains.count, 2u);
    VideoWindowEngine* windows[2] = {Window(chains.chains[0]), Window(chains.chains[1])};
    ASSERT_TRUE(windows[0] && windows[1] && windows[0] != windows[1]);
    const DWORD otherFlags[2] = {windows[0]->Flags, windows[1]->Flags};
    for (DWORD on : {0x70u, 0x90u}) {
        for (DWORD off : {0x80u, 0xA0u}) {
            SCOPED_TRACE(std::to_string(on) + " then " + std::to_string(off));
            EXPECT_EQ(Color(1, on), S_OK);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(windows[i]->Flags, otherFlags[i] | WINDOW_ENABLED);
            EXPECT_EQ(Color(0, off), S_OK) << "port 0 has no chain";
            for (int i = 0; i < 2; ++i) EXPECT_EQ(windows[i]->Flags, otherFlags[i] | WINDOW_ENABLED);
            EXPECT_EQ(Color(1, off), S_OK);
            for (int i = 0; i < 2; ++i) EXPECT_EQ(windows[i]->Flags, otherFlags[i] & ~WINDOW_ENABLED);
        }
    }
}

class DirectPreview : public CaptureChains, public ::testing::WithParamInterface<DWORD> {};

TEST_P(DirectPreview, TheWindowReadsThePortAndTheHqvPathComesBackAsItWas) {
    const DWORD port = GetParam();
    OverlayChain* chain = MakeCaptureSurface(port).chains[0];
    ASSERT_EQ(Update(port, DDRAWI_VPORTSTART, Autoflip(0, 3)), S_OK);
    VideoWindowEngine* window = Window(chain);
    HqvUnit* hqv = Hqv(chain);
    ASSERT_TRUE(window && hqv);
    ASSERT_EQ(window->Connection & 0xFFFF, 0x12u) << "the window starts behind the HQV";
    const VideoWindowEngine windowBefore = *window;
    const HqvUnit hqvBefore = *hqv;

    for (DWORD direct : {0xC0u, 0xE0u}) {
        for (DWORD back : {0xB0u, 0xD0u}) {
            SCOPED_TRACE(std::to_string(direct) + " then " + std::to_string(back));
            EXPECT_EQ(Color(port, direct), S_OK);
            EXPECT_EQ(window->Flags, windowBefore.Flags | WINDOW_PORT_INPUT);
            EXPECT_EQ(window->SourceInfo.BufferCount, 3u);
            EXPECT_EQ(std::vector<DWORD>(window->SourceInfo.Buffers, window->SourceInfo.Buffers + 3), Offsets(0, 3));
            EXPECT_EQ(std::vector<DWORD>(hqv->WindowBuffers, hqv->WindowBuffers + 3),
                      std::vector<DWORD>(windowBefore.SourceInfo.Buffers, windowBefore.SourceInfo.Buffers + 3));
            EXPECT_EQ(window->Connection & 0xFFFF, port == 0 ? 0x42u : 0x82u);
            EXPECT_EQ(window->Connection >> 16, windowBefore.Connection >> 16) << "the output half stays";
            EXPECT_EQ(hqv->Flags, hqvBefore.Flags & ~HQV_ENABLED);

            EXPECT_EQ(Color(port, back), S_OK);
            EXPECT_EQ(std::memcmp(window, &windowBefore, sizeof windowBefore), 0) << "window not as it was";
            EXPECT_EQ(hqv->Flags, hqvBefore.Flags);
            EXPECT_EQ(window->Connection & 0xFFFF, 0x12u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, DirectPreview, ::testing::Values(0u, 1u),
                         [](const auto& info) { return "Port" + std::to_string(info.param); });

// A second direct command used to save the capture buffers over the
// window's own, and a return without a direct command put the HQV unit's
// empty words into the window: the window then showed memory nobody drew.
TEST_F(CaptureChains, PreviewCommandsRepeatedOrOutOfTurnLoseNothing) {
    OverlayChain* chain = MakeCaptureSurface(0).chains[0];
    ASSERT_EQ(Update(0, DDRAWI_VPORTSTART, Autoflip(0, 3)), S_OK);
    const VideoWindowEngine windowBefore = *Window(chain);
    const Engines before = Engines::Now();

    EXPECT_EQ(Color(0, 0xB0), S_OK);
    EXPECT_TRUE(Engines::Now() == before) << "back to the HQV without having left it";

    EXPECT_EQ(Color(0, 0xC0), S_OK);
    const Engines direct = Engines::Now();
    EXPECT_EQ(Color(0, 0xE0), S_OK);
    EXPECT_TRUE(Engines::Now() == direct) << "a second direct command";
    EXPECT_EQ(Color(0, 0xD0), S_OK);
    EXPECT_EQ(std::memcmp(Window(chain), &windowBefore, sizeof windowBefore), 0);
    EXPECT_EQ(Hqv(chain)->Flags, before.hqvs[Hqv(chain)->Instance].Flags);
}

// An RGB video-port surface has no HQV at all (port, window, commit); a
// chain the stage list puts the HQV's commit between HQV and window has
// one that does not feed the window. Neither changes.
TEST_F(CaptureChains, PreviewCommandsLeaveAChainWhoseHqvDoesNotFeedTheWindow) {
    for (bool rgb : {true, false}) {
        SCOPED_TRACE(rgb ? "RGB video-port surface" : "HQV commit between");
        OverlayChain* chain = rgb ? MakeCaptureSurface(0, false, RgbFormat(16)).chains[0]
                                  : Build(HQV_COMMIT_BETWEEN, 0).chains[0];
        ASSERT_NE(Window(chain), nullptr);
        ASSERT_EQ(Hqv(chain) == nullptr, rgb);
        ASSERT_EQ(Update(0, DDRAWI_VPORTSTART, Autoflip(0, 3)), S_OK);
        const Engines before = Engines::Now();
        for (DWORD command : {0xC0u, 0xE0u, 0xB0u, 0xD0u}) {
            SCOPED_TRACE(command);
            EXPECT_EQ(Color(0, command), S_OK);
            EXPECT_TRUE(Engines::Now() == before);
        }
        TearDown();
    }
}

TEST_F(CaptureChains, OnlyAnEmptyGetOrSetIsNotImplemented) {
    struct Case {
        DWORD command, requestFlags;
        HRESULT result;
    };
    const Case cases[] = {
        {0, DDRAWI_VPORTGETCOLOR, E_NOTIMPL}, {0, DDRAWI_VPORTSETCOLOR, E_NOTIMPL}, {0, 0, S_OK},
        {0, 3, S_OK},                         {1, DDRAWI_VPORTGETCOLOR, S_OK},      {0x30000000, DDRAWI_VPORTSETCOLOR, S_OK},
        {0x55, DDRAWI_VPORTSETCOLOR, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " / " + std::to_string(c.requestFlags));
        EXPECT_EQ(Color(0, c.command, c.requestFlags), c.result);
    }
}

}  // namespace
}  // namespace hal_test
