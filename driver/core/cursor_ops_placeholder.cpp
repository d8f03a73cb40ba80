// Placeholder until the pointer planes are built: no plane is chosen or given
// a pipe, no surface is allocated, SwCursorInUse stays 0 and no shape or
// position is written. The owner of the hardware cursor plane is found as the
// planes' records say.
#include "driver/2d/cursor_ops.h"

#include "driver/2d/cursor_plane.h"
#include "driver/core/device_objects.h"

DWORD SwCursorInUse;

void AllocCursorSurfaces() {}

void AssignCursorIGA() {}

Tamber* CursorPlaneOwner() {
    const CursorPlane* cursor = CursorPlanes[0];
    if (cursor && cursor->deviceIndex < MAX_DEVICE_OBJECTS && DeviceObjects[cursor->deviceIndex])
        return DeviceObjects[cursor->deviceIndex];
    return FirstDevice;
}

DWORD SetPointerShape(Tamber* /*device*/) {
    return 0;
}

DWORD RestorePointerPosition(Tamber* /*device*/) {
    return 0;
}
