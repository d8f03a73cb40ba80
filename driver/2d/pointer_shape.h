// The steps that turn the pointer the class library hands over (a 1-bit mask
// of AND rows above XOR rows, with a hot spot) into the images of the planes
// that carry it, and a pointer position into each plane's position and image
// offset. Tamber::SetPointerShape and Tamber::MovePointer run them.
#pragma once

#include "platform/types.h"

class GPESurf;
class Tamber;
struct CursorPlane;

// Keeps the size, the hot spot and a private 1-bit copy of the mask in video
// memory, unless the mask is that copy already; false when the copy cannot
// be allocated (no shape is kept then).
bool StorePointerShape(Tamber* device, GPESurf* mask, int hotX, int hotY, int cX, int cY);
// The 1024-byte two-plane image of a mask: 64 rows of 8 XOR bytes and 8 AND
// bytes, transparent outside the shape; at most 64 pixels of a row are taken.
void CopyMonoPointerImage(const GPESurf* mask, int cX, int cY, BYTE* image);
// The image of the saved shape scaled for the plane's shrunk pipe; the plane
// records the scaled size and hot spot. False when a work surface cannot be
// allocated.
bool ScalePointerImage(Tamber* device, CursorPlane* plane, DWORD rotation, BYTE* image);
// Turns a 64 x 64 image with the screen (1 = 90 degrees clockwise).
void RotatePointerImage(DWORD rotation, BYTE* image);
// The icon's 32-bit surface from its image buffer: black and white where the
// shape is opaque, 0x0000FFFF where it inverts, the key colour elsewhere.
void ExpandIconImage(const CursorPlane& plane);

// Writes the transparent image into the plane's surface (HW_CURSOR_PLANE,
// ICON_PLANE_1 or ICON_PLANE_2): nothing shows through it.
void MakePlaneTransparent(const CursorPlane& plane, DWORD index);

struct PlanePlacement {
    INT imageX, imageY;  // offset into the image of its first shown pixel
    INT x, y;            // position of the plane on its pipe
};
// Where a plane shows the pointer at (x, y) of the desktop.
PlanePlacement ComputePlanePosition(const CursorPlane& plane, DWORD rotation, INT x, INT y);
