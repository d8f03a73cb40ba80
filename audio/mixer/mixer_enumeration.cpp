// Mixer enumeration: the device's capabilities, its lines by index, id or
// type, and the controls of a line. Every record a caller hands in is
// checked against the size it claims before anything is written to it.
#include <cstring>

#include "audio/driver_context.h"
#include "platform/text.h"

namespace {

// These ids, the version and the name go both into the device capabilities and into the Target of
// a line answer, so the two agree on the device they describe.
constexpr WORD kMid = 1;
constexpr WORD kPid = 17;
constexpr MMVERSION kDriverVersion = 0x100;
constexpr WCHAR kMixerName[] = u"Tamber_Sonoria";
// Caller-given line ids are compared in their low 16 bits.
WORD LineIdOf(DWORD value) { return static_cast<WORD>(value); }

}  // namespace

// A size below the full structure is refused rather than filled in part.
DWORD CDriverContext::MixerGetDevCaps(LPMIXERCAPS caps, DWORD size) {
    if (!caps || size < sizeof(MIXERCAPS)) return MMSYSERR_INVALPARAM;
    caps->wMid = kMid;
    caps->wPid = kPid;
    caps->vDriverVersion = kDriverVersion;
    StringCchCopyW(caps->szPname, MAXPNAMELEN, kMixerName);
    caps->fdwSupport = 0;
    // Valid destination indexes run from 0 to this count minus 1, the range MixerGetLineInfo
    // checks against.
    caps->cDestinations = mixerDestinationCount;
    return MMSYSERR_NOERROR;
}

// The query flag decides which of the caller's fields serve as the key: an index or index pair, a
// line id, a component type or a target type. The record is found first and then copied over the
// same structure, so a failed call leaves it as the caller gave it.
DWORD CDriverContext::MixerGetLineInfo(LPMIXERLINE line, DWORD flags) {
    if (!line || line->cbStruct < sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
    const MixerLineRecord* record = nullptr;
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        if (line->dwDestination >= mixerDestinationCount) return MIXERR_INVALLINE;
        // A destination's own line is stored under source index 255, so the lookup for sources
        // finds it too.
        record = FindMixerSourceLine(static_cast<BYTE>(line->dwDestination), kDestinationSourceIndex);
        break;
    case MIXER_GETLINEINFOF_SOURCE:
        if (line->dwDestination >= mixerDestinationCount) return MIXERR_INVALLINE;
        record = FindMixerSourceLine(static_cast<BYTE>(line->dwDestination), static_cast<BYTE>(line->dwSource));
        break;
    case MIXER_GETLINEINFOF_LINEID:
        // The id holds kind and destination together: 0x8980 is the front speaker line under
        // playback, 0x8982 the same kind under the multichannel destination.
        record = FindMixerLine(LineIdOf(line->dwLineID));
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        // The loop stops at the first match, so where lines share a type the one built earliest is
        // returned.
        for (DWORD i = 0; i < mixerLineCount && !record; ++i)
            if (mixerLines[i].componentType == line->dwComponentType) record = &mixerLines[i];
        break;
    case MIXER_GETLINEINFOF_TARGETTYPE:
        for (DWORD i = 0; i < mixerLineCount && !record; ++i)
            if (mixerLines[i].targetType == line->Target.dwType) record = &mixerLines[i];
        break;
    default:
        return MMSYSERR_INVALPARAM;
    }
    if (!record) return MMSYSERR_ERROR;

    // dwUser stays as the caller gave it.
    line->dwDestination = record->destination;
    line->dwSource = record->source;
    line->dwLineID = record->lineId;
    line->fdwLine = record->lineFlags;
    line->dwComponentType = record->componentType;
    line->cChannels = record->channels;
    line->cConnections = record->connections;
    // A caller must hand exactly this count back as cControls when it asks MixerGetLineControls
    // for the whole line.
    line->cControls = record->controls;
    StringCchCopyW(line->szShortName, MIXER_SHORT_NAME_CHARS, record->shortName);
    StringCchCopyW(line->szName, MIXER_LONG_NAME_CHARS, record->name);
    line->Target.dwType = record->targetType;
    line->Target.dwDeviceID = 0;
    line->Target.wMid = kMid;
    line->Target.wPid = kPid;
    line->Target.vDriverVersion = kDriverVersion;
    StringCchCopyW(line->Target.szPname, MAXPNAMELEN, kMixerName);
    return MMSYSERR_NOERROR;
}

// A control id is the control's position in mixerControls, so the query by id indexes the array
// directly while the other two scan it for the line.
DWORD CDriverContext::MixerGetLineControls(LPMIXERLINECONTROLS lineControls, DWORD flags) {
    if (!lineControls || lineControls->cbStruct < sizeof(MIXERLINECONTROLS)) return MMSYSERR_INVALPARAM;
    // The caller's array must hold every control it asks for.
    auto fits = [&] {
        return lineControls->pamxctrl && lineControls->cbmxctrl >= sizeof(MIXERCONTROL);
    };
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
        const MixerLineRecord* line = FindMixerLine(LineIdOf(lineControls->dwLineID));
        if (!line) return MIXERR_INVALLINE;
        // The count must match exactly: for a line with 2 controls, both 1 and 3 are refused.
        if (line->controls != lineControls->cControls) return MMSYSERR_INVALPARAM;
        // Lines without controls exist, such as the multichannel destination, and for them the
        // array may be null, so this test has to come before fits().
        if (lineControls->cControls == 0) return MMSYSERR_NOERROR;
        if (!fits()) return MMSYSERR_INVALPARAM;
        DWORD filled = 0;
        // Stopping at cControls keeps the writes inside the caller's array, whatever number of
        // records carry this line id.
        for (DWORD id = 0; id < mixerControlCount && filled < lineControls->cControls; ++id)
            if (mixerControls[id].lineId == line->lineId)
                FillMixerControl(&lineControls->pamxctrl[filled++], mixerControls[id], id);
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
        const DWORD id = lineControls->dwControlID;
        if (id >= mixerControlCount) return MIXERR_INVALCONTROL;
        if (lineControls->cControls == 0 || !fits()) return MMSYSERR_INVALPARAM;
        FillMixerControl(lineControls->pamxctrl, mixerControls[id], id);
        // The caller may know nothing but the control id, so the owning line is handed back.
        lineControls->dwLineID = mixerControls[id].lineId;
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
        const MixerLineRecord* line = FindMixerLine(LineIdOf(lineControls->dwLineID));
        if (!line) return MIXERR_INVALLINE;
        if (lineControls->cControls == 0) return MMSYSERR_INVALPARAM;
        for (DWORD id = 0; id < mixerControlCount; ++id) {
            const MixerControlRecord& control = mixerControls[id];
            if (control.lineId != line->lineId || control.controlType != lineControls->dwControlType) continue;
            if (!fits()) return MMSYSERR_INVALPARAM;
            FillMixerControl(lineControls->pamxctrl, control, id);
            return MMSYSERR_NOERROR;
        }
        return MMSYSERR_INVALPARAM;
    }
    default:
        return MMSYSERR_NOERROR;
    }
}

// The caller must have checked that a full MIXERCONTROL fits. The record has no bounds of its own:
// they follow from the control type here.
void CDriverContext::FillMixerControl(LPMIXERCONTROL control, const MixerControlRecord& record, DWORD controlId) {
    // The fields no control type uses read 0 rather than what the caller left.
    std::memset(control, 0, sizeof *control);
    control->cbStruct = sizeof(MIXERCONTROL);
    control->dwControlID = controlId;
    control->dwControlType = record.controlType;
    StringCchCopyW(control->szName, MIXER_LONG_NAME_CHARS, record.name);
    // The short name is the name cut to what its field holds.
    StringCchCopyNW(control->szShortName, MIXER_SHORT_NAME_CHARS, record.name, MIXER_SHORT_NAME_CHARS - 1);
    control->cMultipleItems = 0;
    switch (record.controlType) {
    case MIXERCONTROL_CONTROLTYPE_MUTE:
        control->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
        control->Bounds.s1.lMinimum = 0;
        control->Bounds.s1.lMaximum = 1;
        control->Metrics.cSteps = 0;
        break;
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
        control->fdwControl = 0;
        control->Bounds.s1.lMinimum = 0;
        // Volumes use the full 16-bit range because the codec calls pack left into the low word
        // and right into the high word.
        control->Bounds.s1.lMaximum = 65535;
        control->Metrics.cSteps = record.steps;
        break;
    case MIXERCONTROL_CONTROLTYPE_MUX:
        control->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
        // With 3 recording sources the item count, the maximum and the step count all read 3.
        control->cMultipleItems = recordSourceCount;
        control->Bounds.s1.lMinimum = 0;
        control->Bounds.s1.lMaximum = static_cast<LONG>(recordSourceCount);
        control->Metrics.cSteps = recordSourceCount;
        break;
    default:
        break;
    }
}
