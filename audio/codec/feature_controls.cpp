// What a control panel switches on the codec: the front headphone jack's
// source (its own output or the rear output) and the boost of the first two
// microphone inputs.
#include <cstring>

#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"

namespace {

using namespace path_slot;

constexpr DWORD kDirectionInput = 1;
constexpr DWORD kDirectionOutput = 2;
constexpr DWORD kSideRight = 1;
constexpr DWORD kSideLeft = 2;
constexpr DWORD kBothSides = 3;

constexpr DWORD kGetAmp = 0xB0000;
constexpr DWORD kGetInputLeftIndex0 = 0x2000;
constexpr DWORD kSetAmp = 0x30000;
// Input amplifier, both channels, index 0, at gain 3 or 0.
constexpr DWORD kBoostOn = 0x7003;
constexpr DWORD kBoostOff = 0x7000;
constexpr DWORD kBoostGainMask = 0x7F;

// The boost record: {present, gain, pad} for each of the two inputs.
constexpr size_t kBoostEntryBytes = 8;
constexpr size_t kBoostPresentOffset = 0;
constexpr size_t kBoostGainOffset = 4;
constexpr size_t kBoostRecordBytes = 16;

DWORD ReadDword(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

DWORD CHDCodec::SetFrontHPSelect(BYTE selection) {
    CHDWidget* headphonePin = pathSlots[kHeadphonePin];
    if (!headphonePin) return 1;
    frontHpSelectState = selection;

    // The selector(s) of the model; a selector the codec lacks ends the
    // request with the lookup's result.
    DWORD result = 0;
    BYTE written = selection;
    CHDWidget* selector = headphonePin;
    switch (codecModelIndex) {
    case 5:
        // This selector counts the other way round.
        written = static_cast<BYTE>(1 - selection);
        break;
    case 8:
    case 10:
        if (const DWORD r = FindWidget(0x35, &selector); r != 0) return r;
        break;
    case 9:
        written = selection == 1 ? 2 : selection;
        if (const DWORD r = FindWidget(0x34, &selector); r != 0) return r;
        break;
    case 11:
        written = selection == 1 ? 3 : selection;
        if (const DWORD r = FindWidget(0x18, &selector); r != 0) return r;
        break;
    default:
        break;
    }
    result = selector->SetConnectionSelect(written);
    CHDWidget* second = nullptr;
    if ((codecModelIndex == 8 || codecModelIndex == 10) && FindWidget(0x3D, &second) == 0)
        result = second->SetConnectionSelect(written);

    // Models 9 and 11 switch the headphone's source by muting one of the
    // two inputs of a mixer.
    if (codecModelIndex == 9 || codecModelIndex == 11) {
        CHDWidget* muteNode = nullptr;
        if (const DWORD r = FindWidget(codecModelIndex == 9 ? 0x1B : 0x38, &muteNode); r != 0) return r;
        if (!muteNode->HasInputAmp() || !muteNode->IsStereo()) return 1;
        const DWORD first = written != (codecModelIndex == 9 ? 2 : 3) ? 1 : 0;
        muteNode->SetAmp(kDirectionInput, kBothSides, 0, 0, first);
        return muteNode->SetAmp(kDirectionInput, kBothSides, 1, 0, first ? 0 : 1);
    }

    // On these models the headphone runs on the side pair's DAC: taking it
    // for the headphone takes two channels off the multichannel output and
    // silences the side pair's mixer, giving it back restores both.
    const bool sharesSidePair = codecModelIndex == 0 || codecModelIndex == 1 || codecModelIndex == 6 ||
                                codecModelIndex == 7;
    CHDWidget* sideMixer = pathSlots[kSideMixer];
    if (!sharesSidePair || result != 0 || !sideMixer) return result;
    const DWORD sides[2] = {kSideLeft, kSideRight};
    if (selection == 1) {
        // Taken already: the mutes saved then are the user's, not the
        // ones this request put there.
        if (maxOutputChannels != parsedMaxOutputChannels) return result;
        maxOutputChannels = parsedMaxOutputChannels - 2;
        for (unsigned channel = 0; channel < 2; ++channel) {
            WORD gain = 0;
            DWORD mute = 0;
            if (sideMixer->GetCachedAmp(kDirectionOutput, sides[channel], 0, &gain, &mute) != 0) continue;
            savedSideMute[channel] = mute;
            if (mute == 0) sideMixer->SetAmp(kDirectionOutput, sides[channel], 0, gain, 1);
        }
    } else if (selection == 0) {
        maxOutputChannels = parsedMaxOutputChannels;
        for (unsigned channel = 0; channel < 2; ++channel) {
            WORD gain = 0;
            DWORD mute = 0;
            if (sideMixer->GetCachedAmp(kDirectionOutput, sides[channel], 0, &gain, &mute) != 0) continue;
            if (mute != savedSideMute[channel])
                sideMixer->SetAmp(kDirectionOutput, sides[channel], 0, gain, savedSideMute[channel]);
        }
    }
    return result;
}

DWORD CHDCodec::GetFrontHPSelect(BYTE* selection) {
    CHDWidget* widget = pathSlots[kHeadphonePin];
    if (!widget) return 1;
    const DWORD model = codecModelIndex;
    const DWORD selectorNode = model == 8 || model == 10 ? 0x35 : model == 9 ? 0x34 : model == 11 ? 0x18 : 0;
    if (selectorNode != 0)
        if (const DWORD r = FindWidget(selectorNode, &widget); r != 0) return r;
    BYTE value = 0;
    if (widget->GetConnectionSelect(&value) != 0) value = 0;
    switch (model) {
    case 5: *selection = static_cast<BYTE>(1 - value); break;
    case 9: *selection = value == 2 ? 1 : 0; break;
    case 11: *selection = value == 3 ? 1 : 0; break;
    default: *selection = value; break;
    }
    return 0;
}

namespace {

struct BoostNodes {
    BYTE first;
    BYTE second;
};

}  // namespace

DWORD CHDCodec::GetInputBoost(BYTE* record) {
    std::memset(record, 0, kBoostRecordBytes);
    if (!IsNewerFamily()) return 0;
    const BoostNodes nodes = IsAU11() ? BoostNodes{0x1A, 0x1E} : BoostNodes{0x2B, 0x29};
    const BYTE nids[2] = {nodes.first, nodes.second};
    const unsigned slots[2] = {kMicPin, kFrontMicPin};
    for (unsigned i = 0; i < 2; ++i) {
        if (!pathSlots[slots[i]]) continue;
        BYTE* entry = record + i * kBoostEntryBytes;
        const DWORD present = 1;
        std::memcpy(entry + kBoostPresentOffset, &present, sizeof present);
        const WORD gain =
            static_cast<WORD>(GetVerb(codecInfo.codecAddress, nids[i], kGetAmp | kGetInputLeftIndex0) & kBoostGainMask);
        std::memcpy(entry + kBoostGainOffset, &gain, sizeof gain);
    }
    return 0;
}

DWORD CHDCodec::SetInputBoost(const BYTE* record) {
    if (!IsNewerFamily()) return 0;
    const BoostNodes nodes = IsAU11() ? BoostNodes{0x1A, 0x1E} : BoostNodes{0x2B, 0x29};
    const BYTE nids[2] = {nodes.first, nodes.second};
    const unsigned slots[2] = {kMicPin, kFrontMicPin};
    for (unsigned i = 0; i < 2; ++i) {
        const BYTE* entry = record + i * kBoostEntryBytes;
        if (!pathSlots[slots[i]] || ReadDword(entry + kBoostPresentOffset) == 0) continue;
        WORD gain = 0;
        std::memcpy(&gain, entry + kBoostGainOffset, sizeof gain);
        SetVerb(codecInfo.codecAddress, nids[i], kSetAmp, gain != 0 ? kBoostOn : kBoostOff);
    }
    return 0;
}
