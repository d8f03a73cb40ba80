// The CRT output: analog monitors on the chipset's DAC (kind 0, always
// instance 0), on the DAC of a kind-4 TMDS transmitter or on the second DAC of
// a TE10 TV encoder. Instance i owns DeviceMask bit 0x01 << 8i.
#pragma once

#include "driver/display/monitor_info.h"
#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    CRT_KIND_CHIPSET_DAC = 0,
    CRT_KIND_TRANSMITTER_DAC = 4,  // analog DAC of a kind-4 TMDS transmitter
    CRT_KIND_TE10_DAC = 5,         // second DAC of a TE10 TV encoder
};

struct CrtDeviceInfo {
    BYTE kind;
    BYTE i2cPort;      // kind 0: the DDC port where the monitor answered (0: none)
    BYTE i2cAddress;   // kinds 4 and 5: the transmitter's or encoder's address
    INT linkedRecord;  // kind 4: its DVI record; kind 5: the TE10's TV record; -1 for kind 0
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    MonitorInfo monitor;
};

extern CrtDeviceInfo CrtDevices[MAX_OUTPUT_INSTANCES];
extern DWORD CrtDeviceCount;

// The bit-banged DDC ports a chipset-DAC monitor is looked for on, in order.
constexpr BYTE DdcPortList[] = {0x25, 0x26, 0x2C, 0x31, 0x3D};

// Appends the chipset DAC's record; the first record of all.
void InitCrt();
// Senses every CRT record and sets or clears its bit in ConnectedDevices.
void DetectCrt();
// DetectCrt, then SupportedDevices and the port masks of every record.
void SetCrtInfo();
// The CRT's pipe for the current mode row: timing, pitch, fetch, depth, PLL.
void SetCrtMode(DWORD mask);
void EnableCrt(DWORD mask);
void DisableCrt(DWORD mask);
// "MonitorNameCrt" (instance 0) or "MonitorNameCrt<n>" (n = instance + 1).
void SaveCrtMonitorName(DWORD mask);
// The start-up of a kind-4 transmitter, shared by its DAC (CRT) and its TMDS
// side (DVI): analog settings for the current mode row's clock, register 0x21
// bits 0-3 := reg21Low, then reset pulses until the device reports ready (at
// most 20 more), and register 0x49 bits 0-3 and 6-7 := final49 at the end.
// The bit may be a CRT's or a DVI's: both records name the same device.
void StartKind4Transmitter(DWORD bit, BYTE reg21Low, BYTE final49);
// The first CRT index whose bit is in the mask, or -1.
int CrtIndexOfMask(DWORD mask);
