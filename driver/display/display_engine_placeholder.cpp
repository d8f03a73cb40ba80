// Placeholder until the display engine's EDID start-mode choice is built: no
// monitor is known, so every choice keeps the configured DisplayModeNum. It
// does not walk MonitorModeList or build the custom row 222 yet.
#include "driver/display/display_engine.h"

#include "driver/core/driver_config.h"

DWORD FindCommonEdidMode(MonitorModes* /*first*/) {
    return DisplayModeNum;
}

bool AnyMonitorHasPreferredTiming(DWORD /*mask*/) {
    return false;
}

DWORD SelectModeByEDID() {
    return DisplayModeNum;
}
