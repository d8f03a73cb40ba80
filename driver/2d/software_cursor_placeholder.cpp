// Placeholder until the software cursor is built: each device object has a
// cursor state that nothing shows, and CursorOn and CursorOff draw and
// restore nothing. SwCursorInUse stays 0 meanwhile, so the front end never
// excludes it.
#include "driver/2d/software_cursor.h"

#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"

namespace {

SoftwareCursorState States[MAX_DEVICE_OBJECTS];

}  // namespace

SoftwareCursorState& SoftwareCursorOf(Tamber* device) { return States[device->DeviceIndex % MAX_DEVICE_OBJECTS]; }

void CursorOn(Tamber*) {}

void CursorOff(Tamber*) {}
