// A digital monitor on a TMDS link: behind an external transmitter on one of
// the bit-banged buses, or behind the chip's integrated TMDS encoder. Its DDC
// lines are on one of the chip's I2C ports (the EDID at 0xA0, and an EDID 2.0
// EEPROM at 0xA2 when it has one). A test plugs it in and out; plugging drives
// the link's receiver sense.
//
// What it receives comes from the chip: a picture while its source's link is
// on and the pad group the link leaves the chip by is powered, with the
// timing, pixel clock and start address of the pipe that feeds the pads.
//
// The integrated TMDS encoder (chips with it) runs while CR6A bit 3 is set and
// CR91 bit 7 is clear; it leaves the chip by pad group 0x8.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/i2c/i2c_bus.h"
#include "sim/i2c/tmds_transmitters.h"
#include "sim/outputs/crt_monitor.h"

namespace sim::outputs {

class MonitorDdc;

class IntegratedTmds : public Model, public i2c::TmdsSource {
public:
    static constexpr DWORD kPadGroup = 0x8;

    explicit IntegratedTmds(Board& board) : board_(board) {}
    bool LinkOn() const override;
    void SetReceiver(bool) override {}

private:
    Board& board_;
};

class DviMonitor : public Model {
public:
    // Plugged in at once when the EDID is not empty.
    DviMonitor(Board& board, i2c::TmdsSource& source, BYTE ddcPort, DWORD padGroup, std::vector<BYTE> edid,
               std::vector<BYTE> edid2 = {});

    void Plug(std::vector<BYTE> edid);
    void Plug();
    void Unplug();
    bool Plugged() const;
    BYTE DdcPort() const { return port_; }

    // Null while unplugged or dark.
    std::optional<ReceivedPicture> Received() const;

private:
    Board& board_;
    i2c::TmdsSource& source_;
    BYTE port_;
    DWORD padGroup_;
    MonitorDdc* ddc_;
    MonitorDdc* ddc2_ = nullptr;
};

}  // namespace sim::outputs
