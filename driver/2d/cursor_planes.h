// The pointer's planes inside the driver: the plane indices, the re-choice
// steps between two full choices (two device objects, a doubled desktop, a
// shrunk pipe) and the register programming. What the output code calls is in
// cursor_ops.h.
#pragma once

#include "platform/types.h"

class Tamber;
struct CursorPlane;

enum : DWORD { HW_CURSOR_PLANE = 0, ICON_PLANE_1 = 1, ICON_PLANE_2 = 2 };
enum : DWORD { CURSOR_PIPE_NONE = 0, CURSOR_PIPE_IGA1 = 1, CURSOR_PIPE_IGA2 = 2 };

// Side of a plane in pixels; each plane shows a 64 x 64 pointer.
constexpr int POINTER_PLANE_SIZE = 64;

// The pipe the hardware cursor plane was on at the last move ([0]) and at the
// last re-application of the shape for a shrunk pipe ([1]).
extern DWORD CursorPipeForShape[2];

// The plane record when it carries the pointer and has its surface.
CursorPlane* UsablePlane(DWORD plane);

// Marks the first enabled plane on `pipe` (icon 1, icon 2, then the cursor)
// as showing a scaled shape and returns it; null when none is on that pipe.
CursorPlane* SelectCursorPlane(DWORD pipe);
// With two device objects: the planes and pipe of the device that calls.
void SelectPlanesForDevice(Tamber* device);
// On a doubled desktop: the pipe of the half the pointer is in.
void SwitchCursorPipe(DWORD layout, INT x, INT y);
// Writes the registers of every enabled plane that has a surface.
void ProgramCursorRegisters();
// Clears the enable bit of the three planes' control words.
void DisableCursorPlanes();
