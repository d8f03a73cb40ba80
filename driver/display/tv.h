// The TV output: external TV encoders on an I2C port (kinds 1-5, kind 5 the
// TE10 whose second DAC is also a CRT) and the embedded encoder (kind 6).
// Instance i owns DeviceMask bit 0x04 << 8i.
#pragma once

#include "driver/display/output_manager.h"
#include "platform/types.h"

enum : BYTE {
    TV_KIND_1 = 1,
    TV_KIND_2 = 2,
    TV_KIND_3 = 3,
    TV_KIND_4 = 4,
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

// Signal types: composite, S-video, component, RGB.
enum : DWORD {
    TV_SIGNAL_COMPOSITE = 1,
    TV_SIGNAL_SVIDEO = 2,
    TV_SIGNAL_COMPONENT = 4,
    TV_SIGNAL_RGB = 8,
};

// An adjustment the user has not made.
constexpr DWORD TV_UNSET = 0xFFFFFFFF;

// The no-setup mark of a registry standard of 4 (480 lines without pedestal).
constexpr DWORD TV_NO_SETUP = 5;

struct TvDeviceInfo {
    BYTE kind = 0;
    BYTE i2cPort = 0;
    BYTE i2cAddress = 0;
    DWORD dotCrawl = 0;
    DWORD allDacsOn = 0;  // TurnOnAllDAC: connected without sensing, DACs powered at enable
    DWORD standard = 0;
    DWORD noSetupMark = 0;
    DWORD signalType = 0;
    DWORD PortPowerMask = 0;
    DWORD PortSourceMask = 0;
    // The adjustments; each baseline is what the encoder held after the last
    // mode set, and the steps are the encoder's position units. A setting
    // the user never made is TV_UNSET, so that re-applying the settings after
    // a mode set leaves the register set's own values alone; the vertical
    // scale level of an external encoder selects its register set and starts
    // at 0 (the embedded encoder's starts unset, see AppendTv).
    DWORD contrast = TV_UNSET, contrastBaseline = 0;
    DWORD saturation = TV_UNSET, saturationBaseline = 0;
    DWORD hue = TV_UNSET, hueBaseline = 0;
    DWORD colourBaselineA = 0, colourBaselineB = 0;  // embedded encoder
    DWORD brightness = TV_UNSET, brightnessBaseline = 0;
    DWORD posX = TV_UNSET, posY = TV_UNSET;
    DWORD hdPosX = TV_UNSET, hdPosY = TV_UNSET;
    DWORD hdPosWord0 = 0, hdPosWord1 = 0;  // read by the HD position adjuster
    DWORD posXBaseline = 0, posYBaseline = 0;
    DWORD horzScaleLevel = TV_UNSET, vertScaleLevel = 0;
    DWORD hdHorzScaleLevel = TV_UNSET, hdVertScaleLevel = TV_UNSET;
    DWORD sdContractionInterval = 0, hdContractionInterval = 0;
    DWORD totalHBaseline = 0, totalVBaseline = 0;  // embedded encoder
    DWORD ffState = TV_UNSET, ffValue = TV_UNSET;
    DWORD affState = TV_UNSET, affValue = TV_UNSET;
    DWORD posStepH = 0, posStepV = 0;
};

extern TvDeviceInfo TvDevices[MAX_OUTPUT_INSTANCES];
extern DWORD TvDeviceCount;

// One row of the probe: an encoder kind on a port.
struct TvProbeRow {
    BYTE port;
    BYTE kind;
};
constexpr DWORD TV_PROBE_ROWS = 25;
extern const TvProbeRow TvProbeTable[TV_PROBE_ROWS];

void InitTv();
void ReadTVRegistry();
void SetTvInfo();
void SetTvMode(DWORD mask);
void EnableTv(DWORD mask);
void DisableTv(DWORD mask);

// The first TV index whose bit the mask holds, or -1.
int TvIndexOfMask(DWORD mask);

// The embedded encoder's logical fields 0-86: write 1 stores the value (low
// bits first into a split field) and returns 0; write 0 returns the field.
// Fields above 86 do nothing and read 0.
DWORD EmbTVField(DWORD field, DWORD value, DWORD write);

// The main list of the TV's current register set (by standard and scale
// level), null when it has none; and the value a main list gives a register
// (0 when the list does not name it).
const WORD* TvRegisterList(DWORD mask);
DWORD TvListValue(const WORD* list, BYTE reg);

// The standards the current mode has register sets for, per encoder family,
// as a bit set of standard codes; with shrink for the output (mask) or the
// chip's scaler (ChipCaps 0x100) the sizes the encoder takes in.
enum class TvFamily { Kind2, Kind3And4, Te10, Embedded };
DWORD TvStandardsForMode(TvFamily family, DWORD mask);
// The family of a record kind; kind 1 has none (no register sets).
bool TvFamilyOf(BYTE kind, TvFamily* family);

// The TE10 word of a skew record.
struct SkewSettings;
void SaveTE10ClockSkew(SkewSettings& skew);
void RestoreTE10ClockSkew(const SkewSettings& skew);
