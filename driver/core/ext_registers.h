// The start-up register tables and display FIFO settings loaded into the chip
// at every device construction and every power-on.
#pragma once

#include "platform/types.h"

class Tamber;

// Video subsystem on, the common and the chip's extended CRTC and sequencer
// rows, RK80's COM port switch, the display FIFO, the CRTC defaults, and the
// CRTC at the colour addresses. Returns 1.
DWORD InitExtRegisters(Tamber* device);

// Writes the chip's display FIFO depths, thresholds and expire times of both
// pipes (all values 0 for an unknown chip).
void InitDisplayFifo();
