/*
 * Presents an analog monitor as an EDID device on one of the board's I2C buses, and works out what
 * it sees from the chip's state. Plugging only changes how the DDC device answers; the picture is
 * gathered afresh on each query, under the board lock, from the output routing and the display
 * decode.
 */
#include "sim/outputs/crt_monitor.h"

#include <stdexcept>

#include "sim/display/display_decode.h"
#include "sim/i2c/i2c_buses.h"
#include "sim/i2c/i2c_devices.h"
#include "sim/outputs/monitor_ddc.h"
#include "sim/outputs/output_routing.h"

namespace sim::outputs {

CrtMonitor::CrtMonitor(Board& board, BYTE ddcPort, std::vector<BYTE> edid) : board_(board), port_(ddcPort) {
    auto* buses = board.Find<i2c::I2CBuses>();
    bus_ = buses ? buses->Port(ddcPort) : nullptr;
    // The I2C buses must be on the board before this monitor is built, or the constructor throws.
    if (!bus_) throw std::invalid_argument("no DDC bus behind that port");
    ddc_ = &bus_->Attach<MonitorDdc>(std::move(edid));
}

void CrtMonitor::Plug(std::vector<BYTE> edid) {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->Load(std::move(edid));
}

void CrtMonitor::Plug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->SetPlugged(true);
}

void CrtMonitor::Unplug() {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    ddc_->SetPlugged(false);
}

bool CrtMonitor::Plugged() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    return ddc_->Plugged();
}

std::optional<ReceivedPicture> CrtMonitor::Received() const {
    std::lock_guard<std::recursive_mutex> hold(board_.Lock());
    const auto* routing = board_.Find<OutputRouting>();
    const auto* decode = board_.Find<display::DisplayDecode>();
    if (!routing || !decode || !ddc_->Plugged()) return std::nullopt;
    const DacState dac = routing->State().dac;
    // An unlit DAC gives no picture even though its pipe may still be set up.
    if (!dac.Lit()) return std::nullopt;
    return ReceivedPicture{dac.pipe, decode->Timing(dac.pipe), decode->PixelClockHz(dac.pipe),
                           decode->StartAddress(dac.pipe), decode->LineOffsetBytes(dac.pipe)};
}

}  // namespace sim::outputs
