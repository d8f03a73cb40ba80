/*
 * Reads the angle in effect from the first device object, stores a new one in the registry without
 * touching that object, and remaps pairs of settings between output and screen orientation. The
 * position transforms expect a range already in screen orientation, as SwapForRotation produces.
 */
#include "driver/display/rotation_settings.h"

#include <utility>

#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/tamber.h"
#include "platform/registry.h"

namespace {

constexpr DWORD ANGLE_90 = 1;
constexpr DWORD ANGLE_180 = 2;
constexpr DWORD ANGLE_270 = 3;

}  // namespace

DWORD ScreenRotation() {
    return FirstDevice ? FirstDevice->Rotation : 0;
}

void GetRotation(DWORD out[2]) {
    out[0] = ScreenRotation();
    out[1] = 1;
}

bool SetRotation(DWORD angle) {
    if (angle >= ROTATION_ANGLES) return false;
    HKEY key = nullptr;
    // The return value reports only the range check, not whether the registry took the value.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) == ERROR_SUCCESS) {
        RegSetValueExW(key, u"RotationDegree", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&angle), sizeof angle);
        RegCloseKey(key);
    }
    return true;
}

void SwapForRotation(DWORD angle, DWORD pair[2]) {
    if (angle == ANGLE_90 || angle == ANGLE_270) std::swap(pair[0], pair[1]);
}

// At 90 degrees with range {100, 50}, {10, 20} swaps to {20, 10} and becomes {20, 40}. Positions
// must not exceed the range, since the subtraction is unsigned.
void RotatePositionOut(DWORD angle, DWORD pair[2], const DWORD range[2]) {
    switch (angle) {
        case ANGLE_90:
            std::swap(pair[0], pair[1]);
            pair[1] = range[1] - pair[1];
            break;
        case ANGLE_180:
            pair[0] = range[0] - pair[0];
            pair[1] = range[1] - pair[1];
            break;
        case ANGLE_270:
            std::swap(pair[0], pair[1]);
            pair[0] = range[0] - pair[0];
            break;
        default:
            break;
    }
}

void RotatePositionIn(DWORD angle, DWORD pair[2], const DWORD range[2]) {
    switch (angle) {
        case ANGLE_90:
            std::swap(pair[0], pair[1]);
            // After the swap this value is still a screen vertical, hence range[1]: {20, 40} with
            // range {100, 50} returns to {10, 20}.
            pair[0] = range[1] - pair[0];
            break;
        case ANGLE_180:
            pair[0] = range[0] - pair[0];
            pair[1] = range[1] - pair[1];
            break;
        case ANGLE_270:
            std::swap(pair[0], pair[1]);
            pair[1] = range[0] - pair[1];
            break;
        default:
            break;
    }
}
