// Boards for the output manager's tests: the register window mapped for
// driving the manager directly over test-made output records, or the whole
// driver started on a board with analog monitors on its DDC ports; and what
// the simulated chip shows of its outputs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "driver/display/crt.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/lcd.h"
#include "driver/display/output_manager.h"
#include "driver/display/tests/display_board.h"
#include "driver/display/tv.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/output_routing.h"

namespace output_test {

constexpr const char16_t* kDriverKey = u"Drivers\\Display\\Tamber";

// The analog monitors of the shared corpus, by file name.
inline std::string CorpusFile(const std::string& name) {
    return std::string(ORVASTA_EDID_CORPUS) + "/" + name;
}

// A record of each kind as its output's creation would leave it; the tests
// set the fields the manager reads.
inline void AddCrt(BYTE kind, DWORD power = 0, DWORD source = 0, INT linked = -1) {
    CrtDeviceInfo& r = CrtDevices[CrtDeviceCount++];
    r = {};
    r.kind = kind;
    r.linkedRecord = linked;
    r.PortPowerMask = power;
    r.PortSourceMask = source;
}
inline void AddLcd(BYTE kind, DWORD power, DWORD source, bool dualChannel = false) {
    LcdDeviceInfo& r = LcdDevices[LcdDeviceCount++];
    r = {};
    r.kind = kind;
    r.PortPowerMask = power;
    r.PortSourceMask = source;
    r.dualChannel = dualChannel;
}
inline void AddTv(BYTE kind, DWORD power, DWORD source) {
    TvDeviceInfo& r = TvDevices[TvDeviceCount++];
    r = {};
    r.kind = kind;
    r.PortPowerMask = power;
    r.PortSourceMask = source;
}
inline void AddDvi(BYTE kind, DWORD power, DWORD source, INT linkedHdmi = -1) {
    DviDeviceInfo& r = DviDevices[DviDeviceCount++];
    r = {};
    r.kind = kind;
    r.linkedHdmi = linkedHdmi;
    r.PortPowerMask = power;
    r.PortSourceMask = source;
}
inline void AddHdmi(BYTE kind, DWORD power, DWORD source) {
    HdmiDeviceInfo& r = HdmiDevices[HdmiDeviceCount++];
    r = {};
    r.kind = kind;
    r.PortPowerMask = power;
    r.PortSourceMask = source;
    r.sinkType = HDMI_SINK_HDMI;
}
inline void AddDp(BYTE kind, DWORD power, DWORD source) {
    DpDeviceInfo& r = DpDevices[DpDeviceCount++];
    r = {};
    r.kind = kind;
    r.PortPowerMask = power;
    r.PortSourceMask = source;
}

// The register window mapped on a chip, for driving the output manager over
// test-made records.
class OutputBoard : public display_test::DisplayBoard {
public:
    explicit OutputBoard(const display_test::ChipSetup& chip) : DisplayBoard(chip) {
        routing_ = Board().Find<sim::outputs::OutputRouting>();
        EXPECT_NE(routing_, nullptr);
    }
    // An integrated HDMI a test left on has its audio clock thread running:
    // it ends before the register window goes.
    ~OutputBoard() { StopHdmiAudioThread(); }
    sim::outputs::RoutingState Routing() const { return routing_->State(); }

private:
    sim::outputs::OutputRouting* routing_ = nullptr;
};

// The whole driver started on a board the way the class library asks for
// its first device, with analog monitors attached beforehand.
class DriverBoard {
public:
    explicit DriverBoard(WORD chipId) : board_(std::make_unique<sim::Board>(sim::BoardConfig{.chipId = chipId})) {
        board_->Install();
        MonitorCount = 1;
    }
    // The threads the driver started end before the board they poll goes.
    ~DriverBoard() {
        StopHdmiAudioThread();
        StopShrinkRefresh();
    }

    sim::outputs::CrtMonitor& AttachMonitor(BYTE ddcPort, std::vector<BYTE> edid) {
        return board_->Attach<sim::outputs::CrtMonitor>(*board_, ddcPort, std::move(edid));
    }
    // Device object 0, or null when the start-up failed.
    Tamber* Start() { return static_cast<Tamber*>(GetDeviceByIndex(0)); }
    // What the mode set does with the outputs once the desktop exists.
    void SwitchOutputsOn(DWORD request) {
        SetupOutputDevices();
        SetActiveOutputDevices(request);
    }

    sim::Board& Board() { return *board_; }
    sim::outputs::RoutingState Routing() { return board_->Find<sim::outputs::OutputRouting>()->State(); }

private:
    std::unique_ptr<sim::Board> board_;
};

}  // namespace output_test
