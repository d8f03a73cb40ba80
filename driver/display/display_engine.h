// Display engine control: the display engine's share of power handling, the
// start offsets each pipe shows, and the choice of the start mode from the
// monitors' EDID.
#pragma once

#include "driver/display/monitor_info.h"
#include "platform/types.h"

class Tamber;

// Frame-buffer start offsets of the desktop surfaces of device objects 0 and 1.
extern DWORD DesktopStartOffsets[2];

// Off (non-zero): every output off. On: the engine queues, the start-up
// registers, the gamma table, the output switch to ActiveDevices and the TV
// settings again.
void PowerHandler_Display(Tamber* device, int off);

// The frame-buffer offsets IGA1 and IGA2 show, from DesktopStartOffsets.
void GetIGAStartOffsets(DWORD* iga1Offset, DWORD* iga2Offset);

// A ModeTimingTable row common to every monitor of the list (from its first
// node), at PreferBpp depth where such a row exists; DisplayModeNum for an
// empty list.
DWORD FindCommonEdidMode(MonitorModes* first);
// True when a CRT, DVI or DP output of the mask has a monitor whose EDID marks
// its first detailed timing preferred.
bool AnyMonitorHasPreferredTiming(DWORD mask);
// 222 with the custom row built from a monitor's preferred detailed timing, or
// the result of FindCommonEdidMode.
DWORD SelectModeByEDID();
// The first ModeTimingTable row with that size and refresh.
bool FindRowByTiming(DWORD refresh, DWORD width, DWORD height, int* row);
// Raises width and height, each on its own, to the largest found in a
// monitor's timing list; false for an empty list.
bool GrowToLargestTiming(const TimingNode* list, DWORD* width, DWORD* height);
