/*
 * Walks the mixer through the public mixer calls and renders what they return as text that tests
 * can compare. WalkMixer drives the work: it takes the destination count from the device caps,
 * queries each destination and then its sources, and hands each line it could read to AddControls.
 * The query helpers prepare zeroed structures with their sizes set, and the text helpers turn the
 * filled structures into strings.
 */
#include "audio/mixer/tests/mixer_walk.h"

#include <gtest/gtest.h>

#include "platform/devmgr/audio_api.h"
#include "platform/text.h"

std::string Narrow(const WCHAR* text) { return platform::Narrow(text); }

MIXERLINE LineQuery() {
    MIXERLINE line{};
    line.cbStruct = sizeof line;
    return line;
}

// The query only borrows the controls array, which must have room for count entries and outlive
// the mixer call.
MIXERLINECONTROLS ControlsQuery(DWORD lineId, DWORD count, MIXERCONTROL* controls) {
    MIXERLINECONTROLS query{};
    query.cbStruct = sizeof query;
    query.dwLineID = lineId;
    query.cControls = count;
    query.cbmxctrl = sizeof(MIXERCONTROL);
    query.pamxctrl = controls;
    return query;
}

namespace {

// The formatted wide string is a temporary that lives until the end of the full expression, so its
// pointer stays valid during Narrow.
std::string Hex(DWORD value) { return platform::Narrow(platform::FormatWide(u"0x%X", value).c_str()); }

std::string Kind(DWORD type) {
    switch (type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME: return "volume";
    case MIXERCONTROL_CONTROLTYPE_MUTE: return "mute";
    case MIXERCONTROL_CONTROLTYPE_MUX: return "mux";
    default: return Hex(type);
    }
}

}  // namespace

std::string LineText(const MIXERLINE& line) {
    return std::to_string(line.dwDestination) + "." + std::to_string(line.dwSource) + " " + Hex(line.dwLineID) + " " +
           Narrow(line.szName) + " conns=" + std::to_string(line.cConnections) +
           " controls=" + std::to_string(line.cControls);
}

std::string ControlText(const CDriverContext& context, const MIXERCONTROL& c, DWORD lineId) {
    std::string text = std::to_string(c.dwControlID) + " " + Hex(lineId) + " " + Kind(c.dwControlType) + " " +
                       Narrow(c.szName) + " steps=" + std::to_string(c.Metrics.cSteps);
    // The control ID doubles as the index into the context's records, so an ID at or past the
    // count gets no node suffix.
    if (c.dwControlID < context.mixerControlCount) {
        const MixerControlRecord& r = context.mixerControls[c.dwControlID];
        text += " node=" + Hex(r.nodeId) + (r.ampSide ? " out" : " in") + "[" + std::to_string(r.ampIndex) + "]";
    }
    return text;
}

namespace {

void AddControls(const CDriverContext& context, const MIXERLINE& line, MixerWalk* walk) {
    std::vector<MIXERCONTROL> controls(line.cControls);
    MIXERLINECONTROLS query = ControlsQuery(line.dwLineID, line.cControls, controls.data());
    // ASSERT_EQ returns from this void function only, so after a failure the walk goes on without
    // this line's controls.
    ASSERT_EQ(mixerGetLineControls(nullptr, &query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR) << LineText(line);
    for (const MIXERCONTROL& c : controls) walk->controls.push_back(ControlText(context, c, line.dwLineID));
}

}  // namespace

MixerWalk WalkMixer(const CDriverContext& context) {
    MixerWalk walk;
    MIXERCAPS caps{};
    EXPECT_EQ(mixerGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    walk.destinations = caps.cDestinations;
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINE destination = LineQuery();
        destination.dwDestination = d;
        if (mixerGetLineInfo(nullptr, &destination, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) {
            ADD_FAILURE() << "destination " << d;
            continue;
        }
        for (DWORD s = 0; s < destination.cConnections; ++s) {
            MIXERLINE source = LineQuery();
            source.dwDestination = d;
            source.dwSource = s;
            if (mixerGetLineInfo(nullptr, &source, MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR) {
                ADD_FAILURE() << "destination " << d << " source " << s;
                continue;
            }
            walk.lines.push_back(LineText(source));
            walk.records.push_back(source);
            AddControls(context, source, &walk);
        }
        // A destination follows its own sources: with two connections, destination 0 gives source
        // 0, source 1, then itself. Lines and records are pushed in pairs, so equal indexes
        // describe the same line.
        walk.lines.push_back(LineText(destination));
        walk.records.push_back(destination);
        AddControls(context, destination, &walk);
    }
    return walk;
}
