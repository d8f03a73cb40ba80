// What each output of the board shows once the driver has set its mode: one
// line per output, and the picture of each monitor that receives one.
#pragma once

#include <cstdio>
#include <string>

#include "sim/board.h"

// For each output: its kind and instance, the monitor name the driver stored
// in the registry, whether it is lit and from which pipe, and what its monitor
// receives, decoded from the chip's registers, as the Xorg modeline
// `edid-decode -X` would print for it. The picture a monitor receives goes to
// <outDir>/<output>.png, e.g. crt1.png, dvi1.png or tv1.png.
// When the mode set failed the outputs show whatever the chip was left with:
// each says so and no picture is written. The CRT's monitor the driver did
// not take for an analog one is named with its EDID file. An output whose
// pipe scans a copy the 3D engine makes of a desktop (shrink output, software
// rotation) names that desktop. A desktop that no output shows, directly or
// through such a copy, gets a line of its own. False when a mode set failed, the CRT
// found no analog monitor where one was plugged, or a picture could not be
// written.
struct OutputContext {
    std::string outDir;
    std::string crtEdidFile;  // the CRT monitor's EDID file; empty: the built-in one
    bool modeSet = true;      // every desktop's mode was set
    DWORD desktops = 1;       // the monitors announced, DISPLAY1 and on
};
bool ReportOutputs(std::FILE* out, sim::Board& board, const OutputContext& context);
