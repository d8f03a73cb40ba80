// Amplifiers and the record source by node id, with volumes in the 16:16
// form (left in the low word) that the mixer and waveform paths use.
#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"

#include "audio/device_reg_key.h"

namespace {

using namespace path_slot;

// Serves amplifier volume, mute and record source requests that name a node id. Each request finds
// its widget with FindWidget, reads the cached gain and mute bits, and writes them back through
// SetAmp one side at a time. VolumeUnit links the two scales: a 16-bit volume word is a gain
// multiplied by the unit. Two loaders apply settings kept in the registry. The requests return 0
// for success, but LoadRegistryVolumes returns 1 once a setting has been applied.
constexpr DWORD kDirectionInput = 1;
constexpr DWORD kDirectionOutput = 2;
constexpr DWORD kSideRight = 1;
constexpr DWORD kSideLeft = 2;
// The analog mixer's steps above its seventh are what a user adjusts.
constexpr int kAnalogMixerHiddenSteps = 7;

DWORD Direction(bool isOutput) { return isOutput ? kDirectionOutput : kDirectionInput; }

}  // namespace

// The first ADC keeps one setting per record source; asked by node id, it
// answers for the source selected now.
DWORD CHDCodec::RecordIndex(CHDWidget* widget, DWORD index) const {
    // Source 0 is assumed when the selector slot is empty or its selection can't be read.
    if (widget != pathSlots[kAdc0]) return index;
    BYTE selected = 0;
    CHDWidget* selector = pathSlots[kRecordSelector];
    if (!selector || selector->GetConnectionSelect(&selected) != 0) selected = 0;
    return selected;
}

// The step count can come out 0 or below from a codec's own capabilities
// (an analog mixer of seven steps or fewer, an amplifier without steps on
// the other vendor's codecs): such an amplifier has no volume scale.
DWORD CHDCodec::VolumeUnit(CHDWidget* widget, bool isOutput, DWORD* unit) const {
    WORD steps = 0;
    if (widget->GetAmpSteps(isOutput, &steps) != 0) return 1;
    // The maker's codecs use one level more than the steps read, except the analog mixer, which
    // loses its hidden steps. With 74 steps n is 75 and the unit 65535 / 75 = 873, so gain 10
    // reads as volume 8730.
    int n = steps;
    if (codecInfo.vendorId == kMakerVendor)
        n = widget == pathSlots[kAnalogMixer] ? n - kAnalogMixerHiddenSteps : n + 1;
    // Leaves before the division and without writing unit, so callers must check the result before
    // they use it.
    if (n <= 0) return 1;
    *unit = 0xFFFF / static_cast<DWORD>(n);
    return 0;
}

// Reports mute only when both sides are muted; one open side gives 0.
DWORD CHDCodec::GetAmpMute(DWORD nodeId, bool isOutput, DWORD index, DWORD* mute) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    index = RecordIndex(widget, index);
    WORD gain = 0;
    DWORD left = 0, right = 0;
    if (const DWORD result = widget->GetCachedAmp(Direction(isOutput), kSideLeft, index, &gain, &left); result != 0)
        return result;
    if (const DWORD result = widget->GetCachedAmp(Direction(isOutput), kSideRight, index, &gain, &right); result != 0)
        return result;
    *mute = left && right ? 1 : 0;
    return 0;
}

DWORD CHDCodec::GetAmpVolume(DWORD nodeId, bool isOutput, DWORD index, DWORD* volume) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    DWORD unit = 0;
    if (VolumeUnit(widget, isOutput, &unit) != 0) return 1;
    WORD left = 0, right = 0;
    DWORD mute = 0;
    if (const DWORD result = widget->GetCachedAmp(Direction(isOutput), kSideLeft, index, &left, &mute); result != 0)
        return result;
    if (const DWORD result = widget->GetCachedAmp(Direction(isOutput), kSideRight, index, &right, &mute); result != 0)
        return result;
    *volume = ((right * unit) & 0xFFFF) << 16 | ((left * unit) & 0xFFFF);
    return 0;
}

DWORD CHDCodec::SetAmpVolume(DWORD nodeId, bool isOutput, DWORD index, DWORD volume) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    DWORD unit = 0;
    if (VolumeUnit(widget, isOutput, &unit) != 0) return 1;
    // Half a unit is added so that a word between two gains goes to the nearer one, and the cap
    // keeps the sum within 16 bits. With unit 873, word 9000 gives 9436 / 873 = 10 and word 9200
    // gives 9636 / 873 = 11.
    auto gainOf = [unit](DWORD word) {
        const DWORD rounded = word + unit / 2;
        return static_cast<WORD>((rounded > 0xFFFF ? 0xFFFF : rounded) / unit);
    };
    DWORD mute = 0;
    // SetAmp takes gain and mute together, so the present mute must be read before a new gain can
    // be written.
    if (const DWORD result = GetAmpMute(nodeId, isOutput, index, &mute); result != 0) return result;
    if (const DWORD result = widget->SetAmp(Direction(isOutput), 2, index, gainOf(volume & 0xFFFF), mute); result != 0)
        return result;
    return widget->SetAmp(Direction(isOutput), 1, index, gainOf(volume >> 16), mute);
}

DWORD CHDCodec::SetAmpMute(DWORD nodeId, bool isOutput, DWORD index, DWORD mute) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    // Mapped before the volume is read, because GetAmpVolume uses the index as given: the gains
    // read and the two writes then concern the same source.
    index = RecordIndex(widget, index);
    DWORD unit = 0, volume = 0;
    if (VolumeUnit(widget, isOutput, &unit) != 0) return 1;
    if (const DWORD result = GetAmpVolume(nodeId, isOutput, index, &volume); result != 0) return result;
    // No rounding is needed: each word was made as gain times unit, so the division gives the gain
    // back as long as that product fits 16 bits.
    if (const DWORD result =
            widget->SetAmp(Direction(isOutput), 2, index, static_cast<WORD>((volume & 0xFFFF) / unit), mute);
        result != 0)
        return result;
    return widget->SetAmp(Direction(isOutput), 1, index, static_cast<WORD>((volume >> 16) / unit), mute);
}

DWORD CHDCodec::SelectRecordSource(DWORD nodeId, DWORD index) {
    CHDWidget* widget = nullptr;
    if (const DWORD result = FindWidget(nodeId, &widget); result != 0) return result;
    return widget->SelectInput(index);
}

// The value packs a whole setting: bit 15 output, bit 14 input, bits 13:12 sides, 11:8 index, bit
// 7 mute, 6:0 gain. For example, 0xB01F sets both output sides at index 0 to gain 31, unmuted.
DWORD CHDCodec::LoadRegistryVolumes(CDeviceRegKey* key, LPCWSTR valueName, CHDWidget* widget) {
    DWORD value = 0;
    if (!key || !widget || !key->QueryDword(valueName, &value)) return 0;
    const bool output = value & 0x8000;
    const bool input = value & 0x4000;
    // Exactly one direction must be marked; a value with both bits or neither is ignored.
    if (output == input) return 0;
    WORD steps = 0;
    if (widget->GetAmpSteps(output, &steps) != 0) return 0;
    const int limit = widget == pathSlots[kAnalogMixer] ? steps - kAnalogMixerHiddenSteps : steps + 1;
    int gain = value & 0x7F;
    // A stored gain above the limit is lowered to it, or to 0 when the mixer has fewer steps than
    // are hidden.
    if (gain > limit) gain = limit < 0 ? 0 : limit;
    const DWORD result = widget->SetAmp(output ? kDirectionOutput : kDirectionInput, value >> 12 & 3, value >> 8 & 0xF,
                                        static_cast<WORD>(gain), value >> 7 & 1);
    return result == 0 ? 1 : 0;
}

DWORD CHDCodec::LoadRecordSelect(CDeviceRegKey* key, LPCWSTR valueName, CHDWidget* widget) {
    DWORD value = 0;
    if (!key || !widget || !key->QueryDword(valueName, &value)) return 1;
    return SelectRecordSource(widget->GetNid(), value);
}
