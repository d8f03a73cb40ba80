// The output manager: the output records of every kind, which outputs have a
// sink, which are active, which pipe drives each and which pipe shows the
// desktop of device object 0; the output switch with its fixed orders of
// disabling, mode programming and enabling, and the pad-power, port-source and
// routing registers that go with them.
//
// Every entry here takes the display-engine lock (display_lock.h) for its whole
// run, so an output switch, a detection request, a mode set, a power call and a
// pass of the output poll thread never interleave.
#pragma once

#include "platform/types.h"

// DeviceMask values (byte i is output instance i): 0x01 CRT, 0x02 LCD, 0x04 TV,
// 0x08 DVI, 0x10 HDMI, 0x20 DP; -1 stands for every output.
constexpr DWORD ALL_OUTPUTS = 0xFFFFFFFF;
constexpr DWORD CRT_BIT = 0x01;
constexpr DWORD LCD_BIT = 0x02;
constexpr DWORD TV_BIT = 0x04;
constexpr DWORD DVI_BIT = 0x08;
constexpr DWORD HDMI_BIT = 0x10;
constexpr DWORD DP_BIT = 0x20;
constexpr DWORD OUTPUT_KIND_BITS = 0x3F;
// PresentDevices adds this bit when the chip's embedded TV encoder has a record.
constexpr DWORD EMBEDDED_TV_PRESENT = 0x1000000;
// A DeviceMask has one byte per instance: at most four records of a kind.
constexpr DWORD MAX_OUTPUT_INSTANCES = 4;

constexpr DWORD InstanceBit(DWORD kindBit, DWORD instance) {
    return kindBit << (8 * instance);
}
// The first of a kind's `count` instances whose bit the mask holds; -1 for none.
constexpr int InstanceOfMask(DWORD kindBit, DWORD count, DWORD mask) {
    for (DWORD i = 0; i < count && i < MAX_OUTPUT_INSTANCES; ++i)
        if (mask & InstanceBit(kindBit, i)) return static_cast<int>(i);
    return -1;
}
// Every instance of a kind.
constexpr DWORD AllInstances(DWORD kindBit) {
    return kindBit * 0x01010101u;
}

extern DWORD ActiveDevices;     // outputs in use
extern DWORD ConnectedDevices;  // outputs with a sink present
extern DWORD SupportedDevices;  // outputs usable for switching in the current mode
extern DWORD IGA2Devices;       // bit set: IGA2 drives the output

// 1: device object 0's desktop is shown on IGA1; 0: on IGA2.
extern DWORD PrimaryOnIGA1;

// 0 when no output is active, 1 when exactly one is, 2 for several.
DWORD CountActiveDevices();

// Creates the output records of every kind (CRT, LCD, HDMI, DVI, TV, DP in
// that order); once, at the first device object's construction, before the
// first detection.
void InitOutputDevices();
// Sink detection and EDID reading for the CRT, HDMI, DVI and DP groups named
// by the mask (a group runs when the mask has its bit in byte 0 or 1).
void DetectOutputDevices(DWORD mask);
// The set-up of every kind with records (CRT, LCD, HDMI, DVI, TV, DP); with
// HDMI or DP records also MMIO 0x1280 bit 11 and the output poll thread.
void SetupOutputDevices();
// The output switch: every output off, the requested ones that are supported
// and connected (CRT1 when none is) programmed for the mode and on.
void SetActiveOutputDevices(DWORD request);
// IGA2Devices from ActiveDevices.
void AssignOutputPipes();
// PrimaryOnIGA1 from the active set.
void SelectPrimaryPipe();
void PowerOnOutputDevices(DWORD mask);
void PowerOffOutputDevices(DWORD mask);
// Programs every output of the mask for the current mode (an embedded TV that
// a CRT makes redundant is dropped from ActiveDevices first).
void SetOutputModes(DWORD mask);
// Pad power of the groups in powerMask on (on == 1) or off.
void SetPortPower(DWORD powerMask, int on);
// Port-source bits of sourceMask set for pipe 2, cleared for any other pipe.
void SetPortSource(DWORD sourceMask, int pipe);
// CR6A bit 6 off, bit 7 on, bit 6 on: restarts IGA2 after its source changed.
void ResetIGA2();
// Shrink output stopped on the LCD, DVI, HDMI, TV and DP outputs of the mask
// that have it set up.
void PrepareShrinkDevices(DWORD mask);
// Fresh detection and set-up; returns SupportedDevices.
DWORD RedetectOutputs();
// The utility's switch: the output switch, the pointer and the TV settings
// again, and ActiveDevices saved as "DisplayDevice".
void SwitchActiveDevices(DWORD request);
// Outputs that have a record (always CRT1).
DWORD PresentDevices();
// Byte position 0..3 of the first byte with an output bit; 0 when none.
DWORD DeviceIndexFromMask(DWORD mask);
// 2 when the mask shares a bit with IGA2Devices, else 1.
DWORD IGAFromDeviceMask(DWORD mask);
// Board-specific hook of the switch (registry MotherBoardType); does nothing.
void MotherBoardTypeHook();
