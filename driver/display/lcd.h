// The LCD output: flat panels on the chipset's LVDS path (kind 1), on an LT10
// LVDS transmitter (kind 2) or on the integrated panel ports (kind 3). LCDs
// have no sink detection. Instance i owns DeviceMask bit 0x02 << 8i.
#pragma once

#include "driver/display/output_manager.h"
#include "platform/types.h"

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

void InitLvds();
void SetLcdInfo();
void SetLcdMode(DWORD mask);
void EnableLcd(DWORD mask);
void DisableLcd(DWORD mask);
