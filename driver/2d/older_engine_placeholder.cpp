// Placeholder until the older engine's solid line is built: its setter
// installs no line routine, so RK10, RK20 and RK50 draw lines with the class
// library's emulation.
#include "driver/2d/blt_routines.h"

void SetLineRoutineRK20() {}
