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
// <outDir>/<output>.png, e.g. crt1.png or dvi1.png. False when a picture could
// not be written.
bool ReportOutputs(std::FILE* out, sim::Board& board, const std::string& outDir);
