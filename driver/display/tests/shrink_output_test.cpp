// Shrink output on the whole driver: a panel run at its own timing shows the
// pipe's shrink surface, which the refresh thread fills with the desktop,
// scaled; stopping shrink ends the thread and frees the surface.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "driver/core/driver_config.h"
#include "driver/core/shrink.h"
#include "driver/display/display_engine.h"
#include "driver/display/tests/output_board.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "sim/outputs/lcd_panel.h"

namespace shrink_test {
namespace {

using output_test::kDriverKey;

constexpr DWORD PANEL_ROW_1024x768 = 2;
constexpr DWORD ROW_800x600x16 = 3;

class ShrinkPanel : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void Start() {
        platform::SetRegistryDword(kDriverKey, u"IsMobile", 1);
        platform::SetRegistryDword(kDriverKey, u"LCD1PanelSizeIndex", PANEL_ROW_1024x768);
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", ROW_800x600x16);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", LCD_BIT);
        platform::SetRegistryDword(kDriverKey, u"UseShrink", 1);
        panel_ = &driver_.Board().Attach<sim::outputs::LcdPanel>(
            driver_.Board(), 1024, 768,
            sim::outputs::PanelWiring{sim::outputs::PanelPath::IntegratedPort, false, 0x31, 0x2, 0});
        device_ = driver_.Start();
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(device_->SetMode(0, nullptr), S_OK);
    }

    // The desktop, 16 bits a pixel, all one value.
    void FillDesktop(WORD value) {
        GPESurf* primary = device_->PrimarySurface();
        for (int y = 0; y < primary->Height(); ++y) {
            auto* row = reinterpret_cast<WORD*>(primary->GetPtr(0, y));
            for (int x = 0; x < primary->Width(); ++x) row[x] = value;
        }
    }
    // The panel's picture once its pixel (x, y) has that colour (a bounded
    // wait, long enough for a loaded machine running under the sanitizers).
    std::optional<sim::outputs::PanelPicture> WaitForPixel(DWORD x, DWORD y, sim::scanout::Rgb colour) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<sim::outputs::PanelPicture> received = panel_->Received();
            if (received && received->picture.pixels.size() > y * received->picture.width + x &&
                received->picture.At(x, y) == colour)
                return received;
            Sleep(5);
        }
        return panel_->Received();
    }

    output_test::DriverBoard driver_{CHIP_RK60};
    sim::outputs::LcdPanel* panel_ = nullptr;
    Tamber* device_ = nullptr;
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

}  // namespace
}  // namespace shrink_test
