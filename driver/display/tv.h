// The TV output: external TV encoders on an I2C port (kinds 1-5, kind 5 the
// TE10 whose second DAC is also a CRT) and the embedded encoder (kind 6).
// Instance i owns DeviceMask bit 0x04 << 8i.
#pragma once

#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    TV_KIND_TE10 = 5,
    TV_KIND_EMBEDDED = 6,  // the chip's embedded encoder (ChipCaps 0x1)
};

// TV standards as the record stores them.
enum : DWORD {
    TV_STANDARD_NTSC = 1,      // 480-line SD
    TV_STANDARD_PAL = 2,       // 576-line SD
    TV_STANDARD_480P = 0x1000,
    TV_STANDARD_576P = 0x2000,
    TV_STANDARD_720P = 0x4000,
    TV_STANDARD_1080I = 0x8000,
    TV_STANDARD_1080P = 0x10000,
};

// The fields the output manager and the display engine read; the TV's own
// settings and adjustment fields come with its output.
struct TvDeviceInfo {
    BYTE kind;
    BYTE i2cPort;
    BYTE i2cAddress;
    DWORD dotCrawl;
    DWORD allDacsOn;
    DWORD standard;
    DWORD noSetupMark;
    DWORD signalType;
    DWORD PortPowerMask;
    DWORD PortSourceMask;
};

extern TvDeviceInfo TvDevices[MAX_OUTPUT_INSTANCES];
extern DWORD TvDeviceCount;

void InitTv();
void SetTvInfo();
void SetTvMode(DWORD mask);
void EnableTv(DWORD mask);
void DisableTv(DWORD mask);

// The TE10 word of a skew record.
struct SkewSettings;
void SaveTE10ClockSkew(SkewSettings& skew);
void RestoreTE10ClockSkew(const SkewSettings& skew);
