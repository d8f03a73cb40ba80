// The monitors the board program plugs in: the analog monitor on the chipset
// DAC, the flat panel on the board's panel path, the digital monitor and the
// TV.
#pragma once

#include <string>

#include "sim/board.h"
#include "tools/board/board_options.h"

// The DDC lines of the board's VGA connector are on the chip's I2C port 0x26;
// the driver looks for an analog monitor on every DDC port and records the one
// it answers on.
constexpr BYTE CRT_DDC_PORT = 0x26;

// Plugs the chosen monitor in (the built-in one, or one with the EDID of a
// file); nothing for None. False with the reason in *error when the file
// cannot be read or is empty or larger than an EDID can be.
bool AttachCrtMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error);

// How the board wires a DVI connector: chips with the integrated TMDS encoder
// (RK20, RK30) take the monitor behind it, with its DDC lines on the port the
// chip gives that encoder; the others carry a TMDS transmitter (address 0x10)
// on I2C port 0x31, the monitor's DDC lines on the same port, and the link
// leaves the chip by the pad group the driver powers for it.
struct DviWiring {
    bool integrated;
    BYTE ddcPort;
    DWORD padGroup;
};
DviWiring DviWiringOf(const sim::ChipRow& chip);

// Plugs a digital monitor with the EDID of the file into the board's DVI
// connector; nothing for None. False with the reason in *error as for the CRT.
bool AttachDviMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error);

// Plugs an HDMI monitor with the EDID of the file into the board's HDMI
// connector: behind the integrated HDMI encoder on chips with it (its DDC on
// the hardware I2C controller), else behind an HDMI transmitter on I2C port
// 0x25 (its DDC on that port, the link leaving by the pad group the driver
// powers for it); nothing for None. False with the reason in *error as for
// the CRT.
bool AttachHdmiMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error);

// Plugs a DisplayPort sink with the EDID of the file into Dp1; nothing for
// None. False with the reason in *error as for the CRT, or naming the chip
// when it has no DisplayPort.
bool AttachDpMonitor(sim::Board& board, const MonitorChoice& choice, std::string* error);

// The DeviceMask of the outputs the options give a monitor (CRT 0x1, LCD 0x2,
// TV 0x4, DVI 0x8, DP 0x20; an HDMI monitor its connector's HDMI 0x10 and the DVI
// twin the driver makes first, 0x8). The DVI connector's record comes after
// an HDMI connector's twin: instance 1 (0x800) on chips with the integrated
// HDMI encoder or with an HDMI monitor given.
DWORD OutputsWithMonitors(const BoardOptions& options, const sim::ChipRow& chip);

// Attaches a panel of the chosen panel-table row, when one was chosen, where
// the board wires its panel: the integrated panel ports on the chips that
// have them, else the chipset's LVDS.
void AttachLcdPanel(sim::Board& board, const BoardOptions& options);

// Where the board wires a TV: behind the chip's embedded encoder on the chips
// that have one (RK20 with its strap set, RK30), else behind a kind-2 TV
// encoder on I2C port 0x2C.
constexpr BYTE TV_ENCODER_PORT = 0x2C;
bool HasEmbeddedTv(const sim::ChipRow& chip);
// Attaches the TV of the chosen standard, when one was chosen.
void AttachTv(sim::Board& board, const BoardOptions& options);
