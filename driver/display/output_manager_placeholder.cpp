// Placeholder until the output manager is built: it creates no output records
// and detects no sinks, so no output is active and the desktop stays on IGA1.
// It does not assign pipes, read EDID or switch outputs yet. CountActiveDevices
// itself is the configuration's (driver/core/driver_config.cpp).
#include "driver/display/output_manager.h"

DWORD ActiveDevices;
DWORD ConnectedDevices;
DWORD SupportedDevices;
DWORD IGA2Devices;
DWORD PrimaryOnIGA1 = 1;

void InitOutputDevices() {}

void DetectOutputDevices(DWORD /*mask*/) {}
