// An analog monitor on the chipset DAC, its DDC lines on one of the chip's
// bit-banged I2C ports. A test plugs it in (with an EDID, or the one it had)
// and out; unplugged, nothing answers on its DDC address. What the monitor
// receives comes from the chip: a picture while the DAC is lit, with the
// timing, pixel clock and start address of the pipe that feeds the DAC.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/display/crtc_decode.h"
#include "sim/i2c/i2c_bus.h"

namespace sim::outputs {

class MonitorDdc;

struct ReceivedPicture {
    unsigned pipe;  // 0 IGA1, 1 IGA2
    display::PipeTiming timing;
    double pixelClockHz;
    DWORD startAddress;
    DWORD lineOffsetBytes;
};

class CrtMonitor : public Model {
public:
    // Plugged in at once when the EDID is not empty.
    CrtMonitor(Board& board, BYTE ddcPort, std::vector<BYTE> edid);

    void Plug(std::vector<BYTE> edid);
    void Plug();
    void Unplug();
    bool Plugged() const;
    BYTE DdcPort() const { return port_; }
    i2c::I2CBus& DdcBus() { return *bus_; }

    // Null while unplugged or while the DAC shows nothing.
    std::optional<ReceivedPicture> Received() const;

private:
    Board& board_;
    BYTE port_;
    i2c::I2CBus* bus_;
    MonitorDdc* ddc_;
};

}  // namespace sim::outputs
