// Each model's own set-up, the last step of the codec's start-up: vendor
// controls of the audio function group, the device key's settings and
// volumes, and on the newer models the pins, selectors and amplifiers their
// wiring needs.
#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"

namespace {

using namespace path_slot;

// These match SetAmp's direction argument, where 1 is the input amplifier and 2 the output.
constexpr DWORD kInput = 1, kOutput = 2;
constexpr DWORD kNoSide = 0, kBothSides = 3;
// Pin control bits: 2 is output alone, 6 is output plus the headphone bit (4 | 2).
constexpr DWORD kPinOut = 2, kPinHeadphone = 6;
constexpr BYTE kLoopSelector = 0x1F;
constexpr DWORD kStereo = 1u << 0, kInputAmp = 1u << 1;

// Both bits must be set, so a mono input amplifier or a stereo node without one fails. A null
// widget gives false, which lets callers pass an empty path slot.
bool HasStereoInputAmp(const CHDWidget* widget) {
    return widget && (widget->Capabilities() & (kStereo | kInputAmp)) == (kStereo | kInputAmp);
}

}  // namespace

// Read-modify-write of one vendor control of the audio function group: the
// control's current bytes are read with `get`, byte `byte` of them with the
// bits set (or masked) is written with `set`, then `get` is sent once more.
void CHDCodec::UpdateFunctionGroup(DWORD get, DWORD set, unsigned byte, DWORD bits, bool clear) {
    // The 12-bit verb id sits above an 8-bit payload, hence the shift: 0xF74 goes out as 0xF7400.
    // The response can carry several control bytes, but a set verb writes one of them.
    const DWORD address = codecInfo.codecAddress, group = codecInfo.audioFunctionGroup;
    const DWORD current = SetVerb(address, group, get << 8, 0);
    // With `clear`, `bits` is the mask to keep, not the bits to drop. If byte 1 reads 0x12,
    // setting 0x04 writes 0x16; if a byte reads 0x13, clearing with 0xFE writes 0x12.
    const DWORD value = clear ? (current >> (8 * byte)) & bits : ((current >> (8 * byte)) | bits) & 0xFF;
    SetVerb(address, group, set << 8, value & 0xFF);
    SetVerb(address, group, get << 8, 0);
}

// A node without a widget is passed over and the write's result is dropped, so a pin can't fail
// the model's set-up.
void CHDCodec::SetPinControlOf(BYTE nid, DWORD bits) {
    CHDWidget* widget = nullptr;
    if (FindWidget(nid, &widget) == 0) widget->SetPinControl(bits);
}

// The flag picks the test: true demands a stereo input amplifier, false only an output amplifier.
// A node that fails it is left untouched, and nothing is reported.
void CHDCodec::SetAmpOf(BYTE nid, DWORD direction, DWORD sides, DWORD index, WORD gain, DWORD mute,
                        bool stereoInputOnly) {
    CHDWidget* widget = nullptr;
    if (FindWidget(nid, &widget) != 0) return;
    if (stereoInputOnly && !HasStereoInputAmp(widget)) return;
    if (!stereoInputOnly && !widget->HasOutputAmp()) return;
    widget->SetAmp(direction, sides, index, gain, mute);
}

// The loop-back selector must exist on the newer models.
DWORD CHDCodec::SelectSource(BYTE nid, BYTE index) {
    CHDWidget* widget = nullptr;
    if (FindWidget(nid, &widget) != 0) return 1;
    // Only a missing widget counts as failure; a selection that reads back differently still
    // returns 0.
    widget->SetConnectionSelect(index);
    return 0;
}

// The analog mixer's front input, whose read-back decides the routine's result.
DWORD CHDCodec::FinishMixer(BYTE nid, DWORD index, WORD gain) {
    CHDWidget* mixer = nullptr;
    if (FindWidget(nid, &mixer) != 0 || !HasStereoInputAmp(mixer)) return 1;
    return mixer->SetAmp(kInput, kBothSides, index, gain, 0);
}

DWORD CHDCodec::InitModel0() {
    // A failure here ends the set-up before the volumes are loaded or any vendor control is
    // written.
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaultsAU10();
    UpdateFunctionGroup(0xF74, 0xF71, 1, 0x04);
    UpdateFunctionGroup(0xF84, 0xF81, 1, 0x01);
    return 0;
}

DWORD CHDCodec::InitModel1() {
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaultsAU10();
    UpdateFunctionGroup(0xF74, 0xF71, 1, 0x04);
    // Clears bit 0 of byte 2, bit 16 of the response, and keeps the other seven bits of that byte.
    UpdateFunctionGroup(0xF84, 0xF82, 2, 0xFE, true);
    return 0;
}

DWORD CHDCodec::InitModel2() { return InitModel1(); }

DWORD CHDCodec::InitModel3() {
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaultsAU10();
    return 0;
}

DWORD CHDCodec::InitModel4() { return InitModel3(); }

DWORD CHDCodec::InitModel5() {
    // Unlike models 0 to 4, the vendor controls come before the device key's settings, so they are
    // written even when those settings fail.
    UpdateFunctionGroup(0xF74, 0xF71, 1, 0x04);
    UpdateFunctionGroup(0xF8C, 0xF88, 0, 0x03);
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaults(1);
    return 0;
}

DWORD CHDCodec::InitModel6And7() {
    UpdateFunctionGroup(0xF74, 0xF71, 1, 0x04);
    UpdateFunctionGroup(0xF8C, 0xF88, 0, 0xC0);
    UpdateFunctionGroup(0xF9C, 0xF98, 0, 0x01);
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaults(0);
    return 0;
}

DWORD CHDCodec::InitModel8() {
    UpdateFunctionGroup(0xF74, 0xF70, 0, 0x40);
    UpdateFunctionGroup(0xFBC, 0xFB8, 0, 0x08);
    UpdateFunctionGroup(0xFBC, 0xFB9, 1, 0x20);
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaultsAU40(u"AU30_");
    for (BYTE nid : {0x24, 0x28, 0x31}) SetPinControlOf(nid, kPinOut);
    SetAmpOf(0x31, kOutput, kNoSide, 0, 0, 0, false);
    for (BYTE nid : {0x25, 0x33}) SetPinControlOf(nid, kPinHeadphone);
    // Without the selector the routine stops here, leaving the amplifiers and record sources below
    // unset.
    if (SelectSource(kLoopSelector, 2) != 0) return 1;
    for (BYTE nid : {0x14, 0x15, 0x18, 0x19, 0x1A, 0x1C, 0x1D}) {
        SetAmpOf(nid, kInput, kBothSides, 0, 0, 0, true);
        SetAmpOf(nid, kInput, kBothSides, 1, 0, 0, true);
    }
    for (BYTE nid : {0x34, 0x35, 0x38, 0x39, 0x3A, 0x3C, 0x3D}) SelectRecordSource(nid, 0);
    // Gains on these codecs are one above the register value, so 23 writes step 22 to mixer input
    // 5.
    return FinishMixer(0x21, 5, 23);
}

DWORD CHDCodec::InitModel9() {
    UpdateFunctionGroup(0xF74, 0xF71, 1, 0x04);
    UpdateFunctionGroup(0xFB4, 0xFB2, 2, 0x10);
    UpdateFunctionGroup(0xF8C, 0xF88, 0, 0x08);
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaults(2);
    // The same input index that FinishMixer sets below; the two must stay equal.
    frontMixerInput = 5;
    if (SelectSource(kLoopSelector, 3) != 0) return 1;
    for (BYTE nid : {0x18, 0x19, 0x1A, 0x1B}) {
        // The two inputs get opposite mute flags: nodes 0x18 and 0x1B mute input 0 and not input
        // 1, while 0x19 and 0x1A do the reverse.
        const DWORD m = nid == 0x18 || nid == 0x1B ? 1 : 0;
        SetAmpOf(nid, kInput, kBothSides, 0, 0, m, true);
        SetAmpOf(nid, kInput, kBothSides, 1, 0, 1 - m, true);
    }
    return FinishMixer(0x21, 5, 23);
}

DWORD CHDCodec::InitModel10() {
    const bool device438 = IsDevice438();
    UpdateFunctionGroup(0xF9C, 0xF98, 0, 0x40);
    if (device438) {
        // Sent as the vendor verbs with their payloads, the form every
        // other vendor write takes.
        const DWORD address = codecInfo.codecAddress, group = codecInfo.audioFunctionGroup;
        // These verbs are already shifted and are written whole, with no read first, so earlier
        // bits of those bytes are not kept.
        SetVerb(address, group, 0xFE000, 0x04);
        SetVerb(address, group, 0xFE900, 0x80);
        SetVerb(address, group, 0xFE200, 0x22);
    }
    UpdateFunctionGroup(0xFBC, 0xFB8, 0, 0x08);
    UpdateFunctionGroup(0xFBC, 0xFB9, 1, 0x20);
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaultsAU40(u"AU40_");
    // The third node of each list also gets its output amplifier set below, so the order matters.
    const BYTE outputs438[3] = {0x24, 0x26, 0x31}, outputs446[3] = {0x24, 0x28, 0x33};
    const BYTE* outputs = device438 ? outputs438 : outputs446;
    for (unsigned i = 0; i < 3; ++i) SetPinControlOf(outputs[i], kPinOut);
    SetAmpOf(outputs[2], kOutput, kNoSide, 0, 0, 0, false);
    SetPinControlOf(0x25, kPinOut);
    if (SelectSource(kLoopSelector, 2) != 0) return 1;
    const BYTE amps438[4] = {0x18, 0x19, 0x1C, 0x17}, amps446[4] = {0x14, 0x15, 0x18, 0x1C};
    // Both arrays need the same length: the conditional then yields an array the range-for can
    // walk. Lists of different lengths would not compile.
    for (BYTE nid : device438 ? amps438 : amps446) {
        SetAmpOf(nid, kInput, kBothSides, 0, 0, 0, true);
        SetAmpOf(nid, kInput, kBothSides, 1, 0, 0, true);
    }
    const BYTE selectors438[4] = {0x34, 0x35, 0x37, 0x3B}, selectors446[4] = {0x34, 0x35, 0x38, 0x3C};
    for (BYTE nid : device438 ? selectors438 : selectors446) SelectRecordSource(nid, 0);
    return FinishMixer(0x21, 3, 23);
}

DWORD CHDCodec::InitModel11() {
    UpdateFunctionGroup(0xFBC, 0xFB9, 0, 0x20);
    if (const DWORD r = ApplyRegistrySettings(); r != 0) return r;
    LoadVolumeDefaults(3);
    frontMixerInput = 5;
    if (SelectSource(kLoopSelector, 2) != 0) return 1;
    for (BYTE nid : {0x34, 0x35, 0x36, 0x37, 0x38}) {
        // The outer nodes 0x34 and 0x38 mute input 0, the three between them input 1.
        const DWORD m = nid == 0x34 || nid == 0x38 ? 1 : 0;
        SetAmpOf(nid, kInput, kBothSides, 0, 0, m, true);
        SetAmpOf(nid, kInput, kBothSides, 1, 0, 1 - m, true);
    }
    // This model's mixer is node 0x3F, and gain 24 stands for register step 23.
    return FinishMixer(0x3F, 5, 24);
}

// The other vendor's codecs: fixed gains, no registry values.
DWORD CHDCodec::InitModel12() {
    // Nodes come from the path slots rather than fixed ids, and an empty slot is skipped.
    CHDWidget* mixer = pathSlots[kAnalogMixer];
    if (mixer && mixer->HasOutputAmp() && mixer->IsStereo()) mixer->SetAmp(kOutput, kBothSides, 0, 64, 0);
    CHDWidget* adc = pathSlots[kAdc0];
    if (HasStereoInputAmp(adc)) adc->SetAmp(kInput, kBothSides, 0, 35, 0);
    // Only the pin set-up decides the result; the outcome of the two amplifier writes is ignored.
    return SetupPinControls();
}

DWORD CHDCodec::InitModel13() { return InitModel12(); }
