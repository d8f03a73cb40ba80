// The pools of engine objects that overlay chains take their stages from:
// two video windows, two HQV units, two video-port units (the rotation
// stage's blocks are the 3D blitter's), and the commit objects.
#pragma once

#include "driver/overlay/overlay_items.h"
#include "platform/types.h"

// The first free window; null when both are held or the chip has no such
// window (window 1 on RK10 and RK50).
VideoWindowEngine* CreateVideoWindowEngine(DWORD chipId);
void ReleaseVideoWindowEngine(VideoWindowEngine* window);
// HQV unit `instance`, else the other one; null when both are held.
HqvUnit* CreateHqvUnit(DWORD chipId, DWORD instance);
void ReleaseHqvUnit(HqvUnit* unit);
// The unit of the port the FourCC names; null for any other code or a held unit.
VideoPortUnit* CreateVideoPortUnit(DWORD chipId, DWORD portFourCC);
void ReleaseVideoPortUnit(VideoPortUnit* unit);
// A commit object of the type (0, 1 or 6); null on chips without the
// overlay's register programs (RK30, RK40).
OverlayCommitObject* CreateCommitObject(DWORD chipId, DWORD type);
void DestroyCommitObject(OverlayCommitObject* commit);

// The pools as they stand, for what inspects the engines.
VideoWindowEngine* VideoWindowPool();
HqvUnit* HqvUnitPool();
VideoPortUnit* VideoPortUnitPool();
constexpr DWORD ENGINE_POOL_SIZE = 2;
