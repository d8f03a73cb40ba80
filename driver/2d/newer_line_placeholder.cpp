// Placeholder until the newer engine's solid line is built: the setters leave
// the solid-line entry null, so the line front end keeps the class library's
// emulated line on RK60, RK70 and RK80.
#include "driver/2d/blt_routines.h"

void SetLineRoutineRK60() { BltRoutineTable.AcceleratedSolidLine = nullptr; }
void SetLineRoutineRK80() { BltRoutineTable.AcceleratedSolidLine = nullptr; }
