// The registry a board maker's image carries for this board: the driver
// starts in the monitor's preferred timing (testdata/mode_by_edid.reg, built
// into the program so that it runs from any folder).
#pragma once

extern const char DefaultRegistryText[];
extern const char DefaultRegistryName[];
