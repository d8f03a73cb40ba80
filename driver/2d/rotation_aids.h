// Drawing under screen rotation: the rectangle map the engine routines use,
// the direct-access windows through which the CPU reaches a surface the
// hardware keeps rotated, and the CPU refresh of a software-rotated primary.
#pragma once

#include "platform/types.h"

class GPESurf;
class Tamber;

// Maps `r` (right and bottom exclusive) of an unrotated W x H area into the
// frame turned by `angle` (1 = 90, 2 = 180, 3 = 270 degrees); other angles
// leave it.
void RotateRect(LONG width, LONG height, DWORD angle, RECTL* r);

// 1 when the surface is mapped through a window (or already was), 0 when no
// window is free.
DWORD AllocDirectHW(Tamber* device, GPESurf* surface, DWORD width, DWORD height);
// 1 when a window held the surface, 0 when none did.
DWORD FreeDirectHW(Tamber* device, GPESurf* surface, DWORD force);

// Software rotation: copies `rect` of the unrotated shadow (the primary the
// class library draws on) to its turned place in the rotated frame buffer
// the display scans, by the CPU.
void RotateRefreshRect(GPESurf* shadow, GPESurf* rotated, const RECTL* rect);

// Installs BltRoutineTable.RotateRefreshRoutine: the empty routine under
// hardware rotation, the CPU refresh otherwise.
void SelectRotateRefresh(DWORD hardwareRotation);
