// Display engine control: the choice of the start mode from the monitors' EDID.
#pragma once

#include "driver/display/monitor_info.h"
#include "platform/types.h"

// A ModeTimingTable row common to every monitor of the list (from its first
// node); DisplayModeNum for an empty list.
DWORD FindCommonEdidMode(MonitorModes* first);
// True when a CRT, DVI or DP output of the mask has a monitor whose EDID marks
// its first detailed timing preferred.
bool AnyMonitorHasPreferredTiming(DWORD mask);
// 222 with the custom row built from the first monitor's preferred timing, or
// the result of FindCommonEdidMode.
DWORD SelectModeByEDID();
