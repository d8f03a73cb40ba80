// The pointer's hardware planes: the records of the hardware cursor plane and
// the two icon planes, and the saved pointer shape. The first device object
// creates them zeroed at start-up.
#pragma once

#include "platform/types.h"

class GPESurf;

constexpr DWORD CURSOR_PLANE_COUNT = 3;  // hardware cursor, icon 1, icon 2
constexpr DWORD ICON_IMAGE_BYTES = 1024;  // 64 x 64 pointer image in the two-plane format

struct CursorPlane {
    DWORD enabled;
    DWORD shapeScaled;
    DWORD scaledWidth;
    DWORD scaledHeight;
    DWORD scaledHotX;
    DWORD scaledHotY;
    DWORD deviceIndex;
    DWORD pipe;            // 0 none, 1 IGA1, 2 IGA2
    BYTE* imageBuffer;     // icons only
    GPESurf* surface;
};

struct SavedPointerShape {
    INT width;
    INT height;
    INT hotX;
    INT hotY;
    INT lastX;
    INT lastY;
    GPESurf* mask;         // private copy of the last mask surface
};

extern CursorPlane* CursorPlanes[CURSOR_PLANE_COUNT];
extern SavedPointerShape* SavedPointer;
