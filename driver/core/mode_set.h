// The mode set and the device operations around it, as the rest of the
// driver sees them: the shared video heap, the power state, the default
// palette of 8-bit modes, the 2D engine mode word and its set-up at every
// mode set and power-on, the device's own power handling, and the idiom
// every thread starter uses for its thread's priority.
#pragma once

#include "platform/gpe/gpe_types.h"
#include "platform/types.h"

class SurfaceHeap;
class Tamber;

// First-fit heap over the first UsableVideoMemory bytes of video memory. Made
// by device object 0's first mode set and kept for the driver's life: every
// device object's surfaces come from it, so it is never rebuilt under them.
extern SurfaceHeap* VideoHeap;

constexpr DWORD POWER_STATE_ON = 1;
constexpr DWORD POWER_STATE_OFF = 4;
extern DWORD PowerState;

// The 256 entries an 8-bit mode starts with: the twenty fixed system colours
// at 0-9 and 246-255, the class library's default palette between them.
const PALETTEENTRY* DriverDefaultPalette();

// EngineMode bits: the depth in bits 8-9, the rotation code in bits 0-1.
constexpr DWORD ENGINE_MODE_16BPP = 0x100;
constexpr DWORD ENGINE_MODE_32BPP = 0x300;
constexpr DWORD ENGINE_MODE_SMALL = 0x4000;  // width before rotation below SMALL_MODE_WIDTH
constexpr DWORD SMALL_MODE_WIDTH = 600;

// Computes the device's EngineMode from its current mode and resets the
// chip's 2D engine with it; device object 0 first makes the pattern pool.
// 0 when the pool cannot be made or the depth is not 8, 16 or 32 bits, else 1.
DWORD Setup2DEngineMode(Tamber* device);
// The engine's mode word for a surface format on the device (no rotation
// bits); 0 for formats other than 8, 16 and 32 bits.
DWORD EngineModeForFormat(const Tamber* device, EGPEFormat format);

// The device's own share of a power change: off keeps the pointer's
// position; on sets the engine mode up again and restores the pointer planes.
void DevicePowerHandler(Tamber* device, BOOL off);

// The current-thread pseudo-handle (65), whose priority a new thread gets.
HANDLE CurrentThreadHandle();
