// A flat panel on one of the chip's panel paths, and the two power sequencers.
//
// Paths:
//  - ChipsetLvds: the chipset's LVDS. With the SR12 bit 4 strap (which the
//    panel sets on the board) it needs pad groups 0x4 and 0x8 and CR91 bit 7
//    clear; without it pad group 0x8 and CR6A bit 3.
//  - Lt10: an LT10 transmitter at 0x80 on a bit-banged port (register 0x02
//    reads 0x45; 0x08-0x10 channel mode, LSB order, skew and power, 0x10 =
//    0x33 on, 0x13 off), wired to one pad group; on pad group 0x2 CRD3 bit 5
//    must also be clear.
//  - IntegratedPort 0: pad group 0x8, CR91 bit 7 clear and CR6A bit 3 set;
//    IntegratedPort 1: pad group 0x4, CRD3 bit 7 clear and CRD4 bit 1 set.
// The panel shows the picture of the pipe its pad group's source bit selects
// while that pipe runs. It is driven only at its native timing: its visible
// area is the pipe's timing less the blanking (blank end wraps to the next
// line), so a mode centred in the panel timing lands with its first column at
// H total - H blank end. The panel scaler (CR79 bit 0 on; serving IGA1 while
// CRFD bit 7 is set, else IGA2) enlarges the pipe's picture by its factors
// (horizontal while CRA2 bit 7 is set, vertical while CRA2 bit 3 is), sampled
// at the nearest lower pixel.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"
#include "sim/display/crtc_decode.h"
#include "sim/i2c/i2c_devices.h"
#include "sim/scanout/scanout.h"

namespace sim::outputs {

enum class PanelPath { ChipsetLvds, Lt10, IntegratedPort };

struct PanelWiring {
    PanelPath path = PanelPath::ChipsetLvds;
    bool lvdsOnBothPads = false;  // ChipsetLvds: the SR12 bit 4 strap
    BYTE lt10Port = 0x31;         // Lt10
    DWORD lt10PadGroup = 0x2;     // Lt10
    unsigned integratedPort = 0;  // IntegratedPort: 0 or 1
};

struct PanelPicture {
    unsigned pipe = 0;
    display::PipeTiming timing{};  // what the pipe sends
    // The same as the panel takes it: its visible area is the active one, so
    // a centred mode's timing reads as the panel's own.
    display::PipeTiming panelTiming{};
    double pixelClockHz = 0;
    bool nativeTiming = false;     // the visible area is the panel's size
    DWORD firstColumn = 0;         // where the pipe's active area starts on the panel
    DWORD firstRow = 0;
    DWORD hFactor = 0;             // 0: not scaled that way
    DWORD vFactor = 0;
    scanout::PipePicture picture;  // the panel's width x height
};

class LcdPanel : public Model {
public:
    LcdPanel(Board& board, DWORD width, DWORD height, PanelWiring wiring);

    DWORD Width() const { return width_; }
    DWORD Height() const { return height_; }
    const PanelWiring& Wiring() const { return wiring_; }
    // Null unless the panel sits behind an LT10.
    i2c::RegisterDevice* Lt10() const { return lt10_; }

    bool Lit() const;
    // The pipe its pads are fed from.
    unsigned Pipe() const;
    // Null while dark.
    std::optional<PanelPicture> Received() const;

private:
    DWORD PadGroup() const;

    Board& board_;
    DWORD width_;
    DWORD height_;
    PanelWiring wiring_;
    i2c::RegisterDevice* lt10_ = nullptr;
};

// The power sequencers' delays TD0-TD3: the first in units of 0.5721 ms, the
// second (its fields banked in while CRD4 bit 0 is set) in milliseconds.
struct PowerSequence {
    DWORD units[4];
    double milliseconds[4];
};
class PanelSequencers : public Model {
public:
    explicit PanelSequencers(Board& board);
    PowerSequence First() const;
    PowerSequence Second() const;

private:
    Board& board_;
    BYTE second_[6] = {};  // CR8B-CR90 of the second sequencer
};

void InstallPanelSequencers(Board& board);

}  // namespace sim::outputs
