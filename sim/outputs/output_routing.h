// How the chip connects its pipes to its outputs, decoded from the registers:
//  - the chipset DAC: on while CR36 bits 4-5 are 0, fed by IGA2 while SR16
//    bit 6 is set (else IGA1); it shows a picture while it is on and its pipe's
//    timing generator runs (CR17 bit 7 for IGA1, CR6A bit 6 for IGA2);
//  - the four pad groups (PortPowerMask bits 0x1, 0x2, 0x4, 0x8): powered while
//    all their SR1E / SR2A bits are set, fed by IGA2 while their port-source
//    bit (CR96, CR9B, CR97, CR99 bit 4) is set;
//  - the two integrated encoder ports (CRFF bits 1 and 2 select IGA2), CRFF
//    bit 0 (the shared transmitter carries the HDMI encoder, else the first
//    DisplayPort encoder) and the routing field CRD2 bits 2-7.
// The chipset DAC has no load sense: a monitor on it is found through DDC only.
#pragma once

#include "platform/types.h"
#include "sim/board.h"

namespace sim::outputs {

constexpr unsigned IGA1 = 0;
constexpr unsigned IGA2 = 1;

struct DacState {
    bool on = false;
    unsigned pipe = IGA1;
    bool pipeRunning = false;
    bool Lit() const { return on && pipeRunning; }
};

struct PadState {
    DWORD group = 0;  // the PortPowerMask bit
    bool powered = false;
    unsigned pipe = IGA1;
};

struct RoutingState {
    DacState dac;
    PadState pads[4];          // groups 0x1, 0x2, 0x4, 0x8
    unsigned encoderPipe[2];   // integrated encoder ports 0x10 and 0x20
    BYTE routing = 0;          // CRD2 bits 2-7, shifted down
    bool hdmiLink = false;     // CRFF bit 0

    const PadState& Pad(DWORD group) const;
};

class OutputRouting : public Model {
public:
    explicit OutputRouting(Board& board) : board_(board) {}
    RoutingState State() const;
    // The pipe's timing generator runs.
    bool PipeRunning(unsigned pipe) const;

private:
    Board& board_;
};

// Attaches an OutputRouting to every board.
void InstallOutputRouting(Board& board);

}  // namespace sim::outputs
