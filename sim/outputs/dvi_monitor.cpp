/*
 * Models a DVI monitor and the integrated TMDS link that can feed it. The monitor puts its EDIDs
 * on a DDC bus as MonitorDdc devices and hands the first one's plug state to the TMDS source as
 * receiver sense, so the two have to change together. A received picture is not stored: each query
 * derives it from the link, the pad routing and the pipe decode, under the board lock.
 */
#include "sim/outputs/dvi_monitor.h"

#include <stdexcept>

#include "driver/core/regs/tmds_regs.h"
#include "sim/display/display_decode.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/outputs/monitor_ddc.h"
#include "sim/outputs/output_routing.h"

namespace sim::outputs {

bool IntegratedTmds::LinkOn() const {
    return (board_.CR(vga::IndexOf(tmds::CR6A)) & tmds::CR6A_TMDS_ON) &&
           !(board_.CR(vga::IndexOf(tmds::CR91)) & tmds::CR91_TMDS_OFF);
}

DviMonitor::DviMonitor(Board& board, i2c::TmdsSource& source, BYTE ddcPort, DWORD padGroup, std::vector<BYTE> edid,
                       std::vector<BYTE> edid2)
    : board_(board), source_(source), port_(ddcPort), padGroup_(padGroup) {
    auto* buses = board.Find<i2c::I2CBuses>();
    i2c::I2CBus* bus = buses ? buses->Port(ddcPort) : nullptr;
    // The I2C buses have to be on the board before a monitor is built; without them, or without a
    // bus on the port, construction fails here.
    if (!bus) throw std::invalid_argument("no DDC bus behind that port");
    ddc_ = &bus->Attach<MonitorDdc>(std::move(edid));
    if (!edid2.empty()) ddc2_ = &bus->Attach<MonitorDdc>(std::move(edid2), BYTE{0xA2});
    source_.SetReceiver(ddc_->Plugged());
}

void DviMonitor::Plug(std::vector<BYTE> edid) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->Load(std::move(edid));
    // Receiver sense follows what Load made of the new EDID; the second EEPROM is left as it was.
    source_.SetReceiver(ddc_->Plugged());
}

void DviMonitor::Plug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->SetPlugged(true);
    if (ddc2_) ddc2_->SetPlugged(true);
    source_.SetReceiver(ddc_->Plugged());
}

void DviMonitor::Unplug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->SetPlugged(false);
    if (ddc2_) ddc2_->SetPlugged(false);
    source_.SetReceiver(false);
}

bool DviMonitor::Plugged() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return ddc_->Plugged();
}

std::optional<ReceivedPicture> DviMonitor::Received() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const auto* routing = board_.Find<OutputRouting>();
    const auto* decode = board_.Find<display::DisplayDecode>();
    if (!routing || !decode || !ddc_->Plugged() || !source_.LinkOn()) return std::nullopt;
    const PadState pad = routing->State().Pad(padGroup_);
    // A pad state for another group would describe another output, so it counts as dark.
    if (pad.group != padGroup_ || !pad.powered || !routing->PipeRunning(pad.pipe)) return std::nullopt;
    return ReceivedPicture{pad.pipe, decode->Timing(pad.pipe), decode->PixelClockHz(pad.pipe),
                           decode->StartAddress(pad.pipe), decode->LineOffsetBytes(pad.pipe)};
}

}  // namespace sim::outputs
