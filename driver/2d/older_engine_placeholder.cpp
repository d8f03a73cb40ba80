// Placeholder until the older 2D engine (RK10, RK20, RK50) is built: its
// setters install no routine, so every entry stays null and those chips draw
// with the class library's emulation.
#include "driver/2d/blt_routines.h"

void Set2DRoutinesRK20() {}
void Set2DRoutinesRK50() {}
void SetLineRoutineRK20() {}
