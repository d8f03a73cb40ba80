// Amplifier caches and writes. Every write is read back; the cache and the
// registry take what was asked even when the codec held something else.
#include "audio/codec/hd_codec.h"
#include "audio/codec/hd_widget.h"
#include "audio/codec/path_slots.h"

#include "audio/controller/hd_controller.h"
#include "audio/device_reg_key.h"

namespace {

using namespace path_slot;

constexpr DWORD kSetAmp = 0x30000;
constexpr DWORD kGetAmp = 0xB0000;
// Get payloads: bit 15 output, bit 13 left, 3:0 index.
constexpr DWORD kGetOutputLeft = 0xA000;
constexpr DWORD kGetOutputRight = 0x8000;
// Input, right channel has no constant of its own: both selecting bits are clear, so that payload
// is just the index.
constexpr DWORD kGetInputLeft = 0x2000;
// Set payload fields.
constexpr DWORD kPayloadOutput = 0x8000;
constexpr DWORD kPayloadInput = 0x4000;
constexpr DWORD kPayloadLeft = 0x2000;
constexpr DWORD kPayloadRight = 0x1000;
constexpr DWORD kPayloadMute = 0x80;
constexpr DWORD kGainMask = 0x7F;
constexpr DWORD kMuteCapable = 1u << 31;
constexpr DWORD kDirectionInput = 1;
constexpr DWORD kDirectionOutput = 2;
// SetAmp takes these as a mask, where 3 means both channels; GetCachedAmp accepts exactly one of
// them.
constexpr DWORD kSideRight = 1;
constexpr DWORD kSideLeft = 2;
constexpr BYTE kAU31MixerNode = 0x21;
constexpr DWORD kAU31MixerInputs = 8;
constexpr DWORD kSetConnectionSelect = 0x70100;

}  // namespace

// Compares identity with the widget in the first ADC slot, so the answer depends on the slot table
// being filled in; without a codec it is false.
bool CHDWidget::IsRecordAdc() const { return codec && codec->PathSlot(kAdc0) == this; }

// Overwrites inputAmp without releasing it, so a caller that already holds a cache calls
// FreeInputAmpCache first. Members change only after the allocation succeeded.
DWORD CHDWidget::AllocInputAmpCache(DWORD entries) {
    PHYSICAL_ADDRESS physical = {};
    // Two WORDs per entry, left then right: 8 entries take 32 bytes.
    auto* cache = static_cast<WORD*>(controller->AllocCommonBuffer(entries * 2 * sizeof(WORD), &physical));
    if (!cache) return 1;
    for (DWORD i = 0; i < 2 * entries; ++i) cache[i] = 0;
    inputAmp = cache;
    inputAmpPhysical = physical;
    inputAmpEntries = entries;
    return 0;
}

// Clearing the pointer and the count makes a second call harmless and lets the index checks in
// GetCachedAmp and SetAmp refuse every entry.
void CHDWidget::FreeInputAmpCache() {
    if (inputAmp) controller->FreeCommonBuffer(inputAmpPhysical, inputAmp);
    inputAmp = nullptr;
    inputAmpEntries = 0;
}

DWORD CHDWidget::ReadAmpState() {
    if (HasOutputAmp()) {
        outputAmp[0] = static_cast<WORD>(SendVerb(kGetAmp, kGetOutputLeft));
        if (IsStereo()) outputAmp[1] = static_cast<WORD>(SendVerb(kGetAmp, kGetOutputRight));
    }
    if (HasInputAmp()) {
        DWORD entries = 0;
        // This node gets a fixed count; its connection length parameter is not consulted.
        if (nodeId == kAU31MixerNode && codec->IsAU31()) {
            entries = kAU31MixerInputs;
        } else {
            const Row& length = parameters[kConnectionLengthRow];
            // The low seven bits hold the length. An absent or zero length still gets one entry,
            // so index 0 exists for any input amplifier.
            entries = length.present ? length.value & 0x7F : 0;
            if (entries == 0) entries = 1;
        }
        if (AllocInputAmpCache(entries) != 0) return 1;
        for (DWORD i = 0; i < entries; ++i) {
            inputAmp[2 * i] = static_cast<WORD>(SendVerb(kGetAmp, kGetInputLeft | (i & 0xF)));
            if (IsStereo()) inputAmp[2 * i + 1] = static_cast<WORD>(SendVerb(kGetAmp, i & 0xF));
        }
    }
    return 0;
}

DWORD CHDWidget::GetCachedAmp(DWORD direction, DWORD side, DWORD index, WORD* gain, DWORD* mute) const {
    if (side != kSideLeft && side != kSideRight) return 1;
    if (side == kSideRight && !IsStereo()) return 1;
    // Channel 0 is left and 1 is right, though the side codes run the other way. An entry of 0x8A
    // gives gain 0x0A and mute 1.
    const unsigned channel = side == kSideRight ? 1 : 0;
    WORD entry = 0;
    if (direction == kDirectionOutput) {
        if (!HasOutputAmp()) return 1;
        entry = outputAmp[channel];
    } else if (direction == kDirectionInput) {
        if (!HasInputAmp() || index >= inputAmpEntries) return 1;
        entry = inputAmp[2 * index + channel];
    } else {
        return 1;
    }
    *gain = entry & kGainMask;
    *mute = entry >> 7 & 1;
    return 0;
}

// Sends one payload for the chosen sides, then checks each side separately. Returns 1 for a
// refused request or a read-back mismatch; after a mismatch the cache and registry are still
// updated.
DWORD CHDWidget::SetAmp(DWORD direction, DWORD sides, DWORD index, WORD gain, DWORD mute) {
    if (direction == kDirectionInput ? !HasInputAmp() : direction == kDirectionOutput ? !HasOutputAmp() : true)
        return 1;
    // A right-side request on a mono widget is refused whole, even when the left side is asked for
    // too.
    if ((sides & 1) && !IsStereo()) return 1;
    const bool output = direction == kDirectionOutput;
    const bool maker = codec->Info().vendorId == kMakerVendor;
    DWORD payload = (output ? kPayloadOutput : kPayloadInput) | (sides & 2 ? kPayloadLeft : 0) |
                    (sides & 1 ? kPayloadRight : 0);
    // For this vendor, gain counts from 1 and the hardware step from 0. Gain 5, unmuted, on both
    // output channels gives 0xB000 | 4 = 0xB004.
    if (maker) {
        if (gain >= 1) {
            payload |= ((gain - 1u) & kGainMask) | (mute ? kPayloadMute : 0);
        } else {
            // Gain 0 is the lowest step: muted where the amplifier can mute,
            // except that a one-step amplifier (a switch) mutes only when asked.
            const DWORD caps = parameters[output ? kOutputAmpCapsRow : kInputAmpCapsRow].value;
            const DWORD steps = caps >> 8 & 0x7F;
            if (caps & kMuteCapable) payload |= steps > 1 ? kPayloadMute : (mute & 1 ? kPayloadMute : 0);
        }
    } else {
        payload |= (gain & kGainMask) | (mute ? kPayloadMute : 0);
    }
    // Kept in the caller's scale, 5 rather than 4 in that example, so a value from GetCachedAmp
    // can go back into SetAmp without drifting a step.
    const WORD requested = static_cast<WORD>((mute ? 0x80 : 0) | (gain & kGainMask));

    DWORD result = 0;
    bool send = true;
    DWORD ampIndex = index;
    if (IsRecordAdc()) {
        // The first ADC's hardware amplifier is the selected source's; the
        // others' settings wait in the cache until they are selected.
        BYTE selected = 0;
        CHDWidget* selector = codec->PathSlot(kRecordSelector);
        // Without a selector, or when its setting can't be read, input 0 counts as the selected
        // one.
        if (!selector || selector->GetConnectionSelect(&selected) != 0) selected = 0;
        if (selected != index) {
            send = false;
            if (!output && index < inputAmpEntries) {
                if (sides & 2) inputAmp[2 * index] = requested;
                if (sides & 1) inputAmp[2 * index + 1] = requested;
            }
        } else {
            // The hardware is addressed at index 0, while the cache and the registry below still
            // use the caller's index.
            ampIndex = 0;
        }
    }
    if (send) {
        if (!output) payload |= (ampIndex & 0xF) << 8;
        SendVerb(kSetAmp, payload);
        for (DWORD channel = 0; channel < 2; ++channel) {
            if (!(sides & (channel == 0 ? 2 : 1))) continue;
            const DWORD get = output ? (channel == 0 ? kGetOutputLeft : kGetOutputRight)
                                     : (channel == 0 ? kGetInputLeft : 0) | (ampIndex & 0xF);
            const DWORD response = SendVerb(kGetAmp, get);
            // Compared with the payload and not with the request, because the two differ by one
            // step for the maker's codecs. A mismatch on one side does not stop the other.
            if ((response & (kGainMask | kPayloadMute)) != (payload & (kGainMask | kPayloadMute))) result = 1;
            // The high byte comes from the codec, the gain and mute from the request.
            const WORD entry = static_cast<WORD>((response & 0xFF00) | requested);
            if (output)
                outputAmp[channel] = entry;
            else if (index < inputAmpEntries)
                inputAmp[2 * index + channel] = entry;
        }
    }

    // Saved in the layout the registry loader reads back: one channel bit each.
    if (maker && index < kAmpIndexes && codec->RegKey()) {
        // Gain is saved unshifted. Input index 2, muted, gain 5 gives 0x4000 | 0x200 | 0x80 | 5 =
        // 0x4285; the left value becomes 0x6285 and the right 0x5285.
        const DWORD base = (payload & (kPayloadOutput | kPayloadInput)) | (output ? 0 : (index & 0xF) << 8) |
                           (mute ? kPayloadMute : 0) | gain;
        if ((sides & 2) && !ampValueNames[index][0].empty())
            codec->RegKey()->SetDword(ampValueNames[index][0].c_str(), base | kPayloadLeft);
        if ((sides & 1) && !ampValueNames[index][1].empty())
            codec->RegKey()->SetDword(ampValueNames[index][1].c_str(), base | kPayloadRight);
    }
    return result;
}

DWORD CHDWidget::SelectInput(DWORD index) {
    DWORD result = 1;
    if (verbStates[kConnectionSelectRow].present) {
        // The switch comes before the amplifier writes: SetAmp on the first ADC reaches the
        // hardware only for the input its record selector reports as selected.
        SendVerb(kSetConnectionSelect, index & 0xFF);
        verbStates[kConnectionSelectRow].value = SendVerb(verbStates[kConnectionSelectRow].verb, 0);
        const DWORD selected = verbStates[kConnectionSelectRow].value & 0xFF;
        CHDWidget* adc = codec->PathSlot(kAdc0);
        WORD gain = 0;
        DWORD mute = 0;
        // Left and right are restored by separate calls since their cached gains may differ. An
        // input beyond the cache fails the lookup and nothing is sent.
        if (adc && adc->GetCachedAmp(kDirectionInput, kSideLeft, selected, &gain, &mute) == 0 && adc->HasInputAmp())
            adc->SetAmp(kDirectionInput, 2, selected, gain, mute);
        if (adc && adc->GetCachedAmp(kDirectionInput, kSideRight, selected, &gain, &mute) == 0 &&
            adc->HasInputAmp() && adc->IsStereo())
            result = adc->SetAmp(kDirectionInput, 1, selected, gain, mute);
    }
    if (codec->Info().vendorId == kMakerVendor && !ampValueNames[0][0].empty() && codec->RegKey())
        codec->RegKey()->SetDword(ampValueNames[0][0].c_str(), index);
    return result;
}

// Sizes the cache by the selector's inputs instead of the ADC's own connections, since SetAmp
// stores a setting for each selectable source. Old settings are lost and the new entries start at
// zero.
DWORD CHDWidget::ResetRecordAmpCache() {
    if (!IsRecordAdc()) return 1;
    CHDWidget* selector = codec->PathSlot(kRecordSelector);
    DWORD inputs = 0;
    if (!selector || selector->GetConnectionListLength(&inputs) != 0) inputs = 0;
    inputs &= 0x7F;
    if (inputs == 0) inputs = 1;
    // Freed before allocating, which would otherwise overwrite the only pointer to the old buffer.
    // If the allocation then fails, the count stays zero and lookups are refused.
    FreeInputAmpCache();
    return AllocInputAmpCache(inputs) == 0 ? 1 : 0;
}
