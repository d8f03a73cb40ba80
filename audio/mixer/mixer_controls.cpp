// Mixer handles and control values. Values are never kept here: a read asks
// the codec's amplifier caches and a write goes to the codec (which saves it
// in the device key), and every handle opened with a callback hears of each
// write on the thread that made it.
//
// The caller's details array is checked against what its record says it
// holds (cChannels times cMultipleItems items of at least the item's size)
// before any item is read or written.
#include <cstring>
#include <new>
#include <string_view>

#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"
#include "audio/driver_context.h"
#include "platform/text.h"

namespace {

using namespace path_slot;

// Bits of the open flags that ask for the callback.
constexpr DWORD kCallbackFlags = 0x30000;
constexpr WORD kRecordingDestinationLine = mixer_line::Id(mixer_line::kDestination, mixer_line::kRecording);
constexpr WCHAR kFrontHpVolumeName[] = u"Front HP Volume";

// Mirror writes of a mute: on some codecs a second node carries the same
// path and is muted with it.
struct MuteMirror {
    BYTE controlNode;
    BYTE mirrorNode;
};
constexpr MuteMirror kPinPairMirrorsAU30[] = {{0x24, 0x28}, {0x25, 0x33}};
constexpr MuteMirror kPinPairMirrors438[] = {{0x24, 0x26}, {0x25, 0x31}};
constexpr MuteMirror kPinPairMirrors446[] = {{0x24, 0x28}, {0x25, 0x33}};
// On AU11 the front path also runs through inputs 1-4 of the mixer 0x16.
constexpr BYTE kAU11FrontMuteNode = 0x1C;
constexpr BYTE kAU11FrontVolumeNode = 0x10;
constexpr BYTE kAU11FrontPathMixer = 0x16;
constexpr DWORD kAU11FrontPathInputs[] = {1, 2, 3, 4};

// Items of `itemBytes` bytes the caller's array holds: cChannels (at least
// one) times cMultipleItems (at least one), each cbDetails bytes long; 0 when
// the items are smaller than what would be written or there is no array.
uint64_t ItemCapacity(const MIXERCONTROLDETAILS& details, DWORD itemBytes) {
    if (!details.paDetails || details.cbDetails < itemBytes) return 0;
    const uint64_t channels = details.cChannels ? details.cChannels : 1;
    const uint64_t items = details.cMultipleItems ? details.cMultipleItems : 1;
    return channels * items;
}

DWORD& ValueAt(const MIXERCONTROLDETAILS& details, DWORD index) { return static_cast<DWORD*>(details.paDetails)[index]; }

}  // namespace

DWORD CDriverContext::MixerOpen(DWORD_PTR* instance, LPMIXEROPENDESC desc, DWORD flags) {
    if (!instance || !desc) return MMSYSERR_INVALPARAM;
    auto* handle = new (std::nothrow) MixerHandle{};
    if (!handle) return MMSYSERR_NOMEM;
    handle->hmx = desc->hmx;
    handle->callback = flags & kCallbackFlags ? reinterpret_cast<DRVCALLBACK>(desc->dwCallback) : nullptr;
    handle->next = mixerHandles;
    mixerHandles = handle;
    *instance = reinterpret_cast<DWORD_PTR>(handle);
    return MMSYSERR_NOERROR;
}

DWORD CDriverContext::MixerClose(DWORD_PTR handle) {
    // The value is compared with the records, never followed.
    for (MixerHandle** link = &mixerHandles; *link; link = &(*link)->next) {
        if (reinterpret_cast<DWORD_PTR>(*link) != handle) continue;
        MixerHandle* closed = *link;
        *link = closed->next;
        delete closed;
        break;
    }
    return MMSYSERR_NOERROR;
}

void CDriverContext::NotifyMixerHandles(UINT message, DWORD param) {
    for (MixerHandle* handle = mixerHandles; handle;) {
        // A callback may close its own handle.
        MixerHandle* next = handle->next;
        if (handle->callback) handle->callback(handle->hmx, message, 0, param, 0);
        handle = next;
    }
}

DWORD CDriverContext::MixerGetControlDetails(LPMIXERCONTROLDETAILS details, DWORD flags) {
    if (!details) return MMSYSERR_INVALPARAM;
    if (details->dwControlID >= mixerControlCount) return MIXERR_INVALCONTROL;
    const MixerControlRecord& control = mixerControls[details->dwControlID];
    const MixerLineRecord* line = FindMixerLine(control.lineId);
    if (!line) return MMSYSERR_ERROR;
    const bool output = control.ampSide != 0;

    switch (flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) {
    case MIXER_GETCONTROLDETAILSF_VALUE:
        switch (control.controlType) {
        case MIXERCONTROL_CONTROLTYPE_MUTE: {
            if (ItemCapacity(*details, sizeof(DWORD)) < 1) return MMSYSERR_INVALPARAM;
            DWORD mute = 0;
            if (const DWORD r = codec->GetAmpMute(control.nodeId, output, control.ampIndex, &mute); r != 0) return r;
            ValueAt(*details, 0) = mute;
            return MMSYSERR_NOERROR;
        }
        case MIXERCONTROL_CONTROLTYPE_VOLUME: {
            const bool one = details->cChannels == 1;
            if (ItemCapacity(*details, sizeof(DWORD)) < (one ? 1u : 2u)) return MMSYSERR_INVALPARAM;
            DWORD volume = 0;
            if (const DWORD r = codec->GetAmpVolume(control.nodeId, output, control.ampIndex, &volume); r != 0)
                return r;
            const DWORD left = volume & 0xFFFF;
            const DWORD right = volume >> 16;
            if (line->channels == 2) {
                if (one) {
                    ValueAt(*details, 0) = (left + right) >> 1;
                } else {
                    ValueAt(*details, 0) = left;
                    ValueAt(*details, 1) = right;
                }
            } else {
                ValueAt(*details, 0) = left;
                if (!one) ValueAt(*details, 1) = left;
            }
            return MMSYSERR_NOERROR;
        }
        case MIXERCONTROL_CONTROLTYPE_MUX: {
            if (line->lineId != kRecordingDestinationLine) return MMSYSERR_INVALPARAM;
            if (ItemCapacity(*details, sizeof(DWORD)) < control.steps) return MMSYSERR_INVALPARAM;
            for (DWORD k = 0; k < control.steps; ++k) ValueAt(*details, k) = 0;
            BYTE selected = 0;
            if (const DWORD r = codec->GetConnectionSelect(control.nodeId, &selected); r != 0) return r;
            if (line->connections == 0) return MMSYSERR_ERROR;
            for (DWORD k = 0;; ++k) {
                const MixerLineRecord* source = FindMixerSourceLine(line->destination, static_cast<BYTE>(k));
                if (!source) return MMSYSERR_ERROR;
                if (source->connectionIndex != selected) continue;
                ValueAt(*details, source->source) = 1;
                return MMSYSERR_NOERROR;
            }
        }
        default:
            return MMSYSERR_NOERROR;
        }

    case MIXER_GETCONTROLDETAILSF_LISTTEXT: {
        if (line->lineId != kRecordingDestinationLine) return MMSYSERR_INVALPARAM;
        if (details->cMultipleItems != line->connections) return MMSYSERR_INVALPARAM;
        if (ItemCapacity(*details, sizeof(MIXERCONTROLDETAILS_LISTTEXT)) < line->connections)
            return MMSYSERR_INVALPARAM;
        for (DWORD k = 0; k < line->connections; ++k) {
            const MixerLineRecord* source = FindMixerSourceLine(line->destination, static_cast<BYTE>(k));
            if (!source) return MMSYSERR_ERROR;
            auto* entry = static_cast<MIXERCONTROLDETAILS_LISTTEXT*>(details->paDetails) + k;
            entry->dwParam1 = source->lineId;
            entry->dwParam2 = source->componentType;
            StringCchCopyW(entry->szName, MIXER_LONG_NAME_CHARS, source->shortName);
        }
        return MMSYSERR_NOERROR;
    }

    default:
        return MMSYSERR_NOERROR;
    }
}

// Every set is a value set, whatever the flags say.
DWORD CDriverContext::MixerSetControlDetails(LPMIXERCONTROLDETAILS details, DWORD) {
    if (!details) return MMSYSERR_INVALPARAM;
    const DWORD id = details->dwControlID;
    if (id >= mixerControlCount) return MIXERR_INVALCONTROL;
    const MixerControlRecord& control = mixerControls[id];
    const MixerLineRecord* line = FindMixerLine(control.lineId);
    if (!line) return MMSYSERR_ERROR;
    const bool output = control.ampSide != 0;

    switch (control.controlType) {
    case MIXERCONTROL_CONTROLTYPE_MUTE: {
        if (ItemCapacity(*details, sizeof(DWORD)) < 1) return MMSYSERR_INVALPARAM;
        const DWORD mute = ValueAt(*details, 0);
        if (const DWORD r = codec->SetAmpMute(control.nodeId, output, control.ampIndex, mute); r != 0) return r;
        // The mirrors' own failures do not fail the set.
        if (codec->IsAU11() && frontVolCtrlAAPath != 0 && control.nodeId == kAU11FrontMuteNode)
            for (DWORD input : kAU11FrontPathInputs) codec->SetAmpMute(kAU11FrontPathMixer, false, input, mute);
        const MuteMirror* mirrors = codec->IsAU30()        ? kPinPairMirrorsAU30
                                    : codec->IsDevice438() ? kPinPairMirrors438
                                    : codec->IsDevice446() ? kPinPairMirrors446
                                                           : nullptr;
        if (mirrors)
            for (unsigned i = 0; i < 2; ++i)
                if (control.nodeId == mirrors[i].controlNode) codec->SetAmpMute(mirrors[i].mirrorNode, true, 0, mute);
        break;
    }
    case MIXERCONTROL_CONTROLTYPE_VOLUME: {
        const bool two = details->cChannels == 2;
        if (ItemCapacity(*details, sizeof(DWORD)) < (two ? 2u : 1u)) return MMSYSERR_INVALPARAM;
        const DWORD left = ValueAt(*details, 0);
        const DWORD volume = left | (two ? ValueAt(*details, 1) : left) << 16;
        if (const DWORD r = codec->SetAmpVolume(control.nodeId, output, control.ampIndex, volume); r != 0) return r;
        if (codec->IsAU11() && control.nodeId == kAU11FrontVolumeNode && frontVolCtrlAAPath != 0)
            for (DWORD input : kAU11FrontPathInputs) codec->SetAmpVolume(kAU11FrontPathMixer, false, input, volume);
        break;
    }
    case MIXERCONTROL_CONTROLTYPE_MUX: {
        if (details->cMultipleItems != line->connections) return MMSYSERR_INVALPARAM;
        if (ItemCapacity(*details, sizeof(DWORD)) < line->connections) return MMSYSERR_INVALPARAM;
        DWORD chosen = line->connections;
        for (DWORD k = 0; k < line->connections && chosen == line->connections; ++k)
            if (ValueAt(*details, k) != 0) chosen = k;
        if (chosen < line->connections) {
            const MixerLineRecord* source = FindMixerSourceLine(line->destination, static_cast<BYTE>(chosen));
            if (!source) return MMSYSERR_ERROR;
            if (const DWORD r = codec->SelectRecordSource(control.nodeId, source->connectionIndex); r != 0) return r;
        }
        break;
    }
    default:
        break;
    }
    NotifyMixerHandles(MM_MIXM_CONTROL_CHANGE, id);
    return MMSYSERR_NOERROR;
}

DWORD CDriverContext::RefreshFrontHPVolumeControl() {
    if (!codec->IsAU20() && !codec->IsAU11()) return 1;
    for (DWORD id = 0; id < mixerControlCount; ++id) {
        MixerControlRecord& control = mixerControls[id];
        if (!control.name || std::u16string_view(control.name) != kFrontHpVolumeName) continue;
        CHDWidget* dac = codec->PathSlot(codec->FrontHPSelectState() == 1 ? kDac1 : kDac0);
        BYTE nodeId = 0;
        DWORD side = 0;
        WORD steps = 0;
        if (GetWidgetAmpInfo(dac, &nodeId, &side, &steps) != 0) return 0;
        // The amplifier index stays.
        control.nodeId = nodeId;
        control.ampSide = side;
        control.steps = steps;
        return 1;
    }
    return 0;
}
