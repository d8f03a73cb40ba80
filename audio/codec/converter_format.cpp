// Binding converters to a controller stream and giving them its format.
#include <numeric>
#include <string>

#include "audio/codec/hd_codec.h"
#include "audio/codec/hd_widget.h"
#include "audio/codec/path_slots.h"
#include "audio/device_reg_key.h"

namespace {

using namespace path_slot;

// Binds converters to a controller stream and sets the format they run at, and also switches
// S/PDIF. The CHDWidget methods each replace one field in the cached register value, write the
// whole register and read it back, so successive calls build up the full setting. ProgramConverter
// runs them in sequence for one converter. Above it, SetConverterFormat picks a single converter
// by device index, while SetMultichannelFormat spreads one stream over up to four DAC pairs.
constexpr DWORD kSetStreamChannel = 0x70600;
constexpr DWORD kSetFormat = 0x20000;
// Bit i of the PCM size and rate parameter stands for rate i.
constexpr DWORD kRateTable[CHDWidget::kRates] = {8000,  11025, 16000,  22050,  32000,  44100,
                                             48000, 88200, 96000, 176400, 192000, 384000};
constexpr DWORD kBase44 = 1u << 14;

}  // namespace

// The register holds the stream tag in bits 7:4 and the lowest channel in bits 3:0, which is kept:
// tag 5 on a converter at channel 2 writes 0x52.
DWORD CHDWidget::SetConverterStream(DWORD stream) {
    if (stream > 15 || !verbStates[kStreamChannelRow].present) return 1;
    const DWORD value = stream << 4 | (verbStates[kStreamChannelRow].value & 0xF);
    return WriteAndReadBack(kStreamChannelRow, kSetStreamChannel, value);
}

// Here channels counts up to the end of the converter's own pair, so 6 selects channels 4 and 5
// and writes 4. Mono starts at channel 0.
DWORD CHDWidget::SetConverterChannel(DWORD channels) {
    if (channels >= 15 || !verbStates[kStreamChannelRow].present) return 1;
    const DWORD lowest = channels == 1 ? 0 : channels - 2;
    const DWORD value = (verbStates[kStreamChannelRow].value & 0xF0) | (lowest & 0xF);
    return WriteAndReadBack(kStreamChannelRow, kSetStreamChannel, value);
}

// Returns 0 when the rate is supported and 1 when it is not. Each call rebuilds both rate tables
// from the cached parameter; a value of 0x60 has bits 5 and 6 set and lists 44100 and 48000.
DWORD CHDWidget::IsRateSupported(DWORD rate) {
    if (!parameters[kPcmRatesRow].present) return 1;
    supportedRateCount = 0;
    for (unsigned i = 0; i < kRates; ++i) {
        rateTable[i] = {kRateTable[i], parameters[kPcmRatesRow].value >> i & 1};
        if (rateTable[i].supported) supportedRates[supportedRateCount++] = kRateTable[i];
    }
    for (DWORD i = 0; i < supportedRateCount; ++i)
        if (supportedRates[i] == rate) return 0;
    return 1;
}

// The cache takes what the codec reports rather than what was sent, so the next field is merged
// into the real register value. A difference between the two returns 1.
DWORD CHDWidget::WriteFormat(DWORD format) {
    SendVerb(kSetFormat, format & 0xFFFF);
    verbStates[kConverterFormatRow].value = SendVerb(verbStates[kConverterFormatRow].verb, 0);
    return verbStates[kConverterFormatRow].value == (format & 0xFFFF) ? 0 : 1;
}

// The rate as a base (44.1 or 48 kHz) times a multiplier over a divisor.
DWORD CHDWidget::SetFormatRate(DWORD rate) {
    // Only widget types 0 and 1, the output and input converters, have a format. The rate check
    // also limits the rate to the table, whose entries all divide evenly by 11025 or 8000.
    if (Type() > 1 || !verbStates[kConverterFormatRow].present || IsRateSupported(rate) != 0) return 1;
    const bool base44 = rate % 11025 == 0;
    const DWORD unit = base44 ? 11025 : 8000;
    const DWORD a = rate / unit;
    // The units are 44100 / 4 and 48000 / 6, so a / b is the rate relative to its base. For 32000,
    // 4 / 6 reduces to multiplier 2 and divisor 3.
    const DWORD b = base44 ? 4 : 6;
    const DWORD g = std::gcd(a, b);
    const DWORD multiplier = a / g, divisor = b / g;
    // Multiplier and divisor are stored less one, in bits 13:11 and 10:8; sample size and channel
    // count stay as they were. 32000 gives 0x0A00 and 22050 gives 0x4100.
    const DWORD format = (verbStates[kConverterFormatRow].value & ~(kBase44 | 0x3F00u)) | (base44 ? kBase44 : 0) |
                         ((multiplier - 1) & 7) << 11 | ((divisor - 1) & 7) << 8;
    return WriteFormat(format);
}

// Sample sizes become codes in bits 6:4, so 24 bits writes 0x30. Any other size returns 1 before
// anything is written.
DWORD CHDWidget::SetFormatBits(DWORD bits) {
    DWORD field = 0;
    switch (bits) {
    case 8: field = 0; break;
    case 16: field = 1; break;
    case 20: field = 2; break;
    case 24: field = 3; break;
    case 32: field = 4; break;
    default: return 1;
    }
    if (!verbStates[kConverterFormatRow].present) return 1;
    return WriteFormat((verbStates[kConverterFormatRow].value & ~0x70u) | field << 4);
}

// Stored less one, so 1 to 16 channels fit the four bits.
DWORD CHDWidget::SetFormatChannels(DWORD channels) {
    if (channels < 1 || channels > 16 || !verbStates[kConverterFormatRow].present) return 1;
    return WriteFormat((verbStates[kConverterFormatRow].value & ~0xFu) | (channels - 1));
}

// channelCount places the converter within the stream, while the format carries the stream's full
// width: the third pair of an 8-channel stream gets 6 here but is still set to 8 channels. The
// first failure stops the sequence and leaves the earlier settings in place.
DWORD CHDCodec::ProgramConverter(CHDWidget* converter, DWORD streamTag, const WAVEFORMATEX* format,
                                 DWORD channelCount) {
    if (const DWORD r = converter->SetConverterStream(streamTag); r != 0) return r;
    if (const DWORD r = converter->SetConverterChannel(channelCount); r != 0) return r;
    if (const DWORD r = converter->SetFormatRate(format->nSamplesPerSec); r != 0) return r;
    if (const DWORD r = converter->SetFormatBits(format->wBitsPerSample); r != 0) return r;
    return converter->SetFormatChannels(format->nChannels);
}

// Device indexes run through the analog devices first and then S/PDIF: with two analog outputs, 2
// is the first S/PDIF output. A busy converter returns 0 with converter null, so the caller must
// check both.
DWORD CHDCodec::SetConverterFormat(bool isOutput, DWORD streamTag, const WAVEFORMATEX* format, DWORD deviceIndex,
                                   CHDWidget** converter) {
    CHDWidget* chosen = nullptr;
    const DWORD analog = isOutput ? analogOutputCount : analogInputCount;
    const unsigned first = isOutput ? kDac0 : kAdc0;
    const unsigned digital = isOutput ? kSpdifOut : kSpdifIn;
    const unsigned digitalSlots = isOutput ? 2 : 1;
    if (deviceIndex < analog)
        chosen = pathSlots[first + deviceIndex];
    else if (deviceIndex - analog < digitalSlots)
        chosen = pathSlots[digital + (deviceIndex - analog)];
    *converter = chosen;
    if (!chosen) return 1;
    DWORD tag = 0;
    if (chosen->GetStreamTag(&tag) == 0 && tag != 0) {
        *converter = nullptr;  // already carries another stream
        return 0;
    }
    return ProgramConverter(chosen, streamTag, format, format->nChannels);
}

// Pair p carries channels 2p and 2p + 1. Without stereo extension a format
// narrower than the output leaves the higher pairs either idle or, with
// speaker fill, playing the front pair again.
DWORD CHDCodec::SetMultichannelFormat(DWORD streamTag, WAVEFORMATEX* format, CHDWidget* converters[4],
                                      DWORD stereoExtend, DWORD speakerFill) {
    // Widens the caller's own format to eight channels: 16-bit stereo goes from block align 4 to 4
    // * 8 / 2 = 16. The test for zero channels protects the division.
    if (format->nChannels <= 2 && stereoExtend && format->nChannels > 0) {
        format->nBlockAlign = static_cast<WORD>(format->nBlockAlign * 8 / format->nChannels);
        format->nChannels = 8;
    }
    // Four channels mean front and rear, so the second pair goes to the rear DAC instead of
    // centre/LFE. The rear DAC is then a candidate twice, and the first binding wins.
    CHDWidget* const candidates[4] = {pathSlots[kDac0], pathSlots[format->nChannels == 4 ? kRearDac : kCenterLfeDac],
                                      pathSlots[kRearDac], pathSlots[kSideDac]};
    for (unsigned i = 0; i < 4; ++i) converters[i] = nullptr;
    CHDWidget* programmed[4] = {};
    unsigned programmedCount = 0, listed = 0;
    auto alreadyProgrammed = [&](CHDWidget* w) {
        for (unsigned i = 0; i < programmedCount; ++i)
            if (programmed[i] == w) return true;
        return false;
    };
    for (DWORD pair = 0; pair < 4; ++pair) {
        // The limit can change at run time: SetFrontHPSelect takes two channels off while the
        // headphone uses the side pair's DAC.
        if (pair == 3 && maxOutputChannels < 8) continue;
        if (pair == 2 && maxOutputChannels < 6) continue;
        CHDWidget* candidate = candidates[pair];
        // The front headphone's DAC runs its own stream while it is selected.
        if (candidate && candidate == pathSlots[kDac1] && frontHpSelectState == 1) continue;
        // Pair 2 needs at least 6 channels. Mono carries no pair, so it is bound only through
        // speaker fill or stereo extension.
        const bool carried = format->nChannels >= 2 * pair + 2;
        // 0 leaves the DAC unprogrammed; 2 points it at channels 0 and 1, the front pair.
        DWORD channelCount = 0;
        if (candidate && carried)
            channelCount = 2 * pair + 2;
        else if (candidate && speakerFill)
            channelCount = 2;
        // A DAC already bound to a pair in this call keeps that pair.
        if (channelCount && !alreadyProgrammed(candidate)) {
            if (const DWORD r = ProgramConverter(candidate, streamTag, format, channelCount); r != 0) return r;
            programmed[programmedCount++] = candidate;
        }
        // Skipped pairs leave no gap in the list. An idle candidate is listed too, and an entry
        // may be null or repeat a DAC.
        converters[listed++] = candidate;
    }
    // A format that binds no converter at all would open a stream nobody plays.
    return programmedCount ? 0 : 1;
}

// Bit 0 of the digital control word is the enable bit; enabled reads 0 on failure.
DWORD CHDCodec::SpdifState(unsigned slot, DWORD* enabled) {
    *enabled = 0;
    WORD control = 0;
    if (!pathSlots[slot] || pathSlots[slot]->GetDigitalControl(&control) != 0) return 1;
    *enabled = control & 1;
    return 0;
}

DWORD CHDCodec::GetSpdifOutState(DWORD* enabled, DWORD index) {
    if (index >= 2) return (*enabled = 0, 1);
    return SpdifState(kSpdifOut + index, enabled);
}

DWORD CHDCodec::GetSpdifInState(DWORD* enabled, DWORD index) {
    if (index >= 1) return (*enabled = 0, 1);
    return SpdifState(kSpdifIn + index, enabled);
}

// Changes just the enable bit and keeps the other control bits. The registry value is written even
// when the control word can't be read, though the result is then 1.
DWORD CHDCodec::EnableSpdif(unsigned slot, DWORD on, const char16_t* valueBase, DWORD index) {
    CHDWidget* converter = pathSlots[slot];
    if (!converter) return 1;
    DWORD result = 1;
    WORD control = 0;
    if (converter->GetDigitalControl(&control) == 0) {
        converter->SetDigitalControl(static_cast<WORD>((control & ~1u) | (on & 1)));
        result = 0;
    }
    // The index becomes a single digit, as in EnableSpdifOut1, which holds because callers keep it
    // below 2.
    const std::u16string name = std::u16string(valueBase) + static_cast<char16_t>(u'0' + index);
    if (regKey) regKey->SetDword(name.c_str(), on);
    return result;
}

DWORD CHDCodec::EnableSpdifOut(DWORD on, DWORD index) {
    if (index >= 2) return 1;
    return EnableSpdif(kSpdifOut + index, on, u"EnableSpdifOut", index);
}

DWORD CHDCodec::EnableSpdifIn(DWORD on, DWORD index) {
    if (index >= 1) return 1;
    return EnableSpdif(kSpdifIn + index, on, u"EnableSpdifIn", index);
}

// Only remembers the choice in the member and the registry; no verb is sent.
DWORD CHDCodec::SaveCopyToSpdifOut(DWORD value, DWORD index) {
    if (index >= 2) return 1;
    copyToSpdifOut[index] = value;
    const std::u16string name = u"CopyToSpdifOut" + std::u16string(1, static_cast<char16_t>(u'0' + index));
    if (regKey) regKey->SetDword(name.c_str(), value);
    return 0;
}
