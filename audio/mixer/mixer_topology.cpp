// The mixer's lines and controls, built once from the codec's paths: up to
// five destinations (playback, recording, the extra channel pairs, the front
// headphone's own output and the front microphone's own input), each with
// its source lines, and each line with the volume, mute or multiplexer
// controls that drive the codec's amplifiers and record selector.
#include <limits>
#include <new>

#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"
#include "audio/device_reg_key.h"
#include "audio/driver_context.h"
#include "audio/mixer/mixer_templates.h"

namespace {

using namespace path_slot;

// The analog mixer's source amplifiers run from the lowest step to 7 below
// the highest the capabilities name.
constexpr WORD kSourceStepReduction = 8;
// An amplifier with fewer steps cannot serve as a volume.
constexpr WORD kMinimumVolumeSteps = 2;

// A copy of what GetWidgetAmpInfo reports, held by value so that a builder step can adjust the
// step count or use it for several controls.
struct AmpInfo {
    BYTE nodeId = 0;
    DWORD side = 0;
    // Counts positions, not increments: a volume needs at least 2.
    WORD steps = 0;
};

// A source pin of the first analog input, with its line and controls.
struct SourcePin {
    unsigned slot;
    BYTE kind;
    MixerLineRow line;
    MixerControlRow volume;
    MixerControlRow mute;
};
// Row order is also source order: the pins that exist take consecutive source indexes from top to
// bottom.
constexpr SourcePin kSourcePins[] = {
    {kCdPin, mixer_line::kCd, kCdLine, kCdVolume, kCdMute},
    {kMicPin, mixer_line::kMicrophone, kMicrophoneLine, kMicInVolume, kMicInMute},
    {kLineInPin, mixer_line::kLineIn, kLineInLine, kLineInVolume, kLineInMute},
    {kFrontMicPin, mixer_line::kFrontMic, kFrontMicLine, kFrontMicVolume, kFrontMicMute},
};

// A channel pair beyond the front one, in the order its lines are made.
struct ExtraPair {
    unsigned dac;
    // This widget may be absent, in which case the pin's amplifier takes its place.
    unsigned mixer;
    unsigned pin;
    BYTE kind;
    MixerLineRow line;
    MixerControlRow mute;
    MixerControlRow volume;
};
constexpr ExtraPair kExtraPairs[] = {
    {kCenterLfeDac, kCenterLfeMixer, kCenterLfePin, mixer_line::kCenterLfe, kCenterLfeLine, kCenterLfeMute,
     kCenterLfeVolume},
    {kRearDac, kRearMixer, kRearPin, mixer_line::kRear, kRearLine, kRearMute, kRearVolume},
    {kSideDac, kSideMixer, kSidePin, mixer_line::kSide, kSideLine, kSideMute, kSideVolume},
};

// Returns null when the byte size would overflow or memory runs out, so the caller has one failure
// to test. The trailing parentheses zero the records.
template <class Record>
Record* AllocRecords(DWORD count) {
    if (count > std::numeric_limits<DWORD>::max() / sizeof(Record)) return nullptr;
    return new (std::nothrow) Record[count]();
}

// Appends records to the context's arrays, one destination at a time. The sources of a destination
// go in before its own line, because they take their destination index from the current count,
// which AddDestination then raises. A failed step ends the build and leaves the records added so
// far in place.
class TopologyBuilder {
public:
    explicit TopologyBuilder(CDriverContext& context) : context_(context), codec_(*context.codec) {}

    // Each term reads as "not needed, or added". The order fixes the destination indexes: a stereo
    // codec with two outputs and two inputs gets playback 0, recording 1, second play 2 and second
    // capture 3. The multichannel destination is left out when master volume sync is on, since
    // AddPlayback has then taken the channel pairs as its own sources.
    bool Build() {
        return (codec_.AnalogOutputCount() < 1 || AddPlayback()) && (codec_.AnalogInputCount() < 1 || AddRecording()) &&
               (codec_.MaxOutputChannels() < 3 || context_.masterVolSync != 0 || AddMultichannel()) &&
               (codec_.AnalogOutputCount() <= 1 || AddSecondPlay()) &&
               (codec_.AnalogInputCount() <= 1 || AddSecondCapture());
    }

private:
    // Null means the codec has no such path, which the callers use to leave out a line.
    CHDWidget* Widget(unsigned slot) const { return codec_.PathSlot(slot); }
    // False for a missing widget as well as for one without an amplifier; info is then left
    // unchanged.
    bool Amp(CHDWidget* widget, AmpInfo* info) {
        return context_.GetWidgetAmpInfo(widget, &info->nodeId, &info->side, &info->steps) == 0;
    }
    // The index of the destination still being built, shared by its sources and its own line.
    BYTE NextDestination() const { return static_cast<BYTE>(context_.mixerDestinationCount); }

    bool AddLine(MixerLineRow row, WORD lineId, BYTE source, BYTE connections, BYTE connectionIndex, BYTE controls) {
        // The largest topology has 20 lines; a codec that would give more
        // fails the build rather than run past the array.
        if (context_.mixerLineCount >= context_.mixerLineCapacity) return false;
        // The record takes the template's name pointers, not copies of the text, so the template
        // table has to outlive the mixer.
        const MixerLineTemplateRow& t = MixerLineTemplate[row];
        context_.mixerLines[context_.mixerLineCount++] = MixerLineRecord{
            lineId, NextDestination(), source, connections, connectionIndex, static_cast<BYTE>(t.channels), controls,
            t.componentType, t.targetType, t.shortName, t.name, t.lineFlags};
        return true;
    }
    // The source index advances with each call, which keeps the indexes of a destination free of
    // gaps when some paths are absent. After the last source it equals the source count.
    bool AddSource(MixerLineRow row, BYTE kind, BYTE destinationKind, BYTE* source, BYTE connectionIndex,
                   BYTE controls) {
        return AddLine(row, mixer_line::Id(kind, destinationKind), (*source)++, 0, connectionIndex, controls);
    }
    // Call this once, after the destination's last source: a source added later would get the next
    // destination's index. The source count is stored as the line's connections, which the
    // multiplexer requests compare with the caller's item count.
    bool AddDestination(MixerLineRow row, BYTE destinationKind, BYTE sources, BYTE controls) {
        if (!AddLine(row, mixer_line::Id(mixer_line::kDestination, destinationKind), kDestinationSourceIndex, sources,
                     0, controls))
            return false;
        ++context_.mixerDestinationCount;
        return true;
    }
    // The position in the array becomes the control id, so the order of calls decides the ids. The
    // number of calls for a line must equal the controls count given to AddLine, because
    // MixerGetLineControls relies on that count.
    bool AddControl(WORD lineId, MixerControlRow row, const AmpInfo& amp, BYTE ampIndex) {
        if (context_.mixerControlCount >= context_.mixerControlCapacity) return false;
        const MixerControlTemplateRow& t = MixerControlTemplate[row];
        context_.mixerControls[context_.mixerControlCount++] =
            MixerControlRecord{lineId, t.controlType, t.name, amp.nodeId, ampIndex, amp.side, amp.steps};
        return true;
    }
    // The amplifier of `widget`, or of `fallback` when the widget's has too
    // few steps to serve as a volume.
    bool VolumeAmp(CHDWidget* widget, CHDWidget* fallback, AmpInfo* amp) {
        // The fallback covers too few steps, not a missing amplifier: a widget without one fails
        // here. A reported step number of 0 gives 1 position and moves the volume to the fallback;
        // 1 gives 2 and keeps it on the widget.
        if (!Amp(widget, amp)) return false;
        return amp->steps >= kMinimumVolumeSteps || Amp(fallback, amp);
    }

    // Front, centre/LFE, rear and side as sources of one destination: of
    // "Master Volume" when master volume sync is on, else of their own.
    bool AddChannelLines(BYTE destinationKind, BYTE* source) {
        if (Widget(kDac0)) {
            AmpInfo mixer;
            const WORD id = mixer_line::Id(mixer_line::kFrontSpeaker, destinationKind);
            // Volume and mute of the front line share this amplifier index on the analog mixer.
            const BYTE input = static_cast<BYTE>(codec_.GetFrontMixerInput());
            if (!Amp(Widget(kAnalogMixer), &mixer) || !AddSource(kFrontSpeakerLine, mixer_line::kFrontSpeaker,
                                                                 destinationKind, source, 0, 2) ||
                !AddControl(id, kFrontVolume, mixer, input) || !AddControl(id, kFrontMute, mixer, input))
                return false;
        }
        for (const ExtraPair& pair : kExtraPairs) {
            CHDWidget* dac = Widget(pair.dac);
            // An absent pair uses up no source index, so the next pair follows directly.
            if (!dac) continue;
            CHDWidget* owner = Widget(pair.mixer) ? Widget(pair.mixer) : Widget(pair.pin);
            AmpInfo mute, volume;
            const WORD id = mixer_line::Id(pair.kind, destinationKind);
            // The mute stays on the owner even when the volume falls back to the DAC, so the two
            // controls of a line can name different nodes.
            if (!Amp(owner, &mute) || !VolumeAmp(owner, dac, &volume) ||
                !AddSource(pair.line, pair.kind, destinationKind, source, 0, 2) ||
                !AddControl(id, pair.mute, mute, 0) || !AddControl(id, pair.volume, volume, 0))
                return false;
        }
        return true;
    }

    // Sources come in the order channel lines, input pins, front speaker; the destination line
    // closes the list with the total.
    bool AddPlayback() {
        constexpr BYTE kind = mixer_line::kPlayback;
        BYTE source = 0;
        const bool manyChannels = codec_.MaxOutputChannels() >= 3;
        if (context_.masterVolSync != 0 && manyChannels && !AddChannelLines(kind, &source)) return false;

        CHDWidget* mixer = Widget(kAnalogMixer);
        AmpInfo sourceAmp;
        // A failure is kept rather than returned at once, since it matters here only if one of the
        // source pins exists.
        const bool mixerAmp = Amp(mixer, &sourceAmp);
        // Wraps below 8 steps, as the count is kept in 16 bits.
        sourceAmp.steps = static_cast<WORD>(sourceAmp.steps - kSourceStepReduction);
        for (const SourcePin& pin : kSourcePins) {
            if (!Widget(pin.slot)) continue;
            // The pin's position in the mixer's connection list is also the index of the mixer
            // input whose amplifier both controls drive.
            BYTE connection = 0;
            const WORD id = mixer_line::Id(pin.kind, kind);
            if (!mixerAmp || context_.FindConnectionIndex(mixer, Widget(pin.slot), &connection) != 0 ||
                !AddSource(pin.line, pin.kind, kind, &source, connection, 2) ||
                !AddControl(id, pin.volume, sourceAmp, connection) || !AddControl(id, pin.mute, sourceAmp, connection))
                return false;
        }

        const DWORD model = codec_.CodecModelIndex();
        // With three or more channels the front line comes from AddChannelLines instead, here or
        // under the multichannel destination, so it is not added twice.
        if (!manyChannels && model != 8 && model != 10) {
            AmpInfo front;
            const WORD id = mixer_line::Id(mixer_line::kFrontSpeaker, kind);
            const BYTE input = static_cast<BYTE>(codec_.GetFrontMixerInput());
            // The amplifier is read afresh, so the front volume keeps the full step count and not
            // the reduced one of the input pins.
            if (!Amp(mixer, &front) || !AddSource(kFrontSpeakerLine, mixer_line::kFrontSpeaker, kind, &source, 0, 2) ||
                !AddControl(id, kFrontVolume, front, input) || !AddControl(id, kFrontMute, front, input))
                return false;
        }

        AmpInfo mute, volume;
        const WORD id = mixer_line::Id(mixer_line::kDestination, kind);
        // The master controls sit on the front pin, with the first DAC as the fallback for the
        // volume.
        return Amp(Widget(kFrontPin), &mute) && VolumeAmp(Widget(kFrontPin), Widget(kDac0), &volume) &&
               AddDestination(kMasterVolumeLine, kind, source, 2) && AddControl(id, kMasterMute, mute, 0) &&
               AddControl(id, kMasterVolume, volume, 0);
    }

    // The source volumes all drive the first ADC's amplifier, told apart by their position in the
    // record selector's connection list. That position is stored in the line as well, so that the
    // multiplexer can translate between a source index and the selector's own setting.
    bool AddRecording() {
        constexpr BYTE kind = mixer_line::kRecording;
        BYTE source = 0;
        CHDWidget* selector = Widget(kRecordSelector);
        AmpInfo adc;
        if (!Amp(Widget(kAdc0), &adc)) return false;
        if (Widget(kDac0)) {
            BYTE connection = 0;
            const WORD id = mixer_line::Id(mixer_line::kStereoMixer, kind);
            if (context_.FindConnectionIndex(selector, Widget(kAnalogMixer), &connection) != 0 ||
                !AddSource(kStereoMixerLine, mixer_line::kStereoMixer, kind, &source, connection, 1) ||
                !AddControl(id, kStereoMixerVolume, adc, connection))
                return false;
        }
        for (const SourcePin& pin : kSourcePins) {
            if (!Widget(pin.slot)) continue;
            BYTE connection = 0;
            const WORD id = mixer_line::Id(pin.kind, kind);
            if (context_.FindConnectionIndex(selector, Widget(pin.slot), &connection) != 0 ||
                !AddSource(pin.line, pin.kind, kind, &source, connection, 1) ||
                !AddControl(id, pin.volume, adc, connection))
                return false;
        }
        const WORD id = mixer_line::Id(mixer_line::kDestination, kind);
        if (!AddDestination(kRecordingControlLine, kind, source, 2) || !AddControl(id, kRecordMute, adc, 0))
            return false;
        // FillMixerControl describes the multiplexer from this count, so it must match the sources
        // just added.
        context_.recordSourceCount = source;
        // With a source present, a missing selector has already failed in FindConnectionIndex;
        // this catches the case without sources.
        if (!selector) return false;
        // The step field carries the item count here. Stereo mixer, microphone and line-in give
        // source indexes 0, 1 and 2 and a count of 3.
        const AmpInfo select{static_cast<BYTE>(selector->GetNid()), 0, source};
        return AddControl(id, kRecordSelect, select, 0);
    }

    bool AddMultichannel() {
        constexpr BYTE kind = mixer_line::kMultichannel;
        BYTE source = 0;
        // This destination has no controls of its own and merely groups the channel lines, which
        // must be added first.
        return AddChannelLines(kind, &source) && AddDestination(kMultipleChannelLine, kind, source, 0);
    }

    bool AddSecondPlay() {
        constexpr BYTE kind = mixer_line::kSecondPlay;
        BYTE source = 0;
        // Without a second DAC the destination is still made, with no sources.
        if (CHDWidget* dac = Widget(kDac1)) {
            AmpInfo mute, volume;
            const WORD id = mixer_line::Id(mixer_line::kFrontHp, kind);
            if (!Amp(Widget(kHeadphonePin), &mute) || !VolumeAmp(Widget(kHeadphonePin), dac, &volume) ||
                !AddSource(kFrontHpLine, mixer_line::kFrontHp, kind, &source, 0, 2) ||
                !AddControl(id, kFrontHpMute, mute, 0) || !AddControl(id, kFrontHpVolume, volume, 0))
                return false;
        }
        return AddDestination(kSecondPlayLine, kind, source, 0);
    }

    bool AddSecondCapture() {
        constexpr BYTE kind = mixer_line::kSecondCapture;
        BYTE source = 0;
        // Without a second ADC this destination too stays, with no sources.
        if (CHDWidget* adc = Widget(kAdc1)) {
            AmpInfo amp;
            const WORD id = mixer_line::Id(mixer_line::kFrontMic, kind);
            if (!Amp(adc, &amp) || !AddSource(kFrontMicLine, mixer_line::kFrontMic, kind, &source, 0, 2) ||
                !AddControl(id, kSecondCaptFrontMicVolume, amp, 0) || !AddControl(id, kSecondCaptFrontMicMute, amp, 0))
                return false;
        }
        return AddDestination(kSecondCaptLine, kind, source, 0);
    }

    CDriverContext& context_;
    CHDCodec& codec_;
};

}  // namespace

// Returns 1 for success and 0 for failure, the reverse of the lookup helpers below, where 0 is
// success. The array capacities must be set before the call.
DWORD CDriverContext::BuildMixerTopology() {
    // The other vendor's codecs get an empty mixer, which the messages refuse.
    if (!codec->IsTamberCodec()) return 1;
    mixerLines = AllocRecords<MixerLineRecord>(mixerLineCapacity);
    mixerControls = AllocRecords<MixerControlRecord>(mixerControlCapacity);
    if (!mixerLines || !mixerControls) return 0;
    // Lines and controls are appended at these counts, and the lookups stop at them, so they have
    // to be 0 before the build starts.
    mixerDestinationCount = 0;
    mixerLineCount = 0;
    mixerControlCount = 0;
    // This must be read before the build, which uses it to choose where the channel pairs go.
    regKey->QueryDword(u"EnableMasterVolSync", &masterVolSync);
    return TopologyBuilder(*this).Build() ? 1 : 0;
}

// Returns 0 on success, and writes the three results only after the last check has passed. The
// step count is one more than the widget reports: 31 becomes 32 positions, and 0, a fixed gain,
// becomes 1.
DWORD CDriverContext::GetWidgetAmpInfo(CHDWidget* widget, BYTE* nodeId, DWORD* side, WORD* steps) {
    if (!widget) return 1;
    // The output amplifier where there are both.
    const bool output = widget->HasOutputAmp();
    if (!output && !widget->HasInputAmp()) return 1;
    WORD numSteps = 0;
    if (widget->GetAmpSteps(output, &numSteps) != 0) return 1;
    *nodeId = static_cast<BYTE>(widget->GetNid());
    *side = output ? 1 : 0;
    *steps = static_cast<WORD>(numSteps + 1);
    return 0;
}

// Finds the position of member among owner's inputs and returns 0, or returns 1 when a widget is
// null, a read fails or there is no match; index is written only on a match.
DWORD CDriverContext::FindConnectionIndex(CHDWidget* owner, CHDWidget* member, BYTE* index) {
    if (!owner || !member) return 1;
    DWORD length = 0;
    if (owner->GetConnectionListLength(&length) != 0) return 1;
    // A raw length of 0x84 thus means 4 entries; unmasked, the loop would run to 132.
    length &= 0x7F;  // bit 7 marks the long form
    for (DWORD i = 0; i < length; ++i) {
        DWORD entry = 0;
        if (owner->GetConnectionListEntry(i, &entry) != 0) return 1;
        if (entry == member->GetNid()) {
            *index = static_cast<BYTE>(i);
            return 0;
        }
    }
    return 1;
}

// The result points into the mixer's own array, not to a copy. An id no line has gives null, which
// the callers turn into an error.
MixerLineRecord* CDriverContext::FindMixerLine(WORD lineId) {
    for (DWORD i = 0; i < mixerLineCount; ++i)
        if (mixerLines[i].lineId == lineId) return &mixerLines[i];
    return nullptr;
}

// Destination and source index together identify one line; source 255 selects the destination's
// own.
MixerLineRecord* CDriverContext::FindMixerSourceLine(BYTE destination, BYTE source) {
    for (DWORD i = 0; i < mixerLineCount; ++i)
        if (mixerLines[i].destination == destination && mixerLines[i].source == source) return &mixerLines[i];
    return nullptr;
}
