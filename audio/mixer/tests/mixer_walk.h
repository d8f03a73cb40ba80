// The mixer as an application sees it: every destination and source line
// and every control reached through the mixer calls, written out one line
// of text each so that a whole topology compares at once and a difference
// names the line or control it is in.
#pragma once

#include <string>
#include <vector>

#include "audio/driver_context.h"
#include "platform/mmsystem.h"

struct MixerWalk {
    DWORD destinations = 0;             // as the device caps report them
    std::vector<std::string> lines;     // "destination.source id name conns=.. controls=.."
    std::vector<MIXERLINE> records;     // the same lines as filled in
    std::vector<std::string> controls;  // "id line kind name steps=.. node=.. out|in[amplifier index]"
};

// Destinations by index, each one's sources by index, and every line's
// controls (MIXER_GETLINECONTROLSF_ALL); the records of the context give
// what each control drives. Failed calls are reported through gtest.
MixerWalk WalkMixer(const CDriverContext& context);

std::string LineText(const MIXERLINE& line);
// The control as filled in, with what its record in the context drives.
std::string ControlText(const CDriverContext& context, const MIXERCONTROL& control, DWORD lineId);

std::string Narrow(const WCHAR* text);
MIXERLINE LineQuery();
MIXERLINECONTROLS ControlsQuery(DWORD lineId, DWORD count, MIXERCONTROL* controls);
