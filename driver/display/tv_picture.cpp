// The TV picture settings: brightness, contrast, colour and tint, the
// flicker filters and dot crawl, the standard and the connector, and what
// each encoder kind offers. External encoders (kinds 2-4 and the TE10) are
// written over I2C, the embedded encoder through its fields; every change is
// stored in the record and saved in the driver's key.
#include <cmath>
#include <cstdint>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/i2c.h"
#include "driver/core/regs/tv_regs.h"
#include "driver/core/shrink.h"
#include "driver/display/display_lock.h"
#include "driver/display/output_adjustments.h"
#include "driver/display/output_settings.h"
#include "driver/display/tv_adjust_internal.h"
#include "driver/display/tv_internal.h"
#include "platform/registry.h"

namespace {

// Holds the getters and setters behind the TV adjustments. Each setter takes the display lock,
// finds the record with FindAdjustableTv, changes the record and the encoder, and saves the value
// in the registry. The standard, connector and dot crawl setters change the record first and then
// have the outputs set again, because those choices select whole register lists. Getters return 0
// for an output without an adjustable TV and read either the record or the encoder itself.
// TV_UNSET stands for the default, which for external encoders comes from the baselines or the
// register list of the current mode.
constexpr TvValueNames BRIGHTNESS = {u"Brightness", u"EmbTVBrightness"};
// Each pair names the value for external encoders and the one for the embedded encoder, so the two
// keep separate settings.
constexpr TvValueNames CONTRAST = {u"Contrast", u"EmbTVContrast"};
constexpr TvValueNames SATURATION = {u"Saturation", u"EmbTVSaturation"};
constexpr TvValueNames HUE = {u"Hue", u"EmbTVHue"};
constexpr TvValueNames FF_STATE = {u"TVFFstate", u"EmbTVFFstate"};
constexpr TvValueNames FF_VALUE = {u"TVFFvalue", u"EmbTVFFvalue"};
constexpr TvValueNames AFF_STATE = {u"TVAFFstate", u"EmbTVAFFstate"};
constexpr TvValueNames AFF_VALUE = {u"TVAFFvalue", u"EmbTVAFFvalue"};
constexpr TvValueNames STANDARD = {u"TVStandard", u"EmbTVStandard"};
constexpr TvValueNames SIGNAL_TYPE = {u"TVSignalType", u"EmbTVSignalType"};

// SetTvBrightness raises anything lower to this, a baseline included.
constexpr DWORD MIN_BRIGHTNESS = 5;
// The largest value SetTvColor writes to the second colour field.
constexpr DWORD EMB_COMPANION_MAX = 511;
// The adaptive filter's register values of kinds 2-4 by level 0-3.
constexpr BYTE ADAPTIVE_LEVELS[4] = {0, 63, 127, 191};

bool Embedded(const TvDeviceInfo& r) {
    return r.kind == TV_KIND_EMBEDDED;
}
bool Te10(const TvDeviceInfo& r) {
    return r.kind == TV_KIND_TE10;
}
// Composite or S-Video.
bool Baseband(const TvDeviceInfo& r) {
    return (r.signalType & (TV_SIGNAL_COMPOSITE | TV_SIGNAL_SVIDEO)) != 0;
}
// The TE10 with RGB or component signals mixes colour and tint into one
// register pair.
bool MixedColour(const TvDeviceInfo& r) {
    return Te10(r) && !Baseband(r);
}

// A setter receives TV_UNSET as a request for the default, and a record holds it while no value
// has been chosen; both resolve to the baseline.
DWORD ValueOr(DWORD value, DWORD baseline) {
    return value == TV_UNSET ? baseline : value;
}

// The colour settings open, write and close the key themselves.
void SaveOwnKey(const TvDeviceInfo& r, const TvValueNames& names, DWORD value) {
    const LPCWSTR name = Embedded(r) ? names.embedded : names.external;
    HKEY key = nullptr;
    // If the key does not open, the value is simply not saved; the encoder and the record already
    // have it, so it holds for this session.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

BYTE Low8(DWORD value) {
    return static_cast<BYTE>(value & 0xFF);
}

// s cos a -/+ s sin a, truncated towards zero, low eight bits.
void WriteMixedColour(DWORD bit, DWORD saturation, DWORD tintDegrees) {
    const double a = tintDegrees * 3.1415926 / 180;
    const double s = saturation;
    // The difference can be negative, and converting a negative double straight to BYTE is
    // undefined, so it passes through a signed integer. Saturation 100 at 60 degrees gives -36.6,
    // cut to -36 and written as 0xDC, and 136.6, written as 136.
    const auto low8 = [](double x) { return static_cast<BYTE>(static_cast<int64_t>(x) & 0xFF); };
    I2CDevWrite(bit, tv::TE10_REG_COMPONENT_SATURATION, low8(s * std::cos(a) - s * std::sin(a)));
    I2CDevWrite(bit, tv::TE10_REG_COMPONENT_MIX_B, low8(s * std::cos(a) + s * std::sin(a)));
}

// Sixteen bits over two registers: 0x1234 writes 0x12 to the high one and 0x34 to the low one.
void WriteSplitSaturation(DWORD bit, DWORD value) {
    I2CDevWrite(bit, tv::REG_SATURATION_HIGH, Low8(value >> 8));
    I2CDevWrite(bit, tv::REG_SATURATION_LOW, Low8(value));
}

void WriteSplitTint(DWORD bit, DWORD value) {
    // A masked update, because the dot crawl flag lives in the same register and has to survive a
    // tint change. A tint of 0x5A3 puts 5 in the three low bits here and 0xA3 in the low register.
    I2CDevUpdate(bit, tv::REG_HUE_HIGH, static_cast<BYTE>((value >> 8) & 0x07), 0x07);
    I2CDevWrite(bit, tv::REG_HUE_LOW, Low8(value));
}

// The set of active devices stays the same. Callers put the new value in the record before
// calling, so that both steps work with it.
void SwitchAndApply() {
    SetActiveOutputDevices(ActiveDevices);
    ApplyTVSettings();
}

bool ShrinkOutput(DWORD bit) {
    return UseShrink && (ShrinkDevices & bit);
}

// A getter's answer for the device: 0 for an output without the adjustment.
template <typename Answer>
DWORD Ask(DWORD dev, Answer answer) {
    // The answer also receives the output's TV bit, which addresses the encoder on I2C for getters
    // that read a register.
    AdjustableTv tv{};
    return FindAdjustableTv(dev, &tv) ? answer(*tv.record, tv.bit) : 0;
}

}  // namespace

bool FindAdjustableTv(DWORD dev, AdjustableTv* tv) {
    const DWORD index = DeviceIndexFromMask(dev);
    const DWORD bit = InstanceBit(TV_BIT, index);
    // The index has to be checked before TvDevices is accessed. The bit test rejects a mask whose
    // first output is not a TV, and *tv stays untouched on every failure.
    if (!(dev & bit) || index >= TvDeviceCount) return false;
    TvDeviceInfo& r = TvDevices[index];
    // A range test, so it depends on the numeric order of the kinds: everything from TV_KIND_2 up
    // to TV_KIND_EMBEDDED can be adjusted.
    if (r.kind < TV_KIND_2 || r.kind > TV_KIND_EMBEDDED) return false;
    *tv = {&r, bit};
    return true;
}

void SaveTvValue(const TvDeviceInfo& r, const TvValueNames& names, DWORD value) {
    const LPCWSTR name = Embedded(r) ? names.embedded : names.external;
    // A null name means the setting has no stored value for this kind of encoder.
    if (name) SaveDriverDword(name, &value);
}

// ---- Brightness, contrast, colour, tint ----

DWORD GetTvBrightnessRange(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return Embedded(r) ? 255u : 249u; });
}

DWORD GetTvBrightness(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return ValueOr(r.brightness, r.brightnessBaseline); });
}

void SetTvBrightness(DWORD dev, DWORD value) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    DWORD v = ValueOr(value, r.brightnessBaseline);
    // The floor is applied after TV_UNSET is resolved, so a request of 2 and a baseline of 0 both
    // end as 5.
    if (v < MIN_BRIGHTNESS) v = MIN_BRIGHTNESS;
    // The last argument of EmbTVField is 1 to write; the getters pass 0 to read the field back.
    if (Embedded(r)) EmbTVField(tv::EMB_BRIGHTNESS, v, 1);
    else I2CDevWrite(tv.bit, tv::REG_BRIGHTNESS, Low8(v));
    // The resolved number is kept, not TV_UNSET. After a reset to the default, GetTvBrightness
    // therefore returns this number even when a later mode has another baseline.
    r.brightness = v;
    SaveOwnKey(r, BRIGHTNESS, v);
}

DWORD GetTvContrastRange(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return Embedded(r) ? 511u : 255u; });
}

DWORD GetTvContrast(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return ValueOr(r.contrast, r.contrastBaseline); });
}

void SetTvContrast(DWORD dev, DWORD value) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    // Unlike brightness there is no floor. An external encoder receives only the low eight bits
    // while the record keeps the whole number, so values should stay within GetTvContrastRange.
    const DWORD v = ValueOr(value, r.contrastBaseline);
    if (Embedded(r))
        EmbTVField(tv::EMB_CONTRAST, v, 1);
    else
        I2CDevWrite(tv.bit, r.signalType == TV_SIGNAL_COMPOSITE ? tv::REG_CONTRAST : tv::TE10_REG_COMPONENT_CONTRAST,
                    Low8(v));
    r.contrast = v;
    SaveOwnKey(r, CONTRAST, v);
}

DWORD GetTvColorRange(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) {
        // The limits follow the registers: composite and S-Video saturation is split over two
        // bytes, the TE10's component saturation has a single byte, and kinds 2-4 offer no colour
        // with RGB or component signals.
        if (Embedded(r)) return 511u;
        if (Baseband(r)) return 65535u;
        return Te10(r) ? 255u : 0u;
    });
}

DWORD GetTvColor(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD bit) -> DWORD {
        if (MixedColour(r)) return I2CDevRead(bit, tv::TE10_REG_COMPONENT_SATURATION);
        return ValueOr(r.saturation, r.saturationBaseline);
    });
}

void SetTvColor(DWORD dev, DWORD value) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    const DWORD v = ValueOr(value, r.saturationBaseline);
    if (Embedded(r)) {
        EmbTVField(tv::EMB_COLOUR_A, v, 1);
        // Unsigned on purpose: below baseline A the companion wraps and is
        // held at the field's top.
        const DWORD companion = v - r.colourBaselineA + r.colourBaselineB;
        // The companion keeps its distance from the first field: with baselines A 180 and B 190, a
        // value of 200 gives 210. The wrap shows when value plus B is less than A: 100 with A 180
        // and B 50 would be -30, which becomes a huge number and is written as 511.
        EmbTVField(tv::EMB_COLOUR_B, companion > EMB_COMPANION_MAX ? EMB_COMPANION_MAX : companion, 1);
    } else if (MixedColour(r)) {
        // Both registers depend on colour and tint together, so the current tint goes in again;
        // leaving it out would reset the tint.
        WriteMixedColour(tv.bit, v, ValueOr(r.hue, r.hueBaseline));
    } else {
        WriteSplitSaturation(tv.bit, v);
    }
    r.saturation = v;
    SaveOwnKey(r, SATURATION, v);
}

DWORD GetTvTintRange(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) {
        // 2047 is the eleven bits that WriteSplitTint can store, while 180 is an angle in degrees
        // for WriteMixedColour.
        if (Baseband(r)) return 2047u;
        return Te10(r) ? 180u : 0u;
    });
}

DWORD GetTvTint(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return ValueOr(r.hue, r.hueBaseline); });
}

void SetTvTint(DWORD dev, DWORD value) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    const DWORD v = ValueOr(value, r.hueBaseline);
    // In the mixed case the stored saturation is written again with the new tint, the counterpart
    // of what SetTvColor does.
    if (Embedded(r)) EmbTVField(tv::EMB_HUE, v, 1);
    else if (MixedColour(r)) WriteMixedColour(tv.bit, ValueOr(r.saturation, r.saturationBaseline), v);
    else WriteSplitTint(tv.bit, v);
    r.hue = v;
    SaveOwnKey(r, HUE, v);
}

// ---- Flicker filters ----

DWORD GetFlickerFilterRange(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return Embedded(r) ? 2u : 3u; });
}

// The first element is the stored on/off state, the second the level read from the encoder at this
// moment.
void GetFlickerFilter(DWORD dev, DWORD out[2]) {
    out[0] = out[1] = 0;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    const TvDeviceInfo& r = *tv.record;
    out[0] = r.ffState == TV_UNSET ? 0 : r.ffState;
    // The external register holds more than the filter level, hence the mask.
    out[1] = Embedded(r) ? EmbTVField(tv::EMB_FLICKER, 0, 0) : (I2CDevRead(tv.bit, tv::REG_FLICKER) & tv::FLICKER_MASK);
}

void SetFlickerFilter(DWORD dev, DWORD value) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    DWORD written = 0;
    if (Embedded(r)) {
        // The embedded encoder has no register list to take a default from, so TV_UNSET becomes 0;
        // other values keep their low byte.
        written = value == TV_UNSET ? 0 : (value & 0xFF);
        EmbTVField(tv::EMB_FLICKER, written, 1);
        // The level is in place before the filter is switched on; ClearFlickerFilter goes the
        // other way, switching off first and then clearing the level.
        EmbTVField(tv::EMB_FLICKER_ON, 1, 1);
    } else {
        // Read first so that the bits outside FLICKER_MASK can be carried over into the new value.
        // For the default the whole byte comes from the list, or is 0 when there is no list.
        const BYTE current = I2CDevRead(tv.bit, tv::REG_FLICKER);
        // The default is what the current register set gives the register.
        written = value == TV_UNSET ? TvListValue(TvRegisterList(tv.bit), tv::REG_FLICKER)
                                    : static_cast<DWORD>((current & ~tv::FLICKER_MASK) | (value & tv::FLICKER_MASK));
        I2CDevWrite(tv.bit, tv::REG_FLICKER, Low8(written));
    }
    r.ffState = 1;
    // For external encoders this is the full register byte, with the carried-over bits, and not
    // just the level the caller passed.
    r.ffValue = written;
    SaveTvValue(r, FF_STATE, r.ffState);
    SaveTvValue(r, FF_VALUE, r.ffValue);
}

void ClearFlickerFilter(DWORD dev) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    if (Embedded(r)) {
        EmbTVField(tv::EMB_FLICKER_ON, 0, 1);
        EmbTVField(tv::EMB_FLICKER, 0, 1);
    } else {
        // Clears only the filter's bits and keeps the rest of the register.
        I2CDevUpdate(tv.bit, tv::REG_FLICKER, 0, tv::FLICKER_MASK);
    }
    r.ffState = 0;
    r.ffValue = 0;
    SaveTvValue(r, FF_STATE, 0);
    SaveTvValue(r, FF_VALUE, 0);
}

DWORD GetAdaptiveFlickerFilterRange(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return Embedded(r) ? 1024u : Te10(r) ? 2u : 4u; });
}

void GetAdaptiveFlickerFilter(DWORD dev, DWORD out[2]) {
    out[0] = out[1] = 0;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    const TvDeviceInfo& r = *tv.record;
    // An output whose state has never been set reports the filter as off.
    out[0] = r.affState == TV_UNSET ? 0 : r.affState;
    if (Embedded(r)) {
        // Only on or off is reported for the embedded encoder, although the setter accepts a
        // strength; the same holds for the TE10 below.
        out[1] = EmbTVField(tv::EMB_ADAPTIVE_FLICKER, 0, 0) ? 1 : 0;
    } else if (Te10(r)) {
        out[1] = I2CDevRead(tv.bit, tv::TE10_REG_ADAPTIVE_FLICKER) ? 1 : 0;
    } else {
        const BYTE level = I2CDevRead(tv.bit, tv::REG_ADAPTIVE_FLICKER);
        // Starts from the raw byte, so a register value that is none of the four levels is
        // returned as it is: 127 gives level 2, but 100 stays 100.
        out[1] = level;
        for (DWORD i = 0; i < 4; ++i)
            if (ADAPTIVE_LEVELS[i] == level) out[1] = i;
    }
}

void SetAdaptiveFlickerFilter(DWORD dev, DWORD value) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    if (Embedded(r)) {
        const DWORD on = value ? 1 : 0;
        EmbTVField(tv::EMB_ADAPTIVE_FLICKER, on ? value : 0, 1);
        EmbTVField(tv::EMB_ADAPTIVE_FLICKER_ON, on, 1);
        // The switches of both filters move together on this path, so a value of 0 turns
        // EMB_FLICKER_ON off as well.
        EmbTVField(tv::EMB_FLICKER_ON, on, 1);
        r.affState = on;
        r.affValue = on ? value : 0;
    } else if (Te10(r)) {
        // The TE10 knows only on and off, so every nonzero value has the same effect. Switching on
        // also sets the plain filter to level 2, which is why switching off has to clear that
        // level unless the plain filter is on in its own right.
        if (value) {
            I2CDevWrite(tv.bit, tv::TE10_REG_ADAPTIVE_FLICKER, 0xFF);
            I2CDevUpdate(tv.bit, tv::REG_FLICKER, 2, tv::FLICKER_MASK);
        } else {
            I2CDevWrite(tv.bit, tv::TE10_REG_ADAPTIVE_FLICKER, 0);
            // The plain filter keeps its level while it is on.
            if (r.ffState == 0 || r.ffState == TV_UNSET) I2CDevUpdate(tv.bit, tv::REG_FLICKER, 0, tv::FLICKER_MASK);
        }
        r.affState = r.affValue = value ? 1 : 0;
    } else if (value == TV_UNSET) {
        I2CDevWrite(tv.bit, tv::REG_ADAPTIVE_FLICKER,
                    Low8(TvListValue(TvRegisterList(tv.bit), tv::REG_ADAPTIVE_FLICKER)));
        // The record keeps TV_UNSET instead of the number from the list, so the choice remains
        // "default" and is not tied to this mode's value.
        r.affValue = TV_UNSET;
        r.affState = 1;
    } else {
        // Only the low two bits count, which keeps the index inside the table: 5 selects level 1
        // and writes 63.
        I2CDevWrite(tv.bit, tv::REG_ADAPTIVE_FLICKER, ADAPTIVE_LEVELS[value & 3]);
        r.affValue = value & 3;
        // Level 0 counts as off.
        r.affState = r.affValue ? 1 : 0;
    }
    SaveTvValue(r, AFF_STATE, r.affState);
    SaveTvValue(r, AFF_VALUE, r.affValue);
}

// ---- Dot crawl, standard, connector ----

DWORD GetDotCrawl(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return r.dotCrawl ? 1u : 0u; });
}

void SetDotCrawl(DWORD dev, DWORD on) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    // Only the TE10 takes this setting. ProgramExternalEncoder acts on it for NTSC over composite
    // alone; with other standards or signals it is stored and has no effect on the encoder.
    if (!FindAdjustableTv(dev, &tv) || !Te10(*tv.record)) return;
    tv.record->dotCrawl = on ? 1 : 0;
    // The outputs are set again instead of writing one register, because dot crawl needs its own
    // patch list from the register set.
    SetActiveOutputDevices(ActiveDevices);
    SaveDriverDword(u"TVDotCrawlSetting", &tv.record->dotCrawl);
    ApplyTVSettings();
}

DWORD GetTvStandard(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return r.standard; });
}

void SetTvStandard(DWORD dev, DWORD type) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    TvDeviceInfo& r = *tv.record;
    switch (type) {
        case TV_STANDARD_480P:
        case TV_STANDARD_576P:
        case TV_STANDARD_720P:
        case TV_STANDARD_1080I:
        // These types are stored as they are and leave noSetupMark alone.
        case TV_STANDARD_1080P: r.standard = type; break;
        case 1:  // NTSC
        case 8:  // PAL-M
            // Variants collapse into the standard whose register sets they use, so after a request
            // for PAL-M GetTvStandard returns NTSC.
            r.standard = TV_STANDARD_NTSC;
            r.noSetupMark = 0;
            break;
        case 4:  // NTSC without pedestal
            r.standard = TV_STANDARD_NTSC;
            // Makes ProgramExternalEncoder write 0 to the brightness register after the main list.
            r.noSetupMark = TV_NO_SETUP;
            break;
        case 2:     // PAL
        case 0x10:  // PAL-D
        case 0x20:  // PAL-I
        case 0x40:  // PAL-NC
            r.standard = TV_STANDARD_PAL;
            r.noSetupMark = 0;
            break;
        // An unknown type leaves the record as it was; the outputs are still set again and the
        // standard already in force is saved.
        default: break;
    }
    SwitchAndApply();
    // Saves the collapsed standard and not the requested type: 0x20 is stored as TV_STANDARD_PAL.
    SaveTvValue(r, STANDARD, r.standard);
}

DWORD GetTvSignalType(DWORD dev) {
    return Ask(dev, [](const TvDeviceInfo& r, DWORD) { return r.signalType; });
}

void SetTvSignalType(DWORD dev, DWORD type) {
    DisplayEngineLock lock;
    AdjustableTv tv{};
    if (!FindAdjustableTv(dev, &tv)) return;
    // The type is taken without a check. It decides which patch group and which colour registers
    // are used from now on.
    tv.record->signalType = type;
    SwitchAndApply();
    SaveTvValue(*tv.record, SIGNAL_TYPE, type);
}

DWORD GetTvStandardCaps(DWORD dev) {
    // The answer depends on the current mode as well as the encoder, so it can change with every
    // mode switch.
    return Ask(dev, [](const TvDeviceInfo& r, DWORD bit) {
        TvFamily family{};
        return TvFamilyOf(r.kind, &family) ? TvStandardsForMode(family, bit) : 0u;
    });
}

DWORD GetTvOutputCaps(DWORD dev) {
    const DWORD s = GetTvStandardCaps(dev);
    // Standards from bit 12 up bring in the values 4 and 8, NTSC and PAL the values 1 and 2:
    // 0x1001 gives 15, 0x4000 gives 12 and 0x2 gives 3.
    if (s & 0x1F000) return (s & 3) ? 15 : 12;
    return (s & 3) ? 3 : 0;
}

// ---- What an output offers ----

DWORD GetTvAdjustCaps(DWORD dev) {
    const DWORD index = DeviceIndexFromMask(dev);
    // Each output index has eight bits in dev. Index 1 is shifted down by 8 so that the result can
    // be compared with the plain kind bits, while bitOf keeps them in place for the test against
    // ShrinkDevices.
    const DWORD kinds = (dev >> (8 * index)) & OUTPUT_KIND_BITS;
    const DWORD bitOf = dev & (OUTPUT_KIND_BITS << (8 * index));
    const bool shrink = ShrinkOutput(bitOf);
    // HDMI is tested first, then the other digital kinds, so a TV bit counts only when none of
    // them is set for this index.
    if (kinds & HDMI_BIT) {
        if (shrink) return TV_ADJUST_SIZE | TV_ADJUST_POSITION;
        // Without shrinking, either capability bit is enough to offer the size, but the position
        // is not offered.
        return (ChipCaps & (0x10 | 0x100)) ? DWORD{TV_ADJUST_SIZE} : 0u;
    }
    if (kinds & (LCD_BIT | DVI_BIT | DP_BIT)) return shrink ? DWORD{TV_ADJUST_SIZE | TV_ADJUST_POSITION} : 0u;
    AdjustableTv tv{};
    if (!(kinds & TV_BIT) || !FindAdjustableTv(InstanceBit(TV_BIT, index), &tv)) return 0;
    const TvDeviceInfo& r = *tv.record;
    const bool ntscComposite = r.standard == TV_STANDARD_NTSC && r.signalType == TV_SIGNAL_COMPOSITE;
    // 480P and 576P are not included, so those standards are not offered the flicker filters
    // through sdFilters.
    const bool sd = r.standard == TV_STANDARD_NTSC || r.standard == TV_STANDARD_PAL;
    const DWORD sdFilters = TV_ADJUST_ADAPTIVE_FLICKER_FILTER | TV_ADJUST_FLICKER_FILTER;
    DWORD caps = 0;
    switch (r.kind) {
        case TV_KIND_2:
        case TV_KIND_3:
        case TV_KIND_4:
            // The two values differ only in 0x800, which is offered for NTSC over composite.
            caps = ntscComposite ? 0xD4D : 0x54D;
            if (Baseband(r)) caps |= TV_ADJUST_COLOR | TV_ADJUST_TINT;
            return caps;
        case TV_KIND_TE10: {
            caps = ntscComposite ? 0x97C : 0x17C;
            // The HD sets of these modes have a single size.
            const bool singleSize = (r.standard == TV_STANDARD_720P && (ModeTimingId == 9 || ModeTimingId == 27)) ||
                                    (r.standard == TV_STANDARD_1080I && (ModeTimingId == 9 || ModeTimingId == 44));
            // Shrinking can still change the size of a mode whose HD set has just one, so the size
            // is withdrawn only when the output is not being shrunk.
            if (!ShrinkOutput(tv.bit) && singleSize) caps &= ~TV_ADJUST_SIZE;
            return sd ? caps | sdFilters : caps;
        }
        default:  // the embedded encoder
            // The two values differ only in 0x20, which RGB and component signals do not get.
            caps = Baseband(r) ? 0x17C : 0x15C;
            // Unlike the TE10 case, this mode loses the position along with the size, and
            // shrinking makes no difference.
            if (r.standard == TV_STANDARD_1080I && ModeTimingId == 44) caps &= ~(TV_ADJUST_SIZE | TV_ADJUST_POSITION);
            return sd ? caps | sdFilters : caps;
    }
}
