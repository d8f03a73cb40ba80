// HDMI monitors on the simulated board for the HDMI tests: behind the
// integrated encoder of an RK80 (the EDID on the hardware I2C controller's
// bus) or behind an HDMI transmitter on a bit-banged port; EDID images of an
// HDMI sink and of DVI sinks; the desktop mode globals; and edid-decode's
// reading of a VIC's timing.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/display/mode_table.h"
#include "driver/display/tests/edid_decode.h"
#include "driver/display/tests/edid_fixture.h"
#include "sim/board.h"
#include "sim/display/crtc_decode.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/tmds_transmitters.h"
#include "sim/outputs/hdmi_monitor.h"

namespace hdmi_test {

// The HDMI vendor block: OUI 00-0C-03 and source address 1.0.0.0.
inline std::vector<uint8_t> HdmiVendorBlock() {
    return {0x65, 0x03, 0x0C, 0x00, 0x10, 0x00};
}

// A digital EDID 1.3 of a 1920 x 1080 sink named "HDMI TV" with a CEA-861
// revision 3 extension: a video data block with VIC 16 and the given vendor
// blocks (the HDMI one by default).
inline std::vector<BYTE> HdmiSinkEdid(std::vector<uint8_t> vendor = HdmiVendorBlock()) {
    edid_fixture::EdidImage image;
    image.Set(20, {0x80});
    image.Put(54, edid_fixture::EdidImage::Timing(148500, 1920, 280, 1080, 45));
    image.Descriptor(72, 0xFC, {'H', 'D', 'M', 'I', ' ', 'T', 'V', 0x0A});
    std::vector<uint8_t> blocks = edid_fixture::VideoDataBlock({16});
    blocks.insert(blocks.end(), vendor.begin(), vendor.end());
    image.AddCea(3, 1, blocks);
    return image.Bytes();
}

// The same sink without an extension: a DVI sink.
inline std::vector<BYTE> DviSinkEdid() {
    std::vector<BYTE> edid = HdmiSinkEdid();
    edid.resize(128);
    edid[126] = 0;
    BYTE sum = 0;
    for (int i = 0; i < 127; ++i) sum = static_cast<BYTE>(sum + edid[i]);
    edid[127] = static_cast<BYTE>(0x100 - sum);
    return edid;
}

struct IntegratedRig {
    sim::outputs::IntegratedHdmiEncoder* encoder = nullptr;
    sim::outputs::HdmiMonitor* monitor = nullptr;
};

inline IntegratedRig AttachIntegrated(sim::Board& board, std::vector<BYTE> edid) {
    IntegratedRig rig;
    rig.encoder = board.Find<sim::outputs::IntegratedHdmiEncoder>();
    EXPECT_NE(rig.encoder, nullptr) << "the chip has no integrated HDMI encoder";
    if (rig.encoder) rig.monitor = &board.Attach<sim::outputs::HdmiMonitor>(board, *rig.encoder, std::move(edid));
    return rig;
}

struct TransmitterRig {
    sim::i2c::HdmiTransmitter* transmitter = nullptr;
    sim::outputs::HdmiMonitor* monitor = nullptr;
};

// The transmitter on the port, its link leaving the chip by pad group 0x2 (the
// group the driver gives a transmitter on RK60-RK80), the monitor's DDC on the port.
inline TransmitterRig AttachTransmitter(sim::Board& board, BYTE port, std::vector<BYTE> edid) {
    TransmitterRig rig;
    rig.transmitter = &board.Find<sim::i2c::I2CBuses>()->Port(port)->Attach<sim::i2c::HdmiTransmitter>();
    rig.monitor = &board.Attach<sim::outputs::HdmiMonitor>(board, *rig.transmitter, port, 0x2, std::move(edid));
    return rig;
}

// The desktop mode of a row, as the mode set leaves the globals.
inline void UseMode(DWORD row) {
    const ModeTimingRow& r = ModeTimingTable[row];
    DisplayModeNum = row;
    ModeTimingId = r.code;
    ModeWidth = r.width;
    ModeHeight = r.height;
    ModeBpp = r.bpp;
    ModeRefresh = r.refresh;
}

// The 60 Hz row of the size at the depth.
inline DWORD RowOf(DWORD width, DWORD height, DWORD bpp = 32) {
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& r = ModeTimingTable[i];
        if (r.width == width && r.height == height && r.refresh == 60 && r.bpp == bpp) return i;
    }
    ADD_FAILURE() << "no row " << width << "x" << height;
    return 0;
}

// A VIC's timing as edid-decode prints it, in the decoded form; the vertical
// values of an interlaced VIC per field.
struct VicTiming {
    sim::display::PipeTiming timing{};
    double clockMHz = 0;
    bool interlaced = false;
};

inline VicTiming Vic(unsigned vic) {
    const std::string text = edid_decode::Run("--vic " + std::to_string(vic));
    VicTiming v;
    std::istringstream lines(text);
    std::string line;
    unsigned width = 0, height = 0;
    bool vertical = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "VIC") {
            std::string number, size;
            words >> number >> size;
            v.interlaced = size.back() == 'i';
            std::sscanf(size.c_str(), "%ux%u", &width, &height);
            if (v.interlaced) height /= 2;
            const size_t mhz = line.rfind(" MHz");
            const size_t start = line.rfind(' ', mhz - 1);
            v.clockMHz = std::stod(line.substr(start + 1, mhz - start - 1));
            continue;
        }
        unsigned f = 0, s = 0, b = 0;
        std::string sync, back, pol, polarity;
        words >> f >> sync >> s >> back >> b >> pol >> polarity;
        sim::display::PipeTiming& t = v.timing;
        if (first == "Hfront") {
            t.hActive = t.hBlankStart = width;
            t.hSyncStart = width + f;
            t.hSyncEnd = t.hSyncStart + s;
            t.hTotal = t.hBlankEnd = t.hSyncEnd + b;
            t.hSyncNegative = polarity == "N";
        } else if (first == "Vfront" && !vertical) {
            vertical = true;  // an interlaced VIC's first field
            t.vActive = t.vBlankStart = height;
            t.vSyncStart = height + f;
            t.vSyncEnd = t.vSyncStart + s;
            t.vTotal = t.vBlankEnd = t.vSyncEnd + b;
            t.vSyncNegative = polarity == "N";
        }
    }
    return v;
}

}  // namespace hdmi_test
