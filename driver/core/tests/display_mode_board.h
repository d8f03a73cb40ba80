// A simulated board with the driver started on it as the class library starts
// it (one or two device objects, their mode sets), an analog monitor, and the
// display-mode escape sent through the driver's DrvEscape entry as an
// application's ExtEscape reaches it. It also tells what a person sees: the
// picture each lit output shows, the DAC's palettes, the pointer planes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/2d/cursor_plane.h"
#include "driver/core/device_objects.h"
#include "driver/core/display_mode.h"
#include "driver/core/escape.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/tamber.h"
#include "driver/core/tests/escape_fixture.h"
#include "driver/display/output_manager.h"
#include "platform/gpe/ddi.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/scanout/scanout.h"

namespace display_mode_test {

using sim::scanout::PipePicture;
using sim::scanout::Rgb;

inline const WCHAR kDriverKey[] = u"Drivers\\Display\\Tamber";

struct BoardOptions {
    WORD chip = 0x3371;  // RK50
    DWORD modeRow = 0;   // 640 x 480 x 16
    DWORD rotation = 0;  // RotationDegree
    DWORD monitors = 1;  // device objects; 2 makes PipeMode 4
};

using Request = DisplayModeRequest;

class DisplayModeBoard {
public:
    explicit DisplayModeBoard(const BoardOptions& o) {
        platform::SetRegistryDword(kDriverKey, u"DisplayModeNum", o.modeRow);
        platform::SetRegistryDword(kDriverKey, u"PCI_AGPMode", 1);
        platform::SetRegistryDword(kDriverKey, u"RotationDegree", o.rotation);
        platform::SetRegistryDword(kDriverKey, u"DisplayDevice", CRT_BIT);
        sim::BoardConfig config;
        config.chipId = o.chip;
        board_ = std::make_unique<sim::Board>(config);
        board_->Install();
        board_->Attach<sim::outputs::CrtMonitor>(*board_, escape_test::kMonitorPort, escape_test::MonitorEdid());
        MonitorCount = o.monitors;
        DRVENABLEDATA data{};
        EXPECT_TRUE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, &data, nullptr));
        for (ULONG i = 0; i < data.c; ++i) {
            if (data.pdrvfn[i].iFunc == INDEX_DrvSetPointerShape)
                setShape_ = reinterpret_cast<PFN_DrvSetPointerShape>(data.pdrvfn[i].pfn);
            if (data.pdrvfn[i].iFunc == INDEX_DrvEscape) escape_ = reinterpret_cast<PFN_DrvEscape>(data.pdrvfn[i].pfn);
        }
        for (DWORD i = 0; i < o.monitors; ++i) {
            devices_.push_back(static_cast<Tamber*>(GetDeviceByIndex(i)));
            EXPECT_NE(devices_.back(), nullptr) << "device object " << i << " did not start";
            if (devices_.back()) {
                EXPECT_EQ(devices_.back()->SetMode(0, nullptr), S_OK);
            }
        }
        for (Tamber* device : devices_) {
            SURFOBJ screen{};
            if (device) screen.dhsurf = device->PrimarySurface();
            screen.dhpdev = static_cast<GPE*>(device);
            screen.iType = STYPE_DEVICE;
            screens_.push_back(screen);
        }
    }

    // A software-turned desktop's refresh thread reads the board: it ends
    // before the board goes.
    ~DisplayModeBoard() { StopRotationRefresh(); }
    DisplayModeBoard(const DisplayModeBoard&) = delete;
    DisplayModeBoard& operator=(const DisplayModeBoard&) = delete;

    bool Ready() const {
        for (Tamber* d : devices_)
            if (!d || !d->PrimarySurface()) return false;
        return escape_ && setShape_;
    }
    Tamber& Device(unsigned i = 0) { return *devices_[i]; }
    sim::Board& Board() { return *board_; }

    int Escape(const Request& r, unsigned device = 0) {
        Request copy = r;
        return EscapeBytes(&copy, sizeof copy, device);
    }
    int EscapeBytes(void* in, ULONG size, unsigned device = 0) {
        return static_cast<int>(escape_(&screens_[device], SetDisplayModeEscape, size, in, 0, nullptr));
    }

    // An 8 x 8 pointer through the class library's entry: the planes take it.
    void ShowPointer() {
        std::vector<BYTE> bits(2 * 8 * 4, 0);
        for (int y = 0; y < 8; ++y) bits[static_cast<size_t>((y + 8) * 4)] = 0xF0;  // XOR rows: a white block
        SURFOBJ mask{};
        mask.sizlBitmap = SIZEL{8, 16};
        mask.pvScan0 = bits.data();
        mask.lDelta = 4;
        mask.iBitmapFormat = BMF_1BPP;
        mask.iType = STYPE_BITMAP;
        setShape_(&screens_[0], &mask, nullptr, nullptr, 0, 0, 20, 20, nullptr, 0);
    }
    // Control words of the hardware cursor and both icon planes.
    std::vector<DWORD> PlaneControls() const {
        return {board_->MmioLatch(0x2D0), board_->MmioLatch(0x2F0), board_->MmioLatch(0x260)};
    }

    PipePicture Pipe(unsigned pipe) { return board_->Find<sim::scanout::Scanout>()->Pipe(pipe); }
    std::optional<PipePicture> Shown(const std::string& output) {
        for (auto& lit : board_->Find<sim::scanout::Scanout>()->LitOutputs())
            if (lit.output == output) return lit.picture;
        return std::nullopt;
    }
    std::vector<sim::scanout::OutputPicture> Lit() { return board_->Find<sim::scanout::Scanout>()->LitOutputs(); }
    const sim::Dac::Palette& Palette(unsigned which) { return board_->Vga().DacUnit().Table(which); }

    // Writes to the DAC's ports since the log position `from`.
    size_t DacWritesSince(size_t from) const {
        const auto& entries = board_->Mmio().Log().Entries();
        size_t n = 0;
        for (size_t i = from; i < entries.size(); ++i)
            if (entries[i].offset >= 0x83C6 && entries[i].offset <= 0x83C9) ++n;
        return n;
    }
    size_t LogSize() const { return board_->Mmio().Log().Size(); }

private:
    std::unique_ptr<sim::Board> board_;
    std::vector<Tamber*> devices_;
    std::vector<SURFOBJ> screens_;
    PFN_DrvSetPointerShape setShape_ = nullptr;
    PFN_DrvEscape escape_ = nullptr;
};

}  // namespace display_mode_test
