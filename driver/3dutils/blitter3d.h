// The 3D blitter: the 3D engine lent to rotation, shrink output, overlay
// rotation and alpha blending. One exists, created by the first device
// object's construction, and never deleted.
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

struct Present3DParams;

// Slot 0: waits for the 3D engine (older chips) or flushes it (newer chips);
// returns the engine's busy bits as it left them.
using Wait3DRoutine = DWORD (*)();
// Slot 1: copies, scales and rotates a rectangle between two video-memory surfaces.
using Blt3DRoutine = DWORD (*)(Tamber* device, DWORD srcOffset, DWORD dstOffset, DWORD srcPitch, DWORD dstPitch,
                               DWORD srcFormat, DWORD dstFormat, DWORD srcWidth, DWORD srcHeight, Blt3DRect src,
                               Blt3DRect dst, DWORD sampling, DWORD rotation, DWORD waitIdle, DWORD flags);
// Slot 2: blends one rectangle onto another with the 3D engine (present3d.h).
using Present3DRoutine = void (*)(const Present3DParams* params);

class Blitter3D {
public:
    // Leaves the routine slots empty; Init3DBlitter fills them.
    Blitter3D();

    // Enter and leave the shared 3D lock.
    void Lock();
    void Unlock();

    // Plays the command runs in [start, end) into the register window with the
    // CPU, waiting for the engine before every run: the path of every 3D
    // stream while the command buffer is off.
    void ReplayCommandBuffer(const DWORD* end, const DWORD* start);

    Wait3DRoutine waitOrFlush;
    Blt3DRoutine blt3D;
    Present3DRoutine present;
    CRITICAL_SECTION* lock3D;  // shared with the outside Direct3D Mobile driver
};

// Initialises the 3D lock, programs the chip's 3D engine defaults and installs
// the routine slots by ChipId. On chips without a 3D engine (RK30, RK40) it
// writes nothing and the slots stay empty.
void Init3DBlitter(Blitter3D* blitter);

// Engine status: the busy bits of register 0x400 (EngineBusyMask | 3).
DWORD Read3DStatus();
// Spins until the engine is idle (no time limit), then reads the status once more.
DWORD Wait3DIdle();
// Flushes the 3D engine (register 0x6C) without waiting: a one-pair register
// run with the command buffer on, a direct write with it off.
DWORD Flush3D();
