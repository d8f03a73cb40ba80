// The LCD output: flat panels on the chipset's LVDS path (kind 1), on an LT10
// LVDS transmitter (kind 2) or on the integrated panel ports (kind 3). LCDs
// have no sink detection. Instance i owns DeviceMask bit 0x02 << 8i.
#pragma once

#include "driver/core/escape_services.h"
#include "driver/display/output_manager.h"
#include "driver/display/pipe_geometry.h"
#include "platform/types.h"

struct ShrinkRecord;
struct SkewSettings;

enum : BYTE {
    LCD_KIND_CHIPSET_LVDS = 1,
    LCD_KIND_LT10 = 2,
    LCD_KIND_INTEGRATED = 3,  // integrated LVDS/DVP panel port (ChipCaps 0x4)
};

struct LcdDeviceInfo {
    BYTE kind;
    BYTE i2cPort;
    BYTE i2cAddress;
    DWORD panelCode;    // ResolutionCode of the panel
    DWORD panelWidth;
    DWORD panelHeight;
    DWORD centre;       // 1: the mode is centred in the panel timing, 0: scaled
    DWORD dualChannel;  // the panel takes two LVDS channels
    DWORD lsbPanel;
    DWORD flagBit0;
    DWORD ttlPanel;
    DWORD PortPowerMask;
    DWORD PortSourceMask;
    DWORD nativeModeRow;  // ModeTimingTable row that drives the panel
};

extern LcdDeviceInfo LcdDevices[MAX_OUTPUT_INSTANCES];
extern DWORD LcdDeviceCount;

// The panels the board may carry, by LCD1PanelSizeIndex / LCD2PanelSizeIndex.
extern const PanelTableRow PanelTable[PANEL_TABLE_ROWS];
// Power-sequence delays TD0-TD3 in milliseconds, by a row's delay set.
constexpr DWORD PANEL_DELAY_SETS = 4;
extern const DWORD PanelDelaySets[PANEL_DELAY_SETS][4];
// The delays of a panel row's set; null when the row names no set.
const DWORD* FindPanelDelaySet(const PanelTableRow& row);

// Where an LT10 may answer, in probe order, and its patches per chip.
constexpr DWORD LT10_PROBE_PORTS = 5;
extern const BYTE LT10ProbeTable[LT10_PROBE_PORTS];
// A patch word is register | mask << 8 | value << 16; lists end with LT10_LIST_END.
constexpr DWORD LT10_LIST_END = 0xFFFFFF;
struct LT10PanelPatches {
    DWORD panelCode;
    const DWORD* patches;
};
struct LT10PatchRow {
    DWORD chipId;
    DWORD reserved;
    const LT10PanelPatches* list;  // ends with a panelCode of LT10_LIST_END
};
constexpr DWORD LT10_PATCH_ROWS = 5;
extern const LT10PatchRow LT10PatchTable[LT10_PATCH_ROWS];

void InitLvds();
void SetLcdInfo();
void SetLcdMode(DWORD mask);
void EnableLcd(DWORD mask);
void DisableLcd(DWORD mask);

// The LT10 words of a skew record (the first and second LT10 in record order).
void SaveLT10ClockSkew(SkewSettings& skew);
void RestoreLT10ClockSkew(const SkewSettings& skew);

// The operations the panel path is built of.
// First LCD index whose bit the mask holds, or -1.
int LcdIndexOfMask(DWORD mask);
void InitLT10(DWORD mask);
void WriteLT10PowerSequence(DWORD mask, DWORD td0, DWORD td1, DWORD td2, DWORD td3, DWORD td4);
// The mode's active area in the middle of the panel's timing, the panel's
// totals and blank and sync widths kept.
TimingWords CentreModeInPanelTiming(const TimingWords& mode, const TimingWords& panel);
void SetLcdDriveRegisters(DWORD mask);
void SetRK50PanelScaling(DWORD mask);
void SetShrinkOutputSize(DWORD mask, ShrinkRecord* record);
void ApplyLT10PanelPatches(DWORD mask);
