// A board with the register window mapped and the DisplayPort records made
// as start-up makes them, and the simulated ports their sinks plug into.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/display/dp.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "driver/display/pipe_geometry.h"
#include "driver/display/tests/display_board.h"
#include "driver/display/tests/edid_corpus.h"
#include "platform/debug.h"
#include "sim/outputs/display_ports.h"

namespace dp_test {

constexpr WORD DELAY_PORT = 0xED;
constexpr DWORD DP1 = 0x20;
constexpr DWORD DP2 = 0x2000;

class DpBoard : public display_test::DisplayBoard {
public:
    explicit DpBoard(const display_test::ChipSetup& chip = display_test::RK80, bool createRecords = true)
        : DisplayBoard(chip) {
        DpMaxLinkRate = 2;
        DpMaxLaneCount = 4;
        ports_ = Board().Find<sim::outputs::DisplayPorts>();
        if (createRecords) InitDp();
    }
    sim::outputs::DpPort& Port(unsigned index) { return ports_->Port(index); }
    bool HasPorts() const { return ports_ != nullptr; }
    unsigned long long Delays() { return Board().Ports().WriteCount(DELAY_PORT); }
    // Forget what start-up did: the window's write log and the port logs.
    void ClearLogs() {
        Board().Mmio().Log().Clear();
        if (ports_) {
            ports_->Port(0).ClearLog();
            ports_->Port(1).ClearLog();
        }
    }

private:
    sim::outputs::DisplayPorts* ports_ = nullptr;
};

inline BYTE KindOfPort(unsigned port) {
    return port == 0 ? DP_KIND_DP1 : DP_KIND_DP2;
}

// RK80 trains in hardware; without ChipCaps 0x10000 the driver trains in software.
constexpr display_test::ChipSetup RK80_SOFTWARE_TRAINING{"RK80 software training", CHIP_RK80, 0x10000};

// A 1920 x 1080 monitor ("K3-2") on Dp1 (or Dp2) whose EDID the driver has read, the
// desktop in a mode row, the logs cleared: what SetDpInfo and EnableDp start from.
class LinkBoard : public DpBoard {
public:
    explicit LinkBoard(bool hardwareTraining, const sim::outputs::DpTrainingNeeds& needs = {}, unsigned port = 0)
        : DpBoard(hardwareTraining ? display_test::RK80 : RK80_SOFTWARE_TRAINING), port_(port) {
        sink_ = &Port(port).Plug(edid_corpus::Read(std::string(ORVASTA_EDID_CORPUS) + "/d-00002d99eefd.bin"));
        sink_->SetTrainingNeeds(needs);
        DetectOutputDevices(port == 0 ? DP1 : DP2);
        UseRow(RowOf(1024, 768));
        ClearLogs();
        platform::ClearDebugLog();
    }
    sim::outputs::DpSink& Sink() { return *sink_; }

    // The desktop mode globals of a mode row, as the mode set leaves them.
    static void UseRow(DWORD row) {
        const ModeTimingRow& r = ModeTimingTable[row];
        DisplayModeNum = row;
        ModeTimingId = r.code;
        ModeWidth = r.width;
        ModeHeight = r.height;
        ModeBpp = r.bpp;
        ModeRefresh = r.refresh;
        SmallModeFlag = r.width < 600 ? 1 : 0;
    }
    // The first 60 Hz row of the size at the depth, else its first row at any refresh.
    static DWORD RowOf(DWORD width, DWORD height, DWORD bpp = 32) {
        for (bool anyRefresh : {false, true}) {
            for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
                const ModeTimingRow& r = ModeTimingTable[i];
                if (r.width == width && r.height == height && (anyRefresh || r.refresh == 60) && r.bpp == bpp)
                    return i;
            }
        }
        ADD_FAILURE() << "no row " << width << "x" << height;
        return 0;
    }

    // The bytes of each native write the sink took at the address, in order.
    std::vector<std::vector<BYTE>> DpcdWrites(DWORD address) {
        std::vector<std::vector<BYTE>> writes;
        for (const sim::outputs::AuxTransaction& t : Port(port_).Log())
            if (t.request == 0x8 && t.address == address && t.reply == sim::outputs::AuxReply::Ack)
                writes.push_back(t.data);
        return writes;
    }
    static bool Logged(const std::string& line) {
        const auto log = platform::DebugLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

private:
    unsigned port_;
    sim::outputs::DpSink* sink_ = nullptr;
};

}  // namespace dp_test
