// What each output of the board shows once the driver has set its mode: one
// line per output, and the picture of each monitor that receives one.
#pragma once

#include <cstdio>
#include <string>

#include "sim/board.h"
#include "sim/display/crtc_decode.h"

// The timing as an Xorg modeline, as `edid-decode -X` prints one:
//   Modeline "1024x768_60.00" 65.000  1024 1048 1184 1344  768 771 777 806  -HSync -VSync
std::string Modeline(const sim::display::PipeTiming& timing, double pixelClockHz);

// For each output: its kind and instance, the monitor name the driver stored
// in the registry, whether it is lit and from which pipe, and the modeline of
// what its monitor receives, decoded from the chip's registers. The picture a
// monitor receives goes to <outDir>/<output>.png, e.g. crt1.png. False when a
// picture could not be written.
bool ReportOutputs(std::FILE* out, sim::Board& board, const std::string& outDir);
