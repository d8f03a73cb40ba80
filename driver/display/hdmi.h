// The HDMI output: an external HDMI transmitter (kind 3) or the integrated
// HDMI encoder (kind 7), always running one of the fixed CEA formats of
// HdmiFormatTable. Instance i owns DeviceMask bit 0x10 << 8i.
#pragma once

#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    HDMI_KIND_TRANSMITTER = 3,
    HDMI_KIND_INTEGRATED = 7,
};

enum : DWORD {
    HDMI_SINK_DVI = 8,
    HDMI_SINK_HDMI = 16,
};

struct HdmiDeviceInfo {
    BYTE kind;
    BYTE i2cPort;
    BYTE i2cAddress;
    DWORD modeIndex;  // HdmiFormatTable id in use
    DWORD nativeHeight;
    DWORD nativeWidth;
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    MonitorInfo monitor;
    DWORD sinkType;  // HDMI_SINK_HDMI or HDMI_SINK_DVI (kind 7)
};

extern HdmiDeviceInfo HdmiDevices[MAX_OUTPUT_INSTANCES];
extern DWORD HdmiDeviceCount;

// One fixed CEA format: clock, the six timing words of the mode-table form
// (each packs two 16-bit values) and the encoder's sync polarity flags.
struct HdmiFormat {
    DWORD id;
    DWORD pixelClockHz;
    DWORD hTotalActive, hBlank, hSync, vTotalActive, vBlank, vSync;
    DWORD flags;  // bit 6 H sync, bit 7 V sync polarity
};

constexpr DWORD HDMI_FORMAT_COUNT = 9;
extern const HdmiFormat HdmiFormatTable[HDMI_FORMAT_COUNT];
// The row with that id; row 0 when none.
const HdmiFormat& HdmiFormatRow(DWORD id);

void InitHdmi();
void DetectHdmi(DWORD mask);
void SetHdmiInfo();
void SetHdmiMode(DWORD mask, int programPipe);
void EnableHdmi(DWORD mask);
void DisableHdmi(DWORD mask);
void SaveHdmiMonitorName(DWORD mask);
int HdmiIndexOfMask(DWORD mask);
