// Start-up from the device key: the front-headphone source, the record
// source, pin directions and microphone bias, EAPD, the S/PDIF switches and
// every amplifier that has a volume value. Each value's name is attached to
// what it set, so later changes are written back under the same name.
#include <string>

#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"
#include "audio/device_reg_key.h"

namespace {

using namespace path_slot;

// Turns saved values into codec state through the widgets in pathSlots, where an empty slot mostly
// means that the board lacks the part and the step is skipped. ApplyRegistrySettings runs the
// switch and pin steps in a fixed order and gives up at the first step that returns nonzero. The
// volume loaders are separate entry points, one per naming scheme, and all of them go through
// LoadVolumePair, which reads a left and a right value and attaches names. They differ in which
// widget carries a volume and in how a widget's name indices are assigned.
constexpr DWORD kPinIn = 1, kPinOut = 2, kPinHeadphone = 6;
constexpr DWORD kVref50 = 1;
const char16_t* const kPrefixes[] = {u"AU11_", u"AU20_", u"AU31_", u"AU12_"};
// Entry i belongs to slot kCdPin + i, and the capture names below follow the same order.
// Reordering the slots or either table alone would put a value on the wrong input.
const char16_t* const kInputNames[4] = {u"CDVolume", u"MicVolume", u"LineInVolume", u"FrontMicVolume"};
const char16_t* const kCaptureNames[4] = {u"Capture1CDVolume", u"Capture1MicVolume", u"Capture1LineInVolume",
                                          u"Capture1FrontMicVolume"};
// Entry k goes with kPairMixer + k, kPairDac + k and kPairPin + k.
const char16_t* const kPairNames[3] = {u"BackVolume", u"LFECenVolume", u"SideVolume"};

}  // namespace

// The fallback is assigned again after a failed read, so whatever the key object may have left in
// value is never returned. A codec without a key runs on fallbacks alone.
DWORD CHDCodec::QueryDword(LPCWSTR name, DWORD fallback) {
    DWORD value = fallback;
    if (!regKey || !regKey->QueryDword(name, &value)) value = fallback;
    return value;
}

// A nonzero result means start-up failed and the later steps did not run. The headphone source,
// the S/PDIF switches and the line-out steps report nothing here, so they cannot stop it.
DWORD CHDCodec::ApplyRegistrySettings() {
    ApplyFrontHPSelect();
    if (const DWORD r = ApplyRecordSelect(); r != 0) return r;
    if (const DWORD r = SetupPinControls(); r != 0) return r;
    if (const DWORD r = SetupMicVref(); r != 0) return r;
    if (const DWORD r = ApplyEAPD(); r != 0) return r;
    ApplySpdifSettings();
    speakerHpVolumeSync = QueryDword(u"EnableSpeakerHPVolumeSync", 0);
    LoadLineOutVolSteps();
    return 0;
}

void CHDCodec::ApplyFrontHPSelect() {
    if (analogOutputCount <= 1) return;
    const DWORD v = QueryDword(u"FrontHPSelect", 0);
    const BYTE index = static_cast<BYTE>(v);
    // Models 8 to 11 set the selector at fixed node numbers, model 8 at two of them. The others go
    // through the headphone pin's widget and do nothing when that slot is empty.
    switch (codecModelIndex) {
    case 8:
        SetConnectionSelect(0x35, index);
        SetConnectionSelect(0x3D, index);
        break;
    case 9: SetConnectionSelect(0x34, index); break;
    case 10: SetConnectionSelect(0x35, index); break;
    case 11: SetConnectionSelect(0x18, index); break;
    default:
        if (pathSlots[kHeadphonePin]) pathSlots[kHeadphonePin]->SetConnectionSelect(index);
        break;
    }
    // Model 5's selector counts the other way round.
    frontHpSelectState = codecModelIndex == 5 ? 1 - v : v;
    // Index 1 keeps clear of index 0 on the same pin, which LoadVolumeDefaultsAU10 gives to
    // FrontHPVolume.
    if (pathSlots[kHeadphonePin]) pathSlots[kHeadphonePin]->SetAmpValueName(1, false, u"FrontHPSelect");
}

DWORD CHDCodec::ApplyRecordSelect() {
    // ResetRecordAmpCache answers 0 for failure, the opposite of the other calls here. It has to
    // run before the record source is applied, because the ADC remembers one gain per selector
    // input.
    if (!pathSlots[kAdc0] || pathSlots[kAdc0]->ResetRecordAmpCache() == 0) return 1;
    LPCWSTR name = codecModelIndex == 8    ? u"AU30_RecordSelect"
                   : codecModelIndex == 9  ? u"AU31_RecordSelect"
                   : codecModelIndex == 10 ? u"AU40_RecordSelect"
                   : codecModelIndex == 11 ? u"AU12_RecordSelect"
                                           : u"RecordSelect";
    CHDWidget* selector = pathSlots[kRecordSelector];
    // Without its record source the driver does not start.
    const DWORD result = LoadRecordSelect(regKey, name, selector);
    // The name is attached even when the load failed; the load's result is still what the caller
    // gets.
    if (selector) selector->SetAmpValueName(0, false, name);
    return result;
}

DWORD CHDCodec::SetupPinControls() {
    for (unsigned slot : {kMicPin, kLineInPin, kFrontMicPin})
        if (pathSlots[slot])
            if (const DWORD r = pathSlots[slot]->SetPinControl(kPinIn); r != 0) return r;
    // With no usable S/PDIF input the pin is left alone here. ApplyEAPD runs later and may turn
    // this same pin into an output.
    if (spdifInputCount && pathSlots[kSpdifInPin])
        if (const DWORD r = pathSlots[kSpdifInPin]->SetPinControl(kPinIn); r != 0) return r;
    for (DWORD i = 0; i < analogOutputCount && i < 2; ++i) {
        CHDWidget* pin = pathSlots[kFrontPin + i];
        if (!pin) continue;
        DWORD headphone = 0;
        // A failed capability query counts as no headphone, so the pin becomes a plain output
        // instead of ending start-up.
        if (pin->IsHeadphoneCapable(&headphone) != 0) headphone = 0;
        if (const DWORD r = pin->SetPinControl(headphone ? kPinHeadphone : kPinOut); r != 0) return r;
    }
    for (unsigned k = 0; k < 3; ++k)
        if (pathSlots[kPairPin + k])
            if (const DWORD r = pathSlots[kPairPin + k]->SetPinControl(kPinOut); r != 0) return r;
    for (DWORD i = 0; i < spdifOutputCount && i < 2; ++i)
        if (pathSlots[kSpdifOutPin + i])
            if (const DWORD r = pathSlots[kSpdifOutPin + i]->SetPinControl(kPinOut); r != 0) return r;
    return 0;
}

DWORD CHDCodec::SetupMicVref() {
    for (unsigned slot : {kMicPin, kFrontMicPin})
        if (pathSlots[slot])
            if (const DWORD r = pathSlots[slot]->SetPinVRef(kVref50); r != 0) return r;
    return 0;
}

DWORD CHDCodec::ApplyEAPD() {
    if (!IsTamberCodec()) return 0;
    // Any nonzero value in the key becomes 1.
    const DWORD on = QueryDword(u"EnableEAPD", 0) != 0;
    // Outside these groups the front pin is required: without it the result is 1 and start-up
    // ends. Inside them a missing pin is no error.
    if (!(IsAU10() || IsE720Group() || IsE724Group() || IsE710Group() || IsE714Group()))
        return pathSlots[kFrontPin] ? pathSlots[kFrontPin]->SetEapd(on) : 1;
    // These devices drive their external amplifier from the pin of an
    // S/PDIF input the board does not wire.
    CHDWidget* pin = pathSlots[kSpdifInPin];
    if (droppedSpdifInputCount && pin) {
        if (const DWORD r = pin->SetPinControl(kPinOut); r != 0) return r;
        if (pin->IsEapdCapable())
            if (const DWORD r = pin->SetEapd(on); r != 0) return r;
    }
    return 0;
}

void CHDCodec::ApplySpdifSettings() {
    for (DWORD n = 0; n < spdifOutputCount && n < 2; ++n) {
        // Makes a one-character suffix, so n = 1 reads EnableSpdifOut1. This holds only for n
        // below 10, which the loop bound ensures.
        const char16_t digit = static_cast<char16_t>(u'0' + n);
        EnableSpdifOut(QueryDword((std::u16string(u"EnableSpdifOut") + digit).c_str(), 0) != 0, n);
        SaveCopyToSpdifOut(QueryDword((std::u16string(u"CopyToSpdifOut") + digit).c_str(), 0) != 0, n);
    }
    for (DWORD n = 0; n < spdifInputCount && n < 1; ++n) {
        const char16_t digit = static_cast<char16_t>(u'0' + n);
        EnableSpdifIn(QueryDword((std::u16string(u"EnableSpdifIn") + digit).c_str(), 0) != 0, n);
    }
}

// Reads prefix + base + L, then the same with R, and loads each value into every widget in
// written. Only the naming uses pair and namedPrefix, so a value can be read under one name and
// saved under another. Null widgets are skipped, and a failed load is ignored.
void CHDCodec::LoadVolumePair(LPCWSTR prefix, LPCWSTR base, std::initializer_list<CHDWidget*> written,
                              CHDWidget* named, unsigned pair, LPCWSTR namedPrefix) {
    for (bool right : {false, true}) {
        const std::u16string side = right ? u"R" : u"L";
        const std::u16string name = std::u16string(prefix) + base + side;
        for (CHDWidget* widget : written)
            if (widget) LoadRegistryVolumes(regKey, name.c_str(), widget);
        if (named) named->SetAmpValueName(pair, right, (std::u16string(namedPrefix) + base + side).c_str());
    }
}

void CHDCodec::LoadVolumeDefaultsAU10() {
    const LPCWSTR p = u"AU10_";
    CHDWidget* const mixer = pathSlots[kAnalogMixer];
    CHDWidget* const adc0 = pathSlots[kAdc0];
    LoadVolumePair(p, u"MasterFrontVolume", {pathSlots[kFrontPin]}, pathSlots[kFrontPin], 0, p);
    LoadVolumePair(p, u"FrontVolume", {mixer}, mixer, 0, p);
    for (unsigned k = 0; k < 3; ++k)
        if (CHDWidget* pairMixer = pathSlots[kPairMixer + k]) LoadVolumePair(p, kPairNames[k], {pairMixer}, pairMixer, 0, p);
    if (analogOutputCount > 1)
        LoadVolumePair(p, u"FrontHPVolume", {pathSlots[kHeadphonePin]}, pathSlots[kHeadphonePin], 0, p);
    // The index follows the pin's fixed position, so a missing pin leaves a gap: without a CD pin
    // the microphone still has index 2. LoadRankedInputVolumes closes such gaps.
    for (unsigned pin = 0; pin < 4; ++pin)
        if (pathSlots[kCdPin + pin]) LoadVolumePair(p, kInputNames[pin], {mixer}, mixer, 1 + pin, p);
    LoadVolumePair(p, u"Capture1StereoVolume", {adc0}, adc0, 0, p);
    for (unsigned pin = 0; pin < 4; ++pin)
        if (pathSlots[kCdPin + pin]) LoadVolumePair(p, kCaptureNames[pin], {adc0}, adc0, 1 + pin, p);
    if (analogInputCount > 1) LoadVolumePair(u"", u"Capture2StereoVolume", {pathSlots[kAdc1]}, pathSlots[kAdc1], 0, u"");
}

// Here the DACs carry the output volumes, and the caller picks the prefix for the stereo capture
// value separately.
void CHDCodec::LoadVolumeDefaultsAU40(LPCWSTR capture1StereoPrefix) {
    const LPCWSTR p = u"AU40_";
    LoadVolumePair(p, u"MasterFrontVolume", {pathSlots[kDac0]}, pathSlots[kDac0], 0, p);
    if (analogOutputCount > 1) LoadVolumePair(p, u"FrontHPVolume", {pathSlots[kDac1]}, pathSlots[kDac1], 0, p);
    LoadRankedInputVolumes(p, capture1StereoPrefix);
}

void CHDCodec::LoadVolumeDefaults(DWORD prefixIndex) {
    // An index past the table falls back to the first prefix.
    const LPCWSTR p = kPrefixes[prefixIndex < 4 ? prefixIndex : 0];
    CHDWidget* const mixer = pathSlots[kAnalogMixer];
    // Read under the model's prefix, saved back without it.
    LoadVolumePair(p, u"MasterFrontVolume", {pathSlots[kFrontPin], pathSlots[kDac0]}, nullptr, 0, u"");
    // The empty list makes this call attach names without loading anything.
    if (pathSlots[kDac0]) LoadVolumePair(u"", u"MasterFrontVolume", {}, pathSlots[kDac0], 0, u"");
    LoadVolumePair(p, u"FrontVolume", {mixer}, mixer, 0, p);
    if (maxOutputChannels > 2) {
        for (unsigned k = 0; k < 3; ++k) {
            CHDWidget* dac = pathSlots[kPairDac + k];
            // A pair without a DAC is skipped even if it has a mixer, since the name is attached
            // to the DAC in both branches.
            if (!dac) continue;
            if (CHDWidget* pairMixer = pathSlots[kPairMixer + k])
                LoadVolumePair(p, kPairNames[k], {pairMixer}, dac, 0, p);
            else
                LoadVolumePair(p, kPairNames[k], {pathSlots[kPairPin + k], dac}, dac, 0, p);
        }
    }
    if (analogOutputCount > 1)
        LoadVolumePair(p, u"FrontHPVolume", {pathSlots[kHeadphonePin], pathSlots[kDac1]}, pathSlots[kDac1], 0, p);
    LoadRankedInputVolumes(p, p);
}

// Numbers only the pins that exist. With microphone and line-in but no CD, they get mixer indices
// 1 and 2 and capture indices 0 and 1.
void CHDCodec::LoadRankedInputVolumes(LPCWSTR prefix, LPCWSTR capture1StereoPrefix) {
    CHDWidget* const mixer = pathSlots[kAnalogMixer];
    CHDWidget* const adc0 = pathSlots[kAdc0];
    unsigned rank = 0;
    for (unsigned pin = 0; pin < 4; ++pin)
        if (pathSlots[kCdPin + pin]) LoadVolumePair(prefix, kInputNames[pin], {mixer}, mixer, 1 + rank++, prefix);
    rank = 0;
    for (unsigned pin = 0; pin < 4; ++pin)
        if (pathSlots[kCdPin + pin]) LoadVolumePair(prefix, kCaptureNames[pin], {adc0}, adc0, rank++, prefix);
    // Index 5 lies above the highest capture rank, 3, so the stereo name never replaces a source's
    // name.
    LoadVolumePair(capture1StereoPrefix, u"Capture1StereoVolume", {adc0}, adc0, 5, capture1StereoPrefix);
    if (analogInputCount > 1) LoadVolumePair(u"", u"Capture2StereoVolume", {pathSlots[kAdc1]}, pathSlots[kAdc1], 0, u"");
}
