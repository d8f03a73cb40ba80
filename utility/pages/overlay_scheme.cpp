/*
 * Converts overlay colours between three forms: the 0 to 255 values being edited, the scheme text,
 * and the driver's units. Formatting repairs out-of-range values in the caller's record, while
 * parsing and mapping take values as they come. The mapping therefore has to cope with any 32-bit
 * input.
 */
#include "utility/pages/overlay_scheme.h"

#include <cstdint>

#include "platform/text.h"
#include "utility/registry_key.h"

namespace {

struct MapRange {
    int64_t userMin, userMax, driverMin, driverMax;
};
struct MapDefault {
    int32_t user, driver;
};

// Hue, saturation, brightness, contrast.
constexpr MapRange kRanges[4] = {{0, 255, -180, 180}, {0, 255, 0, 20000}, {0, 255, 0, 10000}, {0, 255, 0, 20000}};
// The user value 128 and the driver value it stands for, which differs from the straight line's
// result for saturation, brightness and contrast.
constexpr MapDefault kDefaults[4] = {{128, 0}, {128, 10000}, {128, 750}, {128, 10000}};
constexpr int kBrightness = 2;

// A hand-written scheme can hold any int: the products are taken in 64 bits
// and the result held within the 32-bit field.
int32_t Saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t MapLine(int64_t value, const MapRange& r) {
    // Integer division drops the fraction: saturation 128 gives 128 * 20000 / 255 = 10039, not the
    // default 10000.
    return Saturate(r.driverMin + (value - r.userMin) * (r.driverMax - r.driverMin) / (r.userMax - r.userMin));
}

// Through the default point: below it from the minimum, above it to the maximum.
int32_t MapThroughDefault(int64_t value, const MapRange& r, const MapDefault& d) {
    // Brightness 64 gives 64 * 750 / 128 = 375; brightness 200 gives 750 + 72 * 9250 / 127 = 5994.
    if (value <= d.user) return Saturate(r.driverMin + (value - r.userMin) * (d.driver - r.driverMin) / (d.user - r.userMin));
    return Saturate(d.driver + (value - d.user) * (r.driverMax - d.driver) / (r.userMax - d.user));
}

}  // namespace

void InitOverlayState(OverlayState* state) {
    StringCchCopyW(state->overlayKeyPath, 260, kOverlayKey);
    StringCchCopyW(state->schemesKeyPath, 260, kOverlaySchemesKey);
    StringCchCopyW(state->selectionValueName, 260, u"UserSelSchemeName");
    StringCchCopyW(state->defaultValueName, 260, u"DefaultScheme");
}

void SetOverlayDefaults(OverlayColor* colour) { *colour = {128, 128, 128, 128}; }

void CheckOverlayRange(OverlayColor* colour) {
    // A bad value is reset, not clamped: 300 becomes 128, not 255. The other fields are left
    // alone.
    for (int32_t* v : {&colour->hue, &colour->saturation, &colour->brightness, &colour->contrast})
        if (*v < 0 || *v > 255) *v = 128;
}

std::u16string FormatOverlayScheme(OverlayColor* colour) {
    CheckOverlayRange(colour);
    return platform::FormatWide(u"HU:%d SA:%d BR:%d CO:%d", static_cast<int>(colour->hue),
                                static_cast<int>(colour->saturation), static_cast<int>(colour->brightness),
                                static_cast<int>(colour->contrast));
}

void ParseOverlayScheme(const WCHAR* text, OverlayColor* colour) {
    // The locals start from the current colour, so fields swscanf does not reach are written back
    // unchanged.
    int hue = colour->hue, saturation = colour->saturation, brightness = colour->brightness,
        contrast = colour->contrast;
    swscanf(text, u"HU:%d SA:%d BR:%d CO:%d", &hue, &saturation, &brightness, &contrast);
    *colour = {hue, saturation, brightness, contrast};
}

OverlayDriverColor MapOverlayToDriver(const OverlayColor& c) {
    const int32_t values[4] = {c.hue, c.saturation, c.brightness, c.contrast};
    bool allDefault = true;
    for (int i = 0; i < 4; ++i) allDefault = allDefault && values[i] == kDefaults[i].user;
    // Exact defaults apply only when all four match. Change hue alone, and saturation 128 goes
    // through the line to 10039.
    if (allDefault) return {kDefaults[0].driver, kDefaults[1].driver, kDefaults[2].driver, kDefaults[3].driver};
    int32_t mapped[4];
    for (int i = 0; i < 4; ++i)
        mapped[i] = i == kBrightness ? MapThroughDefault(values[i], kRanges[i], kDefaults[i])
                                     : MapLine(values[i], kRanges[i]);
    return {mapped[0], mapped[1], mapped[2], mapped[3]};
}
