// The overlay's colour as the utility holds it (0 to 255 per value), its
// scheme string, the mapping to the driver's units and the state block the
// Overlay page shares with its scheme control.
#pragma once

#include <string>

#include "platform/types.h"

struct OverlayColor {
    int32_t hue;
    int32_t saturation;
    int32_t brightness;
    int32_t contrast;
};

// Driver units: hue -180 to 180, saturation 0 to 20000, brightness 0 to
// 10000, contrast 0 to 20000.
struct OverlayDriverColor {
    int32_t hue;
    int32_t saturation;
    int32_t brightness;
    int32_t contrast;
};

struct OverlayState {
    WCHAR overlayKeyPath[260];
    WCHAR schemesKeyPath[260];
    WCHAR selectionValueName[260];
    WCHAR defaultValueName[260];
    OverlayColor edited;
    WCHAR editedName[256];
    OverlayDriverColor driverColor;
};

// The key paths and value names; the colour and names are the scheme control's.
void InitOverlayState(OverlayState* state);

// All four 128.
void SetOverlayDefaults(OverlayColor* colour);
// Every value outside 0 to 255 becomes 128.
void CheckOverlayRange(OverlayColor* colour);
// "HU:%d SA:%d BR:%d CO:%d", after CheckOverlayRange on the record itself.
std::u16string FormatOverlayScheme(OverlayColor* colour);
// Reads the four values as written (no range check); a field after the first
// mismatch keeps its value.
void ParseOverlayScheme(const WCHAR* text, OverlayColor* colour);
// All four 128 give the driver's defaults {0, 10000, 750, 10000}; otherwise
// each value maps linearly (brightness in two pieces through 128 -> 750).
// Values outside 0 to 255 extrapolate; a result beyond 32 bits is held at
// the limit.
OverlayDriverColor MapOverlayToDriver(const OverlayColor& colour);
