// The DVI output: external TMDS transmitters (kinds 1, 4, 8), the integrated
// TMDS encoder (kind 2), and the HDMI transmitter (kind 3) or integrated HDMI
// encoder (kind 7) used in DVI mode. Instance i owns DeviceMask bit 0x08 << 8i.
#pragma once

#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    DVI_KIND_TRANSMITTER_1 = 1,    // TMDS transmitter at 0x10
    DVI_KIND_INTEGRATED_TMDS = 2,
    DVI_KIND_HDMI_TRANSMITTER = 3,
    DVI_KIND_TRANSMITTER_DAC = 4,  // TMDS transmitter with an analog DAC, at 0xEA or 0xEC
    DVI_KIND_INTEGRATED_HDMI = 7,
    DVI_KIND_TRANSMITTER_8 = 8,    // TMDS transmitter at 0x70
};

struct DviDeviceInfo {
    BYTE kind;
    BYTE i2cPort;       // the transmitter's port, or kind 2's DDC port; 0 for kind 7
    BYTE i2cAddress;    // the transmitter's address (kinds 1, 3, 4, 8)
    INT linkedHdmi;     // the HDMI record of the same device (kinds 3, 7), else -1
    DWORD nativeCode;   // ResolutionCode of the native size
    DWORD nativeWidth;
    DWORD nativeHeight;
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    MonitorInfo monitor;
};

extern DviDeviceInfo DviDevices[MAX_OUTPUT_INSTANCES];
extern DWORD DviDeviceCount;

// The reduced-blanking timings 1920 x 1080 (code 44) and 1920 x 1200 (code 45)
// run on in place of their mode rows, in the mode-row form.
struct DviBuiltInTiming {
    DWORD code;
    DWORD pixelClockHz;
    DWORD hTotalActive, hBlank, hSync, vTotalActive, vBlank, vSync;
    DWORD polarity;
};
extern const DviBuiltInTiming DviBuiltInTimings[2];

// Probes the external transmitters on the bit-banged ports, then adds the
// integrated TMDS encoder's record (ChipCaps 0x2); at most four records, and a
// kind-4 transmitter's DAC also becomes a CRT record.
void InitDvi();
// Senses the sink of every DVI of the mask (receiver sense and the EDID's
// signature bytes) and sets or clears its ConnectedDevices bit.
void DetectDvi(DWORD mask);
// Native size and code of every record from its monitor information.
void UpdateDviNativeSizes();
// Detection, native sizes, port masks and SupportedDevices for the current mode.
void SetDviInfo();
// The pipe of the DVI of the mask for the current mode.
void SetDviMode(DWORD mask);
// Drive strength of the DVI's port, per chip and transmitter kind.
void SetDviDriveRegisters(DWORD mask);
void EnableDvi(DWORD mask);
void DisableDvi(DWORD mask);
// "MonitorNameDvi" (instance 0) or "MonitorNameDvi<n>" (n = instance + 1).
void SaveDviMonitorName(DWORD mask);
// The first DVI index whose bit is in the mask, or -1. Every operation that
// takes a mask does nothing for a mask without a DVI record.
int DviIndexOfMask(DWORD mask);
// The first 60 Hz ModeTimingTable row with the record's native code; 0 when
// none, and 0 for an index that names no record.
int DviNativeModeRow(DWORD index);
