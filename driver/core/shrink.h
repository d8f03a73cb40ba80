// Shrink output: the per-pipe records of the shrink refresh. The first device
// object creates them zeroed at start-up when UseShrink is set. Handles and
// surfaces are pointer-sized on the 64-bit host; the rest are 32-bit words.
#pragma once

#include "platform/types.h"

class GPESurf;

struct ShrinkRecord {
    DWORD Running;       // 1 while the refresh thread should run
    DWORD Pipe;          // 1 IGA1, 2 IGA2 while shrink is set up, else 0
    DWORD SourceOffset;  // desktop picture that is copied
    DWORD TargetOffset;  // shrink surface the pipe scans out
    HANDLE Thread;       // refresh thread
    DWORD DeviceMask;
    DWORD Mode;          // shrink mode code of the output
    DWORD reserved7;
    DWORD xContractionRange, yContractionRange;
    DWORD xContraction, xContractionCentre, xContractionSteps;
    DWORD yContraction, yContractionCentre, yContractionSteps;
    DWORD xContractionStep, yContractionStep;
    DWORD xCut, yCut;
    DWORD xPositionRange, yPositionRange;
    DWORD xPosition, xPositionCentre, xPositionSteps;
    DWORD yPosition, yPositionCentre, yPositionSteps;
    DWORD xPositionStep, yPositionStep;
    DWORD xShift, yShift;
    DWORD Changed;       // the refresh thread must recompute its rectangles
    DWORD OutputSize;    // output width << 16 | output height
    GPESurf* ShrinkSurface;
    GPESurf* KeySurfaceA;  // RK10 and RK20: work surfaces for colour-keyed overlays
    GPESurf* KeySurfaceB;
};

// One per pipe, IGA1 first; null while shrink output is not allowed.
extern ShrinkRecord* ShrinkRecords[2];

// Outputs whose shrink is set up (zero at load).
extern DWORD ShrinkDevices;

// 1 when UseShrink is set, the driver key opens and its Shrink_Device value
// (read at each call, 0 when missing) is 0 or shares a bit with the mask.
DWORD GetShrinkDevice(DWORD mask);
// 0 while no active output shrinks; else bit 0: IGA1's record shrinks on
// IGA1, bit 1: IGA2's record shrinks on IGA2.
DWORD IsShrinkActive();
// Sets shrink up for the output whose pipe's record the output has filled in
// (Pipe, OutputSize): allocates the shrink surface and starts the refresh.
// 1 on success, 0 when the surface cannot be allocated.
DWORD AllocShrinkSurface(DWORD mask);
// Stops the shrink refresh of the pipe driving the mask's output.
void DisableShrink(DWORD mask);
// Ends the refresh threads of both records and waits for them; the surfaces
// and settings stay until DisableShrink. The threads take the 3D lock and
// poll the engine, so the module's unload calls this before the lock goes.
void StopShrinkRefresh();
// Places the two pipes' views on a VirtualScreen desktop of double width or
// height (VirtualScreen 1-4); other values leave the offsets.
void AdjustVirtualScreenOffset(DWORD* iga1Offset, DWORD* iga2Offset);
