// The waveform output volume: one 16:16 value for every output device,
// turned into gains of the rear output's path (and, when the registry asks,
// the front headphone's), through per-family gain tables on the maker's
// codecs.
#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"

#include "audio/device_reg_key.h"

namespace {

using namespace path_slot;

// Selects the curve in SetWaveVolume and the unit in GetWaveVolume. kGroupD and kGroupNone both go
// without a curve, but D has a unit of its own for reading back.
enum Group : int { kGroupNone, kGroupA, kGroupB, kGroupC, kGroupD };
// Direction argument of SetAmp and GetCachedAmp; the widget type of the same name in widget.cpp is
// 0.
constexpr DWORD kOutput = 2;
// The sides are bits: 2 | 1 addresses both channels in one call.
constexpr DWORD kLeftSide = 2, kRightSide = 1, kBothSides = 3;

// A missing widget and one without an output amplifier both count as 0 steps, so callers can pass
// an empty slot.
WORD StepsOf(const CHDWidget* widget) {
    WORD steps = 0;
    if (!widget || widget->GetAmpSteps(true, &steps) != 0) return 0;
    return steps;
}

// Rounds to the nearest gain, with the sum held to 16 bits: 0x2000 in units of 2621 is (8192 +
// 1310) / 2621 = 3. The unit must not be 0.
DWORD GainOf(DWORD word, DWORD unit) {
    const DWORD rounded = word + unit / 2;
    return (rounded > 0xFFFF ? 0xFFFF : rounded) / unit;
}

// The families' gain curves at the five volume steps above silence.
constexpr WORD kSetA[5] = {6, 12, 18, 23, 28};
constexpr WORD kSetB[5] = {9, 18, 27, 35, 43};
constexpr WORD kSetC[5] = {25, 29, 35, 40, 43};
// Undoes kSetA in steps of 5: volume step 2 is written as gain 12, and (12 - 1) / 6 = 1 picks 10,
// which is 2 x 5.
constexpr WORD kGetA[5] = {5, 10, 15, 20, 25};
constexpr WORD kGetB[5] = {8, 16, 24, 32, 40};

}  // namespace

// The first match wins, so the order decides for a codec that answers to more than one group.
int CHDCodec::VolumeGroup() const {
    if (IsAU10() || IsE710Group() || IsE714Group() || IsE720Group() || IsE724Group()) return kGroupA;
    if (IsAU11() || IsAU20() || IsAU31()) return kGroupB;
    if (IsAU30() || IsDevice438() || IsDevice446()) return kGroupC;
    if (IsAU12()) return kGroupD;
    return kGroupNone;
}

// Leaves lineOutVolSteps as it was on codecs that are not Tamber's. Group A has a fixed count and
// ignores the registry.
void CHDCodec::LoadLineOutVolSteps() {
    if (!IsTamberCodec()) return;
    if (VolumeGroup() == kGroupA) {
        lineOutVolSteps = 24;
        return;
    }
    DWORD steps = 0;
    // 0 stands for no setting and makes SetWaveVolume use the amplifier's own step count.
    if (!regKey || !regKey->QueryDword(u"ManualAdjustLineOutVolSteps", &steps)) steps = 0;
    const DWORD cap = IsAU12() ? 64 : 42;
    lineOutVolSteps = steps > cap ? cap : steps;
}

// The front pin carries the volume when it has a real amplifier; a pin
// with a one-step amplifier is only a mute switch, and the DAC carries it.
CHDWidget* CHDCodec::VolumeWidget() const {
    return StepsOf(pathSlots[kFrontPin]) > 1 ? pathSlots[kFrontPin] : pathSlots[kDac0];
}

// Sets one channel. The result is that of the widget carrying the volume; failures on a mute-only
// front pin or on the headphone path are not reported.
DWORD CHDCodec::SetWaveVolumeHalf(bool right, WORD gain, DWORD mute) {
    const DWORD side = right ? kRightSide : kLeftSide;
    CHDWidget* volume = VolumeWidget();
    const DWORD result = volume ? volume->SetAmp(kOutput, side, 0, gain, mute) : 1;
    CHDWidget* front = pathSlots[kFrontPin];
    // An empty front slot has 0 steps and so counts as a switch too, hence the null check on the
    // next use.
    const bool frontIsSwitch = StepsOf(front) <= 1;
    // A switch pin gets the fixed gain 1 and follows the channel's mute; the volume itself went to
    // the DAC above.
    if (front && frontIsSwitch && front->HasOutputAmp()) front->SetAmp(kOutput, side, 0, 1, mute);
    if (speakerHpVolumeSync) {
        CHDWidget* headphonePin = pathSlots[kHeadphonePin];
        CHDWidget* headphoneDac = pathSlots[kDac1];
        // The headphone path copies the front's arrangement: the front pin's steps, not the
        // headphone pin's, decide whether pin or DAC takes the gain.
        if (!frontIsSwitch) {
            if (headphonePin && headphonePin->HasOutputAmp()) headphonePin->SetAmp(kOutput, side, 0, gain, mute);
        } else {
            if (headphoneDac && headphoneDac->HasOutputAmp()) headphoneDac->SetAmp(kOutput, side, 0, gain, mute);
            if (headphonePin && headphonePin->HasOutputAmp()) headphonePin->SetAmp(kOutput, side, 0, 1, mute);
        }
    }
    return result;
}

DWORD CHDCodec::SetWaveVolume(DWORD volume) {
    const DWORD leftWord = volume & 0xFFFF, rightWord = volume >> 16;
    if (codecInfo.vendorId == kOtherVendor) {
        // Full volume gives 65535 / 1023 = 64, and 0x6666 gives (26214 + 511) / 1023 = 26.
        constexpr DWORD unit = 1023;
        const DWORD gainL = GainOf(leftWord, unit), gainR = GainOf(rightWord, unit);
        const DWORD muteL = gainL == 0, muteR = gainR == 0;
        CHDWidget* mixer = pathSlots[kAnalogMixer];
        CHDWidget* front = pathSlots[kFrontPin];
        // Stored before the amplifiers are written, so GetWaveVolume returns the requested value
        // even when a write below fails.
        cachedOutputVolume = volume;
        outputVolumeSet = true;
        if (const DWORD r = mixer ? mixer->SetAmp(kOutput, kBothSides, 0, static_cast<WORD>(gainL), 0) : 1; r != 0)
            return r;
        // The pin mutes only when both channels are silent. With 0x2000 the left has gain 8 and
        // the right 0, the mutes differ, and the pin stays open.
        return front ? front->SetAmp(kOutput, kBothSides, 0, 0, muteL == muteR ? muteL : 0) : 1;
    }
    CHDWidget* v = VolumeWidget();
    const DWORD steps = lineOutVolSteps ? lineOutVolSteps : StepsOf(v);
    // An amplifier of n steps has n + 1 gains: 42 steps give 65535 / 43 = 1524. Adding one also
    // keeps the divisor above 0 when there is no widget.
    const DWORD unit = 0xFFFF / (steps + 1);
    cachedOutputVolume = volume;
    outputVolumeSet = true;
    DWORD gain[2] = {GainOf(leftWord, unit), GainOf(rightWord, unit)};
    // Taken from the linear gain, before the curve changes it. In units of 1524 a word of 761
    // still rounds to 0 and mutes, 762 does not.
    const DWORD mute[2] = {gain[0] == 0, gain[1] == 0};
    const DWORD words[2] = {leftWord, rightWord};
    const int group = VolumeGroup();
    for (unsigned c = 0; c < 2; ++c) {
        DWORD k = 0;
        switch (group) {
        case kGroupA:
            // 0x7FFF is linear gain 13, so k = 2 and the curve gives 12. Gains below 5 stay
            // linear.
            k = gain[c] / 5;
            if (k >= 1 && k <= 5) gain[c] = kSetA[k - 1];
            break;
        case kGroupB:
            k = gain[c] / 8;
            if (k >= 1 && k <= 5) gain[c] = kSetB[k - 1];
            break;
        case kGroupC:
            // Works from the volume word, so the step count does not move the curve: 0x7FFF /
            // 0x3333 = 2 picks 29.
            k = words[c] / 0x3333;
            if (k >= 1 && k <= 5) gain[c] = kSetC[k - 1];
            break;
        default: break;
        }
    }
    // A failure on the left returns before the right channel is touched.
    if (const DWORD r = SetWaveVolumeHalf(false, static_cast<WORD>(gain[0]), mute[0]); r != 0) return r;
    return SetWaveVolumeHalf(true, static_cast<WORD>(gain[1]), mute[1]);
}

DWORD CHDCodec::GetWaveVolume(DWORD* volume) {
    // Once a volume was set it is returned unchanged, without the rounding that a trip through the
    // gains would bring.
    if (outputVolumeSet) {
        *volume = cachedOutputVolume;
        return 0;
    }
    const bool other = codecInfo.vendorId == kOtherVendor;
    const int group = VolumeGroup();
    const DWORD unit = other ? 1023 : group == kGroupB || group == kGroupC ? 1638 : group == kGroupD ? 1008 : 2621;
    DWORD channel[2] = {};
    for (unsigned c = 0; c < 2; ++c) {
        const DWORD side = c == 0 ? kLeftSide : kRightSide;
        WORD g = 0;
        DWORD mute = 0;
        if (other) {
            CHDWidget* mixer = pathSlots[kAnalogMixer];
            CHDWidget* front = pathSlots[kFrontPin];
            WORD unused = 0;
            if (!mixer || !front) return 1;
            if (const DWORD r = mixer->GetCachedAmp(kOutput, side, 0, &g, &mute); r != 0) return r;
            // Overwrites the mute read from the mixer on purpose of order: the gain comes from the
            // mixer, the mute from the pin, just as SetWaveVolume splits them.
            if (const DWORD r = front->GetCachedAmp(kOutput, side, 0, &unused, &mute); r != 0) return r;
        } else {
            CHDWidget* v = VolumeWidget();
            if (!v) return 1;
            if (const DWORD r = v->GetCachedAmp(kOutput, side, 0, &g, &mute); r != 0) return r;
            switch (group) {
            case kGroupA:
                // Gain 0 has to be kept out: (0 - 1) / 6 is 0 in int arithmetic and would turn it
                // into 5.
                if (g > 0 && (g - 1) / 6 <= 4) g = kGetA[(g - 1) / 6];
                break;
            case kGroupB:
                if (g > 0 && (g - 1) / 8 <= 4) g = kGetB[(g - 1) / 8];
                break;
            case kGroupC:
                if (g > 24) {
                    g = static_cast<WORD>(g - 25);
                    if (g / 5 <= 4) g = kSetC[g / 5];
                }
                break;
            default: break;
            }
        }
        // A muted channel reads as 0 whatever its gain. The top of group A, 1310 + 25 x 2621 =
        // 66835, is past 16 bits and is capped on the next line.
        const DWORD value = mute ? 0 : unit / 2 + g * unit;
        channel[c] = value > 0xFFFF ? 0xFFFF : value;
    }
    *volume = channel[1] << 16 | channel[0];
    return 0;
}
