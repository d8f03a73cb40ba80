// What the output switch and the output poll thread ask of the pointer
// planes: the choice of the planes that carry the pointer, their pipes, and
// the pointer shape and position put back on the device object that owns the
// hardware cursor plane.
#pragma once

#include "platform/types.h"

class Tamber;

// 1 when no plane carries the pointer and it is drawn in software.
extern DWORD SwCursorInUse;

// Chooses the planes for the current outputs, allocating and freeing their surfaces.
void AllocCursorSurfaces();
// The pipe of each plane after a choice.
void AssignCursorIGA();
// The device object of the hardware cursor plane's device index.
Tamber* CursorPlaneOwner();
// The saved pointer shape applied again on the device object.
DWORD SetPointerShape(Tamber* device);
// The pointer moved back to its saved position on the device object.
DWORD RestorePointerPosition(Tamber* device);
