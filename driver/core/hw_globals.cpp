/*
 * Defines the storage behind the shared hardware state. Nothing has an initializer, so static
 * initialization zeroes it all before any code runs, and both object pointers stay null until
 * start-up sets them.
 */
#include "driver/core/hw_globals.h"

PciLocation GraphicsPciLocation;
DWORD ChipId;

DWORD MmioPhysical;
PUCHAR MmioBase;
DWORD DecodeMmioPhysical;
PUCHAR DecodeMmioBase;
DWORD FrameBufferPhys;
DWORD VideoMemorySize;
PUCHAR FrameBufferBase;
DWORD UsableVideoMemory;
DWORD VideoRegOffset;
DWORD TvEncoderBufferOffset;
DWORD DecodeFirmwareOffset;
DWORD KernelQueryValue;

DWORD ModeTimingId;
DWORD ModeWidth;
DWORD ModeHeight;
DWORD ModeBpp;
DWORD ModeRefresh;

DWORD ChipCaps;
DWORD PllClass;
DWORD CursorPlaneCaps;
DWORD OverlayStageFlag;
DWORD HostBridgeId;
DWORD ChipRevision;
DWORD CpuFeatures;

Blitter3D* Blitter3DInstance;
CmdManager* CmdManagerInstance;
