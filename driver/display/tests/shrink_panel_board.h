// The shrink tests' panel: a 1024 x 768 panel on a mobile board with
// UseShrink set, the whole driver started and its mode set, so that the
// desktop reaches the panel through the pipe's shrink surface.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "driver/core/tamber.h"
#include "driver/display/tests/output_board.h"
#include "platform/registry.h"
#include "platform/testing/eventually.h"
#include "platform/threads.h"
#include "sim/outputs/lcd_panel.h"

namespace shrink_test {

constexpr DWORD PANEL_ROW_1024x768 = 2;
constexpr DWORD ROW_800x600x16 = 3;

// A 16-bit surface, all one value.
inline void Fill16(GPESurf* surface, WORD value) {
    for (int y = 0; y < surface->Height(); ++y) {
        auto* row = reinterpret_cast<WORD*>(surface->GetPtr(0, y));
        for (int x = 0; x < surface->Width(); ++x) row[x] = value;
    }
}

class ShrinkPanelBoard : public ::testing::Test {
protected:
    // The panel port the chip drives a single-channel panel on: the second
    // one where the chip's integrated TMDS encoder has the first one's pads.
    explicit ShrinkPanelBoard(WORD chip, unsigned panelPort = 0) : driver_(chip), panelPort_(panelPort) {}
    void SetUp() override { Start(); }

    // The registry of the board, the panel, the driver's start and its mode
    // set: the desktop is the mode row's.
    void Start(DWORD modeRow = ROW_800x600x16) {
        using output_test::kDriverKey;
        platform::SetRegistryDword(kDriverKey, u"IsMobile", 1);
        platform::SetRegistryDword(kDriverKey, u"LCD1PanelSizeIndex", PANEL_ROW_1024x768);
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", modeRow);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", LCD_BIT);
        platform::SetRegistryDword(kDriverKey, u"UseShrink", 1);
        panel_ = &driver_.Board().Attach<sim::outputs::LcdPanel>(
            driver_.Board(), 1024, 768,
            sim::outputs::PanelWiring{sim::outputs::PanelPath::IntegratedPort, false, 0x31, 0x2, panelPort_});
        device_ = driver_.Start();
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(device_->SetMode(0, nullptr), S_OK);
    }

    // The desktop, 16 bits a pixel, all one value.
    void FillDesktop(WORD value) { Fill16(device_->PrimarySurface(), value); }

    // The panel's picture once it shows what the check wants; nothing when it
    // never does.
    std::optional<sim::outputs::PanelPicture> WaitFor(const std::function<bool(const sim::scanout::PipePicture&)>& ok) {
        std::optional<sim::outputs::PanelPicture> received;
        const bool shown = platform::testing::Eventually([&] {
            received = panel_->Received();
            return received && received->picture.pixels.size() == 1024u * 768u && ok(received->picture);
        });
        return shown ? received : std::nullopt;
    }
    // The panel's picture once its pixel (x, y) has that colour; else what it
    // shows at the end of the wait.
    std::optional<sim::outputs::PanelPicture> WaitForPixel(DWORD x, DWORD y, sim::scanout::Rgb colour) {
        std::optional<sim::outputs::PanelPicture> shown =
            WaitFor([&](const sim::scanout::PipePicture& p) { return p.At(x, y) == colour; });
        return shown ? shown : panel_->Received();
    }

    output_test::DriverBoard driver_;
    unsigned panelPort_;
    sim::outputs::LcdPanel* panel_ = nullptr;
    Tamber* device_ = nullptr;
};

}  // namespace shrink_test
