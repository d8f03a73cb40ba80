// The DisplayPort output: the integrated transmitters Dp1 (kind 5, record 0,
// bit 0x20) and Dp2 (kind 6, record 1, bit 0x2000) of chips with ChipCaps 0x400.
#pragma once

#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    DP_KIND_DP1 = 5,
    DP_KIND_DP2 = 6,
};

struct DpDeviceInfo {
    BYTE kind;
    DWORD nativeCode;  // ResolutionCode nearest to the sink's native size; 0 until known
    DWORD nativeWidth;
    DWORD nativeHeight;
    DWORD SinkPresent;
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    MonitorInfo monitor;
    DWORD LinkRate;
    DWORD LaneCount;
    DWORD transferUnit;
    DWORD LinkTrained;
};

extern DpDeviceInfo DpDevices[MAX_OUTPUT_INSTANCES];
extern DWORD DpDeviceCount;

void InitDp();
// Hot-plug and DPCD of every record: SinkPresent and ConnectedDevices.
void DetectDp();
void SetDpInfo();
void SetDpMode(DWORD mask);
void EnableDp(DWORD mask);
void DisableDp(DWORD mask);
void SaveDpMonitorName(DWORD mask);
int DpIndexOfMask(DWORD mask);
// Whether the sink reports the link of the bit trained.
bool DpLinkIsTrained(DWORD mask);
// The EDID twins over the AUX channel of record `index`: the six signature
// bytes (each stored only when its read succeeds) and the image.
void DpReadEdidSignature(DWORD index, BYTE signature[6]);
DWORD DpReadEdid(DWORD index, const MonitorInfo* info, BYTE* buffer, DWORD bufferSize);
// The first ModeTimingTable row with that code; 0 when none.
int FindResolutionRow(DWORD code);
