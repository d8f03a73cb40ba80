// Driver-wide hardware state shared by every subsystem of the display driver.
// All of it is zero at load and written while device object 0 starts the
// hardware; later device objects only read it.
#pragma once

#include "platform/types.h"

class Blitter3D;
struct CmdManager;

// Bus, device and function of the display function.
struct PciLocation {
    DWORD bus;
    DWORD device;
    DWORD function;
};

// PCI device ids of the display function; every chip-specific branch compares these.
enum : DWORD {
    CHIP_RK10 = 0x3344,
    CHIP_RK20 = 0x3157,
    CHIP_RK30 = 0x3225,
    CHIP_RK40 = 0x3343,
    CHIP_RK50 = 0x3371,
    CHIP_RK60 = 0x1122,
    CHIP_RK70 = 0x5122,
    CHIP_RK80 = 0x7122,
};

extern PciLocation GraphicsPciLocation;
extern DWORD ChipId;

extern DWORD MmioPhysical;           // BAR1, the 8 MB register window
extern PUCHAR MmioBase;              // its virtual base; reached only through the accessors
extern DWORD DecodeMmioPhysical;     // RK80 decode-engine window (BAR0)
extern PUCHAR DecodeMmioBase;
extern DWORD FrameBufferPhys;        // frame-buffer BAR (BAR0, BAR2 on RK80)
extern DWORD VideoMemorySize;        // bytes, from the memory-size strap
extern PUCHAR FrameBufferBase;       // virtual base of the frame-buffer mapping
extern DWORD UsableVideoMemory;      // what the top-down reservations leave for the heap
extern DWORD VideoRegOffset;         // added to every video-window and HQV register offset
extern DWORD TvEncoderBufferOffset;  // 3 MB for the embedded TV encoder
extern DWORD DecodeFirmwareOffset;   // 512 KB for the RK80 decode engine
extern DWORD KernelQueryValue;

// The start mode row and its fields.
extern DWORD ModeTimingId;
extern DWORD ModeWidth;
extern DWORD ModeHeight;
extern DWORD ModeBpp;
extern DWORD ModeRefresh;

// Per-chip capabilities.
extern DWORD ChipCaps;
extern DWORD PllClass;
extern DWORD CursorPlaneCaps;
extern DWORD OverlayStageFlag;
extern DWORD HostBridgeId;
extern DWORD ChipRevision;
extern DWORD CpuFeatures;

// Objects created once by the start-up and never destroyed.
extern Blitter3D* Blitter3DInstance;      // the 3D blitter
extern CmdManager* CmdManagerInstance;    // the command-buffer manager
