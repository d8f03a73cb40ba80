// The 3D blitter: the 3D engine lent to rotation, shrink output, overlay
// rotation and alpha blending. One exists, created by the first device
// object's construction.
#pragma once

#include "platform/threads.h"
#include "platform/types.h"

class Tamber;

struct Blt3DRect {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct PresentRequest;

// Slot 0: waits for the 3D engine (older chips) or flushes it (newer chips).
using Wait3DRoutine = void (*)();
// Slot 1: copies, scales and rotates a rectangle between two video-memory surfaces.
using Blt3DRoutine = DWORD (*)(Tamber* device, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch,
                               DWORD srcFormat, DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src,
                               Blt3DRect dst, DWORD sampling, DWORD rotation, DWORD waitIdle, DWORD flags);
// Slot 2: blends one rectangle onto another with the 3D engine.
using Present3DRoutine = void (*)(const PresentRequest* request);

class Blitter3D {
public:
    Blitter3D();

    Wait3DRoutine waitOrFlush;
    Blt3DRoutine blt3D;
    Present3DRoutine present;
    CRITICAL_SECTION* lock3D;  // shared with the outside Direct3D Mobile driver
};

// Initialises the 3D lock, programs the chip's 3D engine defaults and installs
// the three routine slots by ChipId.
void Init3DBlitter(Blitter3D* blitter);
