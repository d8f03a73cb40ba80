// The driver's start-up configuration: the values read from the registry key
// HKEY_LOCAL_MACHINE\Drivers\Display\Tamber, the chip capabilities, the straps
// and the CPU level. Everything here is zero at load and written once, in the
// start-up of device object 0, except where a value is read where it is used.
#pragma once

#include "platform/types.h"

extern const WCHAR DriverRegistryKey[];  // u"Drivers\\Display\\Tamber"

// One global per value of the start-up table, named as the registry value.
extern DWORD SetModeByEDID;      // 0 DisplayModeNum, 1 common EDID mode, 2 best EDID mode
extern DWORD PreferBpp;
extern DWORD DisplayModeNum;     // start row of ModeTimingTable
extern DWORD IsMobile;
extern DWORD AMRDigitalInterface;
extern DWORD SupportDualLVDS;
extern DWORD PCIEI2CPort;
extern DWORD SupportMAMM;        // read; no behaviour depends on it
extern DWORD SwitchDisplayOrder;
extern DWORD MotherBoardType;
extern DWORD UseShrink;
extern DWORD Shrink_Device;
extern DWORD VirtualScreen;      // 0 none, 1 double width, 2 double height
extern DWORD IGA1Scaling_XContraction;
extern DWORD IGA1Scaling_YContraction;
extern DWORD IGA2Scaling_XContraction;
extern DWORD IGA2Scaling_YContraction;
extern DWORD Dorva_WC_Disable;   // RK70: the frame buffer is not write-combined
extern DWORD FlashVideoHWAccelerated;

extern DWORD PipeMode;           // 4 with two device objects, else 2; 0 without the key
extern DWORD DpMaxLinkRate;      // 2 = 2.7 Gbps
extern DWORD DpMaxLaneCount;
extern DWORD EmbeddedTvStrap;    // the board wires the chip's embedded TV encoder

// Reads one DWORD of the driver key; `fallback` when the key or the value is
// missing or the value is not a 4-byte DWORD.
DWORD ReadDriverDword(LPCWSTR name, DWORD fallback = 0);

void ReadDriverRegistry();
void SetChipCaps();
void ProbeChipStraps();
// 7 with SSE2, 3 with SSE, 1 with MMX, else 0; loads MXCSR with 0x9F80 when SSE is there.
DWORD DetectCpuFeatures();
void InitSR2C();

// One device object driving several outputs without a doubled desktop.
bool IsSplitDual();
