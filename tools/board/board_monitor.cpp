#include "tools/board/board_monitor.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "driver/display/lcd.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tmds_transmitters.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/display_ports.h"
#include "sim/outputs/dvi_monitor.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/outputs/tv_set.h"
#include "tools/board/default_edid.h"

namespace {

constexpr BYTE DVI_TRANSMITTER_PORT = 0x31;
constexpr BYTE DVI_TRANSMITTER_ADDRESS = 0x10;
constexpr BYTE DVI_TRANSMITTER_ID = 0x92;
constexpr BYTE HDMI_TRANSMITTER_PORT = 0x25;

// Chips with the integrated LVDS/DVP panel ports carry the panel there. A
// dual-channel panel takes both LVDS channels of port 0; a single-channel one
// sits on port 0, or on port 1 where the integrated TMDS encoder of the chip
// takes port 0's pads.
struct PanelPortRow {
    const char* chip;
    unsigned singleChannelPort;
};
constexpr PanelPortRow PANEL_PORT_CHIPS[] = {{"RK20", 1}, {"RK30", 1}, {"RK60", 0}, {"RK70", 0}, {"RK80", 0}};
constexpr DWORD PANEL_DUAL_CHANNEL = 0x10;  // of a panel row's flags

// 128 segments of 256 bytes: the most an E-DDC segment pointer reaches.
constexpr size_t MAX_EDID_BYTES = 128 * 256;

// The bound holds while reading, so an endless device is refused after one
// byte past it; a folder reads as an error, not as an empty file.
bool ReadEdidFile(const std::string& path, std::vector<BYTE>* edid, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read the EDID file " + path;
        return false;
    }
    edid->resize(MAX_EDID_BYTES + 1);
    const size_t got = std::fread(edid->data(), 1, edid->size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    edid->resize(got);
    if (failed) {
        *error = "cannot read the EDID file " + path + (std::filesystem::is_directory(path) ? " (a folder)" : "");
        return false;
    }
    if (edid->empty() || edid->size() > MAX_EDID_BYTES) {
        *error = path + " is not an EDID (" +
                 (edid->empty() ? std::string("empty") : "more than " + std::to_string(MAX_EDID_BYTES) + " bytes") +
                 ")";
        return false;
    }
    return true;
}

}  // namespace

bool AttachCrtMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error) {
    std::vector<BYTE> edid;
    switch (choice.kind) {
        case MonitorChoice::None: return true;
        case MonitorChoice::BuiltIn: edid.assign(DefaultEdid.begin(), DefaultEdid.end()); break;
        case MonitorChoice::File:
            if (!ReadEdidFile(choice.edidFile, &edid, error)) return false;
            break;
    }
    board.Attach<sim::outputs::CrtMonitor>(board, CRT_DDC_PORT, std::move(edid));
    return true;
}

DviWiring DviWiringOf(const sim::ChipRow& chip) {
    const std::string_view name = chip.name;
    if (name == "RK20") return {true, 0x31, sim::outputs::IntegratedTmds::kPadGroup};
    if (name == "RK30") return {true, 0x3D, sim::outputs::IntegratedTmds::kPadGroup};
    // RK10 drives port 0x31's transmitter through pad group 0x1; RK40 and
    // RK50, without panel or TMDS ports of their own, through 0x8; the others
    // through 0x2.
    if (name == "RK10") return {false, DVI_TRANSMITTER_PORT, 0x1};
    if (name == "RK40" || name == "RK50") return {false, DVI_TRANSMITTER_PORT, 0x8};
    return {false, DVI_TRANSMITTER_PORT, 0x2};
}

bool AttachDviMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error) {
    if (choice.kind != MonitorChoice::File) return true;
    std::vector<BYTE> edid;
    if (!ReadEdidFile(choice.edidFile, &edid, error)) return false;
    const DviWiring wiring = DviWiringOf(board.Chip());
    sim::i2c::TmdsSource* source = nullptr;
    if (wiring.integrated) {
        source = &board.Attach<sim::outputs::IntegratedTmds>(board);
    } else {
        auto& transmitter = board.Find<sim::i2c::I2CBuses>()->Port(wiring.ddcPort)->Attach<sim::i2c::SenseTransmitter>(
            DVI_TRANSMITTER_ADDRESS, DVI_TRANSMITTER_ID);
        source = &transmitter;
    }
    board.Attach<sim::outputs::DviMonitor>(board, *source, wiring.ddcPort, wiring.padGroup, std::move(edid));
    return true;
}

bool AttachHdmiMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error) {
    if (choice.kind != MonitorChoice::File) return true;
    std::vector<BYTE> edid;
    if (!ReadEdidFile(choice.edidFile, &edid, error)) return false;
    if (auto* encoder = board.Find<sim::outputs::IntegratedHdmiEncoder>()) {
        board.Attach<sim::outputs::HdmiMonitor>(board, *encoder, std::move(edid));
        return true;
    }
    // The pads the driver gives a transmitter on port 0x25: group 0x8 on RK40
    // and RK50, 0x1 on RK10, 0x2 on the others.
    const std::string_view name = board.Chip().name;
    const DWORD padGroup = name == "RK40" || name == "RK50" ? 0x8 : name == "RK10" ? 0x1 : 0x2;
    auto& transmitter =
        board.Find<sim::i2c::I2CBuses>()->Port(HDMI_TRANSMITTER_PORT)->Attach<sim::i2c::HdmiTransmitter>();
    board.Attach<sim::outputs::HdmiMonitor>(board, transmitter, HDMI_TRANSMITTER_PORT, padGroup, std::move(edid));
    return true;
}

bool AttachDpMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error) {
    if (choice.kind != MonitorChoice::File) return true;
    auto* ports = board.Find<sim::outputs::DisplayPorts>();
    if (!ports) {
        *error = std::string("--monitor dp: the ") + board.Chip().name + " has no DisplayPort (ChipCaps 0x400)";
        return false;
    }
    std::vector<BYTE> edid;
    if (!ReadEdidFile(choice.edidFile, &edid, error)) return false;
    // The sink's own capabilities: 2.7 Gb/s on four lanes, trained at the
    // lowest swing and pre-emphasis.
    ports->Port(0).Plug(std::move(edid));
    return true;
}

DWORD OutputsWithMonitors(const BoardOptions& options, const sim::ChipRow& chip) {
    DWORD mask = 0;
    const bool hdmiConnector = chip.hdmiEncoder || options.hdmi.kind != MonitorChoice::None;
    if (options.hdmi.kind != MonitorChoice::None) mask |= 0x10 | 0x8;
    if (options.crt.kind != MonitorChoice::None) mask |= 0x1;
    if (options.lcdRow) mask |= 0x2;
    if (options.tvStandard) mask |= 0x4;
    if (options.dp.kind != MonitorChoice::None) mask |= 0x20;
    if (options.dvi.kind != MonitorChoice::None) mask |= hdmiConnector ? 0x800 : 0x8;
    return mask;
}

void AttachLcdPanel(sim::Board& board, const BoardOptions& options) {
    if (!options.lcdRow) return;
    const PanelTableRow& row = PanelTable[*options.lcdRow];
    sim::outputs::PanelWiring wiring;
    for (const PanelPortRow& port : PANEL_PORT_CHIPS) {
        if (board.Chip().name != std::string(port.chip)) continue;
        wiring.path = sim::outputs::PanelPath::IntegratedPort;
        wiring.integratedPort = (row.flags & PANEL_DUAL_CHANNEL) ? 0 : port.singleChannelPort;
    }
    board.Attach<sim::outputs::LcdPanel>(board, row.width, row.height, wiring);
}

bool HasEmbeddedTv(const sim::ChipRow& chip) {
    return chip.embeddedTv;
}

void AttachTv(sim::Board& board, const BoardOptions& options) {
    if (!options.tvStandard) return;
    if (auto* embedded = board.Find<sim::outputs::EmbeddedTvEncoder>()) {
        embedded->SetTvPresent(true);
        board.Attach<sim::outputs::TvSet>(board, *embedded, *options.tvStandard);
        return;
    }
    auto& encoder = board.Find<sim::i2c::I2CBuses>()->Port(TV_ENCODER_PORT)->Attach<sim::i2c::TvEncoder>(
        sim::i2c::TvEncoder::kIdKind2);
    encoder.SetTvPresent(true);
    board.Attach<sim::outputs::TvSet>(board, encoder, *options.tvStandard);
}
