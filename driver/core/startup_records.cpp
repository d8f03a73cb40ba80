/*
 * Fills whichever of the global record pointers are still null, so a repeated start-up keeps
 * earlier records. UseShrink must be settled before the call.
 */
#include "driver/core/startup_records.h"

#include "driver/2d/cursor_plane.h"
#include "driver/core/driver_config.h"
#include "driver/core/shrink.h"

ShrinkRecord* ShrinkRecords[2];
CursorPlane* CursorPlanes[CURSOR_PLANE_COUNT];
SavedPointerShape* SavedPointer;

namespace {
constexpr DWORD HARDWARE_CURSOR = 0;
}

void CreateStartupRecords() {
    if (UseShrink)
        for (ShrinkRecord*& record : ShrinkRecords)
            if (!record) record = new ShrinkRecord{};

    for (DWORD i = 0; i < CURSOR_PLANE_COUNT; ++i) {
        // An existing plane is skipped whole, so its image buffer is not allocated a second time.
        if (CursorPlanes[i]) continue;
        CursorPlanes[i] = new CursorPlane{};
        // The icon planes keep their own copy of the pointer image.
        if (i != HARDWARE_CURSOR) CursorPlanes[i]->imageBuffer = new BYTE[ICON_IMAGE_BYTES]{};
    }
    if (!SavedPointer) SavedPointer = new SavedPointerShape{};
}
