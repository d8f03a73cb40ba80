// The DVI output: external TMDS transmitters (kinds 1, 4, 8), the integrated
// TMDS encoder (kind 2), and the HDMI transmitter (kind 3) or integrated HDMI
// encoder (kind 7) used in DVI mode. Instance i owns DeviceMask bit 0x08 << 8i.
#pragma once

#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    DVI_KIND_INTEGRATED_TMDS = 2,
    DVI_KIND_HDMI_TRANSMITTER = 3,
    DVI_KIND_INTEGRATED_HDMI = 7,
};

struct DviDeviceInfo {
    BYTE kind;
    BYTE i2cPort;
    BYTE i2cAddress;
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

void InitDvi();
// Senses the sink of the DVI of the bit and sets or clears its ConnectedDevices bit.
void DetectDvi(DWORD mask);
void SetDviInfo();
void SetDviMode(DWORD mask);
void EnableDvi(DWORD mask);
void DisableDvi(DWORD mask);
void SaveDviMonitorName(DWORD mask);
int DviIndexOfMask(DWORD mask);
// The first 60 Hz ModeTimingTable row with the record's native code; 0 when none.
int DviNativeModeRow(DWORD index);
