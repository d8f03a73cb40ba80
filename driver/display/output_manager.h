// The output manager: the set of display outputs, which of them are active and
// which pipe shows the desktop of device object 0.
#pragma once

#include "platform/types.h"

// DeviceMask values (byte i is output instance i): 0x01 CRT, 0x02 LCD, 0x04 TV,
// 0x08 DVI, 0x10 HDMI, 0x20 DP; -1 stands for every output.
constexpr DWORD ALL_OUTPUTS = 0xFFFFFFFF;

extern DWORD ActiveDevices;     // outputs in use
extern DWORD ConnectedDevices;  // outputs with a sink present
extern DWORD SupportedDevices;  // outputs usable for switching in the current mode
extern DWORD IGA2Devices;       // bit set: IGA2 drives the output

// 1: device object 0's desktop is shown on IGA1; 0: on IGA2.
extern DWORD PrimaryOnIGA1;

// 0 when no output is active, 1 when exactly one is, 2 for several.
DWORD CountActiveDevices();

// Creates the output records of every kind; once, at the first device
// object's construction, before the first detection.
void InitOutputDevices();
// Sink detection and EDID reading for the CRT, HDMI, DVI and DP groups named
// by the mask.
void DetectOutputDevices(DWORD mask);
