// Shrink output on the whole driver: a panel run at its own timing shows the
// pipe's shrink surface, which the refresh thread fills with the desktop,
// scaled; stopping shrink ends the thread and frees the surface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <thread>
#include <utility>

#include "driver/2d/tests/pointer_board.h"
#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/tests/pictures.h"
#include "driver/core/driver_config.h"
#include "driver/core/hal_info.h"
#include "driver/core/mode_set.h"
#include "driver/core/shrink.h"
#include "driver/core/shrink_internal.h"
#include "driver/display/display_engine.h"
#include "driver/display/display_lock.h"
#include "driver/display/tests/edid_corpus.h"
#include "driver/display/tests/dvi_board.h"
#include "driver/display/tests/output_board.h"
#include "driver/display/tests/shrink_panel_board.h"
#include "driver/display/tests/tv_board.h"
#include "platform/ddraw/runtime.h"
#include "platform/debug.h"
#include "platform/gpe/surface_heap.h"
#include "platform/registry.h"
#include "platform/testing/eventually.h"
#include "platform/threads.h"
#include "sim/outputs/display_ports.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/scanout/scanout.h"

namespace shrink_test {
namespace {

using output_test::kDriverKey;

constexpr DWORD ROW_1024x768x32 = 8;

class ShrinkPanel : public ShrinkPanelBoard {
protected:
    ShrinkPanel() : ShrinkPanelBoard(CHIP_RK60) {}
};

TEST_F(ShrinkPanel, ThePanelShowsTheDesktopThroughTheShrinkSurface) {
    // The output manager drives the panel from IGA2.
    ASSERT_NE(ShrinkRecords[1], nullptr);
    const ShrinkRecord& r = *ShrinkRecords[1];
    ASSERT_EQ(r.Pipe, 2u);
    ASSERT_NE(r.ShrinkSurface, nullptr);
    EXPECT_EQ(r.OutputSize, 1024u << 16 | 768u);
    EXPECT_EQ(IsShrinkActive(), 2u);

    FillDesktop(0xF800);  // red in 5-6-5
    const std::optional<sim::outputs::PanelPicture> shown = WaitForPixel(512, 384, {0xFF, 0, 0});
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->picture.startAddress, r.TargetOffset);
    EXPECT_EQ(shown->picture.width, 1024u);
    EXPECT_EQ(shown->picture.height, 768u);
    EXPECT_EQ(shown->picture.At(512, 384), (sim::scanout::Rgb{0xFF, 0, 0}));
    // Nothing was stored: the centres are used and saved for the next start,
    // with the panel's mode code and the outputs set up.
    const std::pair<const char16_t*, DWORD> saved[] = {
        {u"Shrink_Device", LCD_BIT},           {u"ShrinkIGA2_Mode", 14},
        {u"ShrinkIGA2_XContraction", 256},     {u"ShrinkIGA2_YContraction", 192},
        {u"ShrinkIGA2_XPosition", 256},        {u"ShrinkIGA2_YPosition", 192},
    };
    for (const auto& [name, value] : saved) EXPECT_EQ(platform::GetRegistryDword(kDriverKey, name), value);
}

// Settings stored for the panel: 12 pixels cut off each side, the picture
// moved 30 pixels right and 20 down.
class ShrinkPanelContracted : public ShrinkPanel {
protected:
    void SetUp() override {
        platform::SetRegistryDword(kDriverKey, u"Shrink_Device", LCD_BIT);
        platform::SetRegistryDword(kDriverKey, u"ShrinkIGA2_Mode", 14);
        platform::SetRegistryDword(kDriverKey, u"ShrinkIGA2_XContraction", 256 - 12);
        platform::SetRegistryDword(kDriverKey, u"ShrinkIGA2_YContraction", 192 - 12);
        platform::SetRegistryDword(kDriverKey, u"ShrinkIGA2_XPosition", 256 + 30);
        platform::SetRegistryDword(kDriverKey, u"ShrinkIGA2_YPosition", 192 + 20);
        Start();
    }
};

TEST_F(ShrinkPanelContracted, ThePictureLandsInTheSettingsRectangleWithBlackBorders) {
    const sim::scanout::Rgb red{0xFF, 0, 0}, black{0, 0, 0};
    FillDesktop(0xF800);
    const std::optional<sim::outputs::PanelPicture> shown = WaitForPixel(512, 384, red);
    ASSERT_TRUE(shown.has_value());
    const sim::scanout::PipePicture& p = shown->picture;
    // Columns 42 .. 1041 and lines 32 .. 775 before the clip to the panel
    // (a Y position above the centre moves the picture down).
    EXPECT_EQ(p.At(41, 384), black);
    EXPECT_EQ(p.At(43, 384), red);
    EXPECT_EQ(p.At(1020, 384), red);
    EXPECT_EQ(p.At(512, 31), black);
    EXPECT_EQ(p.At(512, 33), red);
    EXPECT_EQ(p.At(512, 766), red);
    EXPECT_EQ(platform::GetRegistryDword(kDriverKey, u"ShrinkIGA2_XPosition"), 286u);
}

// Inside its rectangle the panel shows pixman's bilinear scale of the
// desktop, within what a 5-6-5 picture and the filters' rounding allow.
TEST_F(ShrinkPanelContracted, TheInsideAgreesWithPixmansBilinearScale) {
    using namespace blt3d_test;
    // Red and green rise and fall one step a pixel (4 and 8 levels of 255).
    const auto triangle = [](int v, int top) { return v % (2 * top) < top ? v % top : top - 1 - v % top; };
    GPESurf* primary = device_->PrimarySurface();
    for (int y = 0; y < 600; ++y) {
        auto* row = reinterpret_cast<WORD*>(primary->GetPtr(0, y));
        for (int x = 0; x < 800; ++x) row[x] = static_cast<WORD>(triangle(x, 32) << 11 | triangle(y, 64) << 5 | 16);
    }
    const Picture desktop{driver_.Board().VideoMemory(), primary->OffsetInVideoMemory(),
                          static_cast<DWORD>(primary->Stride()), F565, 800, 600};
    // The settings' rectangle clipped to the panel: the source trimmed to
    // 786 x 594 goes into columns 42 .. 1022 and lines 32 .. 766.
    constexpr int left = 42, top = 32, width = 981, height = 735;
    const Argb expected =
        Through(Bilinear(Read(desktop, 0, 0, 786, 594), width, height, 786.0 / width, 594.0 / height, 0, 0), F565);
    const int bound = 8 + 4;  // one 5-bit step, and pixman's interpolation weights

    int worst = 255;
    platform::testing::Eventually(
        [&] {
            const std::optional<sim::outputs::PanelPicture> shown = panel_->Received();
            if (!shown || shown->picture.width != 1024 || shown->picture.height != 768) return false;
            worst = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const sim::scanout::Rgb c =
                        shown->picture.At(static_cast<DWORD>(left + x), static_cast<DWORD>(top + y));
                    const uint32_t argb = 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
                    worst = std::max(worst, Difference(argb, expected.At(x, y), 0x00FFFFFF));
                }
            return worst <= bound;
        },
        std::chrono::milliseconds(20));
    EXPECT_LE(worst, bound);
}

TEST_F(ShrinkPanel, AnOutputSwitchStopsTheRefreshAndFreesTheSurface) {
    ASSERT_NE(ShrinkRecords[1], nullptr);
    ASSERT_NE(ShrinkRecords[1]->Thread, nullptr);

    SetActiveOutputDevices(CRT_BIT);

    const ShrinkRecord& r = *ShrinkRecords[1];
    EXPECT_EQ(r.Pipe, 0u);
    EXPECT_EQ(r.Running, 0u);
    EXPECT_EQ(r.Thread, nullptr);
    EXPECT_EQ(r.ShrinkSurface, nullptr);
    EXPECT_EQ(r.OutputSize, 0u);
    EXPECT_EQ(ShrinkDevices & LCD_BIT, 0u);
    EXPECT_EQ(IsShrinkActive(), 0u);
    EXPECT_EQ(DesktopStartOffsets[0], device_->PrimarySurface()->OffsetInVideoMemory());
}

// The module's unload (and a board that goes away) ends the refresh threads
// first: they poll the engine and take the 3D lock on every pass.
TEST_F(ShrinkPanel, StoppingTheRefreshEndsTheThreadAndKeepsTheSetUp) {
    ShrinkRecord& r = *ShrinkRecords[1];
    ASSERT_NE(r.Thread, nullptr);
    const unsigned threads = platform::RunningThreadCount();

    StopShrinkRefresh();

    EXPECT_EQ(platform::RunningThreadCount(), threads - 1);
    EXPECT_EQ(r.Thread, nullptr);
    EXPECT_EQ(r.Running, 0u);
    const unsigned reads = driver_.Board().Engine().Reads();
    Sleep(60);
    EXPECT_EQ(driver_.Board().Engine().Reads(), reads) << "something still polls the engine";
    EXPECT_EQ(r.Pipe, 2u);
    EXPECT_NE(r.ShrinkSurface, nullptr);

    // The stop that follows frees what is left.
    SetActiveOutputDevices(CRT_BIT);
    EXPECT_EQ(r.ShrinkSurface, nullptr);
}

// With two device objects the stop used to go on about 120 ms after it
// asked the thread to end, whether or not it had. Here the thread is held
// inside its 3D blit well past that: the stop waits, and the surface is
// freed only once the blit is out of it.
TEST_F(ShrinkPanel, TheStopWaitsForAPassStillCopyingBeforeItFreesTheSurface) {
    ShrinkRecord& r = *ShrinkRecords[1];
    ASSERT_NE(r.Thread, nullptr);
    Blitter3D* blitter = Blitter3DInstance;
    const DWORD heapBefore = VideoHeap->Available();
    blitter->Lock();  // the next pass blocks inside its blit
    Sleep(200);       // time for the pass to get there, even on a loaded machine
    PipeMode = 4;
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        DisableShrink(LCD_BIT);
        stopped = true;
    });
    Sleep(300);
    EXPECT_FALSE(stopped.load());
    EXPECT_NE(r.ShrinkSurface, nullptr);
    blitter->Unlock();
    stopper.join();
    EXPECT_EQ(r.ShrinkSurface, nullptr);
    EXPECT_EQ(r.Thread, nullptr);
    // The heap is back to its size before the shrink surface: 1024 x 768 at 16 bits.
    EXPECT_EQ(VideoHeap->Available() - heapBefore, 1024u * 768u * 2u);
}

// With no room left for the shrink surface the panel's pipe is not
// switched over: the message, no thread, and the start offset kept.
TEST_F(ShrinkPanel, AShrinkSurfaceThatCannotBeAllocatedLeavesThePipeAsItWas) {
    SetActiveOutputDevices(CRT_BIT);
    std::vector<SurfaceHeap*> taken;
    while (SurfaceHeap* block = VideoHeap->Alloc(VideoHeap->Largest())) taken.push_back(block);
    const DWORD startOffsets[2] = {DesktopStartOffsets[0], DesktopStartOffsets[1]};
    platform::ClearDebugLog();

    SetActiveOutputDevices(LCD_BIT);

    const std::vector<std::string> log = platform::DebugLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Couldn't allocate shrink surface"), log.end());
    const ShrinkRecord& r = *ShrinkRecords[1];
    EXPECT_EQ(r.ShrinkSurface, nullptr);
    EXPECT_EQ(r.Thread, nullptr);
    EXPECT_EQ(DesktopStartOffsets[0], startOffsets[0]);
    EXPECT_EQ(DesktopStartOffsets[1], startOffsets[1]);
    for (SurfaceHeap* block : taken) block->Free();
}

// Shrink_Device naming another output (the TV) leaves the panel unshrunk:
// its pipe shows the desktop itself.
class ShrinkPanelForTheTvOnly : public ShrinkPanel {
protected:
    void SetUp() override {
        platform::SetRegistryDword(kDriverKey, u"Shrink_Device", TV_BIT);
        Start();
    }
};

TEST_F(ShrinkPanelForTheTvOnly, ThePanelIsNotShrunk) {
    ASSERT_NE(ShrinkRecords[1], nullptr);
    EXPECT_EQ(ShrinkRecords[1]->Pipe, 0u);
    EXPECT_EQ(ShrinkRecords[1]->ShrinkSurface, nullptr);
    EXPECT_EQ(IsShrinkActive(), 0u);
    EXPECT_EQ(ShrinkDevices & LCD_BIT, 0u);
}

// A VirtualScreen desktop of double width (1) or height (2): the panel on
// IGA2 copies its half, the right half 4096 bytes on at 1024 x 768 x 32, or
// the upper half, which IGA1 leaves for the lower.
struct VirtualCase {
    DWORD virtualScreen;
    DWORD offsetFromPrimary;
    RECTL shownHalf;   // of the desktop, in red
    RECTL otherHalf;   // in blue
};
void PrintTo(const VirtualCase& c, std::ostream* os) { *os << "VirtualScreen " << c.virtualScreen; }

class ShrinkPanelVirtualScreen : public ShrinkPanel, public ::testing::WithParamInterface<VirtualCase> {
protected:
    void SetUp() override {
        platform::SetRegistryDword(kDriverKey, u"VirtualScreen", GetParam().virtualScreen);
        Start(ROW_1024x768x32);
    }
    void Fill(const RECTL& r, DWORD value) {
        GPESurf* primary = device_->PrimarySurface();
        for (LONG y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<DWORD*>(primary->GetPtr(0, static_cast<int>(y)));
            for (LONG x = r.left; x < r.right; ++x) row[x] = value;
        }
    }
};

TEST_P(ShrinkPanelVirtualScreen, ThePanelShowsItsHalfOfTheDesktop) {
    const VirtualCase& c = GetParam();
    const ShrinkRecord& r = *ShrinkRecords[1];
    ASSERT_EQ(r.Pipe, 2u);
    EXPECT_EQ(r.SourceOffset, device_->PrimarySurface()->OffsetInVideoMemory() + c.offsetFromPrimary);
    Fill(c.shownHalf, 0x00FF0000);
    Fill(c.otherHalf, 0x000000FF);
    const sim::scanout::Rgb red{0xFF, 0, 0};
    const std::optional<sim::outputs::PanelPicture> shown = WaitForPixel(512, 384, red);
    ASSERT_TRUE(shown.has_value());
    for (const auto& [x, y] : {std::pair{2u, 2u}, {1020u, 2u}, {2u, 765u}, {1020u, 765u}, {512u, 384u}})
        EXPECT_EQ(shown->picture.At(x, y), red) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Halves, ShrinkPanelVirtualScreen,
                         ::testing::Values(VirtualCase{1, 4096, {1024, 0, 2048, 768}, {0, 0, 1024, 768}},
                                           VirtualCase{2, 0, {0, 0, 1024, 768}, {0, 768, 1024, 1536}}));

// A DisplayPort monitor runs its own timing and shows the desktop through
// the shrink surface.
class ShrinkDp : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetRegistryDword(kDriverKey, u"UseShrink", 1);
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", ROW_800x600x16);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", DP_BIT);
        ports_ = driver_.Board().Find<sim::outputs::DisplayPorts>();
        ASSERT_NE(ports_, nullptr);
        ports_->Port(0).Plug(edid_corpus::Read(output_test::CorpusFile("d-00002d99eefd.bin")));
        device_ = driver_.Start();
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(device_->SetMode(0, nullptr), S_OK);
    }
    // The DP poll thread's passes touch no register with no output active.
    void TearDown() override {
        StopShrinkRefresh();
        DisplayEngineLock lock;
        ActiveDevices = 0;
    }
    std::optional<sim::scanout::PipePicture> DpPicture() {
        for (const sim::scanout::OutputPicture& lit : driver_.Board().Find<sim::scanout::Scanout>()->LitOutputs())
            if (std::string(lit.output) == "DP1") return lit.picture;
        return std::nullopt;
    }

    output_test::DriverBoard driver_{CHIP_RK80};
    sim::outputs::DisplayPorts* ports_ = nullptr;
    Tamber* device_ = nullptr;
};

TEST_F(ShrinkDp, TheMonitorShowsTheDesktopScaledToItsOwnTiming) {
    const ShrinkRecord* r = nullptr;
    for (ShrinkRecord* record : ShrinkRecords)
        if (record && record->Pipe) r = record;
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->ShrinkSurface, nullptr);
    const DWORD width = ShrinkOutputWidth(*r), height = ShrinkOutputHeight(*r);
    EXPECT_NE(width, 800u);
    Fill16(device_->PrimarySurface(), 0xF800);
    const sim::scanout::Rgb red{0xFF, 0, 0};
    std::optional<sim::scanout::PipePicture> shown;
    platform::testing::Eventually([&] {
        shown = DpPicture();
        return shown && shown->At(width / 2, height / 2) == red;
    });
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->startAddress, r->TargetOffset);
    EXPECT_EQ(shown->width, width);
    EXPECT_EQ(shown->height, height);
    EXPECT_EQ(shown->At(width / 2, height / 2), red);
}

// The other monitors that ask for shrink: each runs its own timing, scans
// out its pipe's shrink surface, and a desktop fill reaches it.
enum class Monitor { Tv, Dvi, Hdmi };
struct MonitorCase {
    const char* name;
    Monitor monitor;
    WORD chip;
    BYTE tvEncoder;    // the TV's encoder id
    DWORD tvStandard;
    DWORD shrinkDevice;  // Shrink_Device: 0 (every output) or the output's bit
    DWORD width, height;  // of the shrink surface
    DWORD scanHeight;     // of the monitor's timing: a 1080-line TV scans 8 lines past the surface
};
void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }

constexpr BYTE TV_KIND3 = sim::i2c::TvEncoder::kIdKind3And4;
constexpr BYTE TV_TE10 = sim::i2c::TvEncoder::kIdTe10;

const MonitorCase MonitorCases[] = {
    {"Tv480", Monitor::Tv, CHIP_RK70, TV_KIND3, TV_STANDARD_NTSC, 0, 720, 480, 480},
    {"Tv576", Monitor::Tv, CHIP_RK70, TV_KIND3, TV_STANDARD_PAL, TV_BIT, 720, 576, 576},
    {"Tv720OnTe10", Monitor::Tv, CHIP_RK80, TV_TE10, TV_STANDARD_720P, 0, 1280, 720, 720},
    {"Tv1072OnTe10", Monitor::Tv, CHIP_RK80, TV_TE10, TV_STANDARD_1080I, TV_BIT, 1920, 1072, 1080},
    {"Dvi", Monitor::Dvi, CHIP_RK80, 0, 0, 0, 1920, 1080, 1080},
    {"Hdmi", Monitor::Hdmi, CHIP_RK80, 0, 0, HDMI_BIT, 1280, 720, 720},
};

class ShrinkMonitorBoard : public ::testing::Test {
protected:
    void Start(const MonitorCase& c) {
        case_ = c;
        board_ = std::make_unique<output_test::DriverBoard>(c.chip);
        sim::Board& board = board_->Board();
        platform::SetRegistryDword(kDriverKey, u"UseShrink", 1);
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", ROW_800x600x16);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", CRT_BIT);
        platform::SetRegistryDword(kDriverKey, u"Shrink_Device", c.shrinkDevice);
        const std::vector<BYTE> digital = edid_corpus::Read(output_test::CorpusFile("d-00002d99eefd.bin"));
        switch (c.monitor) {
            case Monitor::Tv: {
                for (const char16_t* name : {u"TVStandard", u"EmbTVStandard"})
                    platform::SetRegistryDword(kDriverKey, name, c.tvStandard);
                for (const char16_t* name : {u"TVSignalType", u"EmbTVSignalType"})
                    platform::SetRegistryDword(kDriverKey, name, 1);
                auto& encoder = board.Find<sim::i2c::I2CBuses>()->Port(0x31)->Attach<sim::i2c::TvEncoder>(c.tvEncoder);
                encoder.SetTvPresent(true);
                tv_ = &board.Attach<sim::outputs::TvSet>(board, encoder, c.tvStandard);
                break;
            }
            case Monitor::Dvi: dvi_ = dvi_test::AttachDvi(board, dvi_test::KIND_1, digital).monitor; break;
            case Monitor::Hdmi:
                platform::SetRegistryDword(kDriverKey, u"InternalHDMIModeIndex", 2);  // 1280 x 720, 60 Hz
                hdmi_ = &board.Attach<sim::outputs::HdmiMonitor>(
                    board, *board.Find<sim::outputs::IntegratedHdmiEncoder>(), digital);
                break;
        }
        device_ = board_->Start();
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(device_->SetMode(0, nullptr), S_OK);
        bit_ = OutputBit();
        ASSERT_NE(bit_, 0u);
        SetActiveOutputDevices(bit_);
        ASSERT_EQ(ActiveDevices & bit_, bit_);
    }
    void TearDown() override {
        if (!board_) return;
        StopShrinkRefresh();
        StopHdmiAudioThread();
        DisplayEngineLock lock;
        ActiveDevices = 0;
    }
    // The DeviceMask bit of the monitor's record.
    DWORD OutputBit() const {
        switch (case_.monitor) {
            case Monitor::Tv:
                for (DWORD i = 0; i < TvDeviceCount; ++i)
                    if (TvDevices[i].kind != TV_KIND_EMBEDDED) return InstanceBit(TV_BIT, i);
                return 0;
            case Monitor::Dvi:
                for (DWORD i = 0; i < DviDeviceCount; ++i)
                    if (DviDevices[i].kind == dvi_test::KIND_1.kind) return InstanceBit(DVI_BIT, i);
                return 0;
            case Monitor::Hdmi: return HdmiDeviceCount ? HDMI_BIT : 0;
        }
        return 0;
    }
    std::optional<sim::outputs::ReceivedPicture> Received() const {
        if (tv_) return tv_->Received();
        if (dvi_) return dvi_->Received();
        if (const auto r = hdmi_->Received()) return r->picture;
        return std::nullopt;
    }
    // The shrink record of the pipe the monitor is on.
    const ShrinkRecord* Record() const {
        for (const ShrinkRecord* record : ShrinkRecords)
            if (record && record->Pipe && record->ShrinkSurface) return record;
        return nullptr;
    }
    // What the monitor's pipe scans out once its pixel (x, y) has that colour
    // (a bounded wait).
    std::optional<sim::scanout::PipePicture> WaitForPixel(DWORD x, DWORD y, sim::scanout::Rgb colour) {
        std::optional<sim::scanout::PipePicture> shown;
        platform::testing::Eventually([&] {
            const std::optional<sim::outputs::ReceivedPicture> received = Received();
            if (!received) return false;
            shown = board_->Board().Find<sim::scanout::Scanout>()->Pipe(received->pipe);
            return shown->pixels.size() > y * shown->width + x && shown->At(x, y) == colour;
        });
        return shown;
    }
    void FillDesktop(WORD value) { Fill16(device_->PrimarySurface(), value); }

    MonitorCase case_{};
    std::unique_ptr<output_test::DriverBoard> board_;
    sim::outputs::TvSet* tv_ = nullptr;
    sim::outputs::DviMonitor* dvi_ = nullptr;
    sim::outputs::HdmiMonitor* hdmi_ = nullptr;
    Tamber* device_ = nullptr;
    DWORD bit_ = 0;
};

class ShrinkMonitor : public ShrinkMonitorBoard, public ::testing::WithParamInterface<MonitorCase> {
protected:
    void SetUp() override { Start(GetParam()); }
};

TEST_P(ShrinkMonitor, TheMonitorShowsTheDesktopThroughTheShrinkSurface) {
    const MonitorCase& c = GetParam();
    const ShrinkRecord* r = Record();
    ASSERT_NE(r, nullptr) << "no pipe shrinks";
    EXPECT_EQ(r->OutputSize, c.width << 16 | c.height);
    const std::optional<sim::outputs::ReceivedPicture> received = Received();
    ASSERT_TRUE(received.has_value()) << "the monitor is dark";
    EXPECT_EQ(received->pipe + 1, r->Pipe);
    EXPECT_EQ(received->startAddress, r->TargetOffset);

    FillDesktop(0xF800);
    const sim::scanout::Rgb red{0xFF, 0, 0};
    const std::optional<sim::scanout::PipePicture> shown = WaitForPixel(c.width / 2, c.height / 2, red);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->startAddress, r->TargetOffset);
    EXPECT_EQ(shown->width, c.width);
    EXPECT_EQ(shown->height, c.scanHeight);
    EXPECT_EQ(shown->At(c.width / 2, c.height / 2), red);
    EXPECT_EQ(shown->At(2, 2), red);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ShrinkMonitor, ::testing::ValuesIn(MonitorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 720 x 480 TV: half its size in contraction and position steps, the
// centres saved with nothing stored; an X contraction stored 10 below the
// centre cuts 10 pixels off each side at the next switch to it.
class ShrinkTv480 : public ShrinkMonitorBoard {
protected:
    void SetUp() override { Start(MonitorCases[0]); }
    std::u16string Name(const ShrinkRecord& r, const char16_t* setting) const {
        return std::u16string(r.Pipe == 1 ? u"ShrinkIGA1_" : u"ShrinkIGA2_") + setting;
    }
};

TEST_F(ShrinkTv480, TheWorkedExampleShowsOnTheTv) {
    const ShrinkRecord* found = Record();
    ASSERT_NE(found, nullptr);
    const ShrinkRecord& r = *found;
    EXPECT_EQ(r.xContractionSteps, 360u);
    EXPECT_EQ(r.yContractionSteps, 240u);
    const std::pair<const char16_t*, DWORD> centres[] = {
        {u"XContraction", 180}, {u"YContraction", 120}, {u"XPosition", 180}, {u"YPosition", 120}};
    for (const auto& [setting, value] : centres)
        EXPECT_EQ(platform::GetRegistryDword(kDriverKey, Name(r, setting).c_str()), value);

    platform::SetRegistryDword(kDriverKey, Name(r, u"XContraction").c_str(), 170);
    SetActiveOutputDevices(CRT_BIT);
    SetActiveOutputDevices(bit_);
    ASSERT_EQ(Record(), &r);
    EXPECT_EQ(r.xContraction, 170u);

    FillDesktop(0xF800);
    const sim::scanout::Rgb red{0xFF, 0, 0}, black{0, 0, 0};
    const std::optional<sim::scanout::PipePicture> shown = WaitForPixel(10, 240, red);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->At(9, 240), black);
    EXPECT_EQ(shown->At(10, 240), red);
    EXPECT_EQ(shown->At(709, 240), red);
    EXPECT_EQ(shown->At(710, 240), black);
    EXPECT_EQ(shown->At(360, 0), red) << "the height is not contracted";
}

// A colour-keyed overlay on the shrunk pipe: on RK10 and RK20 the refresh
// scales through two work surfaces and puts the key-coloured pixels of the
// desktop back unfiltered, so the video keeps showing through them. The
// desktop is white with a key-coloured line every 8 columns; a filtered
// scale onto the panel's 1024 columns would blend nearly all of them away.
struct KeyedShrinkCase {
    const char* name;
    WORD chip;
};
void PrintTo(const KeyedShrinkCase& c, std::ostream* os) { *os << c.name; }

class ShrinkPanelKeyedOverlay : public ShrinkPanelBoard, public ::testing::WithParamInterface<KeyedShrinkCase> {
protected:
    ShrinkPanelKeyedOverlay() : ShrinkPanelBoard(GetParam().chip) {}

    static constexpr WORD KEY = 0xF81F;
    static constexpr DWORD LINES = 100;

    static void FillRect(GPESurf* surface, RECTL r, WORD value) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<WORD*>(surface->GetPtr(0, static_cast<int>(y)));
            for (LONG x = r.left; x < r.right; ++x) row[x] = value;
        }
    }
    void PaintKeyLines() {
        GPESurf* primary = device_->PrimarySurface();
        FillRect(primary, {0, 0, primary->Width(), primary->Height()}, 0xFFFF);
        for (LONG x = 3; x < primary->Width(); x += 8) FillRect(primary, {x, 0, x + 1, primary->Height()}, KEY);
    }
    // The exactly key-coloured pixels of a row of the shrink surface.
    static DWORD KeyPixels(const GPESurf* shrink, DWORD y) {
        const auto* row = reinterpret_cast<const WORD*>(const_cast<GPESurf*>(shrink)->GetPtr(0, static_cast<int>(y)));
        return static_cast<DWORD>(std::count(row, row + shrink->Width(), KEY));
    }
};

TEST_P(ShrinkPanelKeyedOverlay, KeyColouredDesktopPixelsReachTheShrinkSurfaceUnfiltered) {
    const ShrinkRecord* record = nullptr;
    for (const ShrinkRecord* r : ShrinkRecords)
        if (r && r->ShrinkSurface) record = r;
    ASSERT_NE(record, nullptr);
    PaintKeyLines();

    DDPIXELFORMAT desktop{};
    desktop.dwSize = sizeof desktop;
    desktop.dwFlags = DDPF_RGB;
    desktop.dwRGBBitCount = 16;
    desktop.dwRBitMask = 0xF800, desktop.dwGBitMask = 0x07E0, desktop.dwBBitMask = 0x001F;
    std::unique_ptr<ddraw::Runtime> runtime = ddraw::Runtime::Open(&HalInitialize, desktop);
    ASSERT_NE(runtime, nullptr);
    ddraw::Surface primary, overlay;
    DDSURFACEDESC primaryDesc{};
    primaryDesc.dwSize = sizeof primaryDesc;
    primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(runtime->CreateSurface(primaryDesc, &primary), S_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 176;
    desc.dwHeight = 144;
    desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = MakeFourCC('Y', 'U', 'Y', '2');
    ASSERT_EQ(runtime->CreateSurface(desc, &overlay), S_OK);
    DDHAL_UPDATEOVERLAYDATA update{};
    update.lpDDDestSurface = primary.Front();
    update.lpDDSrcSurface = overlay.Front();
    update.rSrc = {0, 0, 176, 144};
    update.rDest = {100, 100, 452, 388};
    update.dwFlags = 0x400 | 0x80;  // show, destination key from the effects
    update.overlayFX.dckDestColorkey = {KEY, KEY};
    runtime->HalInfo().lpDDSurfaceCallbacks->UpdateOverlay(&update);
    ASSERT_EQ(update.ddRVal, S_OK);

    // Every key line reaches at least one pixel of the scaled row.
    DWORD found = 0;
    platform::testing::Eventually([&] {
        found = KeyPixels(record->ShrinkSurface, 384);
        return found >= LINES;
    });
    EXPECT_NE(record->KeySurfaceA, nullptr);
    EXPECT_NE(record->KeySurfaceB, nullptr);
    EXPECT_GE(found, LINES);
}

const KeyedShrinkCase KeyedShrinkCases[] = {{"RK10", CHIP_RK10}, {"RK20", CHIP_RK20}};
INSTANTIATE_TEST_SUITE_P(Chips, ShrinkPanelKeyedOverlay, ::testing::ValuesIn(KeyedShrinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the panel's pixels around the pointer differ from the shape scaled
// to (scale x scale) and placed with its hot spot at (x, y) over the
// background, turned half round with `upsideDown`, allowing each pixel the
// colour of any expected neighbour one pixel away; empty when none does.
std::string PointerDifference(const sim::scanout::PipePicture& shown, const pointer_test::Shape& shape, double scale,
                              int x, int y, sim::scanout::Rgb background, bool upsideDown = false) {
    const int size = static_cast<int>(shape.cX * scale);
    const auto expected = [&](int px, int py) {
        if (upsideDown) {
            px = 2 * x - px;
            py = 2 * y - py;
        }
        const int mx = px - x + static_cast<int>(shape.hotX * scale), my = py - y + static_cast<int>(shape.hotY * scale);
        if (mx < 0 || my < 0 || mx >= size || my >= size) return background;
        const int sx = static_cast<int>(mx / scale), sy = static_cast<int>(my / scale);
        return pointer_test::ApplyPointer(shape.And(sx, sy), shape.Xor(sx, sy), background);
    };
    const int left = upsideDown ? x - size : x, top = upsideDown ? y - size : y;
    for (int py = top - 4; py < top + size + 4; ++py)
        for (int px = left - 4; px < left + size + 4; ++px) {
            const sim::scanout::Rgb got = shown.At(static_cast<DWORD>(px), static_cast<DWORD>(py));
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = expected(px + dx, py + dy) == got;
            if (!near)
                return "(" + std::to_string(px) + ", " + std::to_string(py) + ") shows " + std::to_string(got.red) +
                       "," + std::to_string(got.green) + "," + std::to_string(got.blue);
        }
    return {};
}

// The pointer on the shrunk panel, set and moved through the class
// library's entries: the panel shows it where the scaled desktop puts the
// position, its shape scaled by the same ratios (800 x 600 onto 1024 x 768).
class ShrinkPanelPointer : public ShrinkPanel {
protected:
    void SetUp() override {
        ShrinkPanel::SetUp();
        DRVENABLEDATA data{};
        ASSERT_TRUE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, &data, nullptr));
        for (ULONG i = 0; i < data.c; ++i) {
            if (data.pdrvfn[i].iFunc == INDEX_DrvSetPointerShape)
                setShape_ = reinterpret_cast<PFN_DrvSetPointerShape>(data.pdrvfn[i].pfn);
            if (data.pdrvfn[i].iFunc == INDEX_DrvMovePointer)
                move_ = reinterpret_cast<PFN_DrvMovePointer>(data.pdrvfn[i].pfn);
        }
        ASSERT_NE(setShape_, nullptr);
        ASSERT_NE(move_, nullptr);
        screen_.dhsurf = device_->PrimarySurface();
        screen_.dhpdev = static_cast<GPE*>(device_);
        screen_.iType = STYPE_DEVICE;
    }
    void SetShape(const pointer_test::Shape& shape, int x, int y) {
        std::vector<BYTE> bits = pointer_test::PointerBoard::MaskBits(shape);
        SURFOBJ mask{};
        mask.sizlBitmap = SIZEL{shape.cX, 2 * shape.cY};
        mask.pvScan0 = bits.data();
        mask.lDelta = pointer_test::PointerBoard::Stride(shape.cX);
        mask.iBitmapFormat = BMF_1BPP;
        mask.iType = STYPE_BITMAP;
        setShape_(&screen_, &mask, nullptr, nullptr, shape.hotX, shape.hotY, x, y, nullptr, 0);
    }
    void Move(int x, int y) { move_(&screen_, x, y, nullptr); }
    std::optional<sim::scanout::PipePicture> Shown() {
        for (const sim::scanout::OutputPicture& lit : driver_.Board().Find<sim::scanout::Scanout>()->LitOutputs())
            if (std::string(lit.output) == "LCD") return lit.picture;
        return std::nullopt;
    }
    // PointerDifference of the panel's picture once it is empty, or at the
    // end of a bounded wait.
    std::string WaitForPointer(const pointer_test::Shape& shape, double scale, int x, int y,
                               sim::scanout::Rgb background, bool upsideDown = false) {
        std::string difference = "the panel is dark";
        platform::testing::Eventually([&] {
            if (const std::optional<sim::scanout::PipePicture> shown = Shown())
                difference = PointerDifference(*shown, shape, scale, x, y, background, upsideDown);
            return difference.empty();
        });
        return difference;
    }

    PFN_DrvSetPointerShape setShape_ = nullptr;
    PFN_DrvMovePointer move_ = nullptr;
    SURFOBJ screen_{};
};

TEST_F(ShrinkPanelPointer, ThePanelShowsThePointerScaledAtTheScaledPosition) {
    const sim::scanout::Rgb blue{0, 0, 0xFF};
    FillDesktop(0x001F);
    ASSERT_TRUE(WaitForPixel(1000, 700, blue).has_value());
    const pointer_test::Shape arrow = pointer_test::Arrow(32);

    SetShape(arrow, 100, 100);
    Move(400, 300);

    // 400 x 300 on the desktop is 512 x 384 on the panel; 32 pixels are 40.
    EXPECT_EQ(WaitForPointer(arrow, 1.25, 512, 384, blue), "");
}

// Turned half round, the desktop position (200, 150) is (600, 450) on the
// unturned frame, (768, 576) on the panel, and the arrow points down-right.
class ShrinkPanelPointerUpsideDown : public ShrinkPanelPointer {
protected:
    void SetUp() override {
        platform::SetRegistryDword(kDriverKey, u"RotationDegree", 2);
        ShrinkPanelPointer::SetUp();
    }
};

TEST_F(ShrinkPanelPointerUpsideDown, ThePointerTurnsWithTheDesktopAndScales) {
    const sim::scanout::Rgb blue{0, 0, 0xFF};
    FillDesktop(0x001F);
    ASSERT_TRUE(WaitForPixel(1000, 700, blue).has_value());
    const pointer_test::Shape arrow = pointer_test::Arrow(32);

    SetShape(arrow, 100, 100);
    Move(200, 150);

    EXPECT_EQ(WaitForPointer(arrow, 1.25, 768, 576, blue, true), "");
}

}  // namespace
}  // namespace shrink_test
