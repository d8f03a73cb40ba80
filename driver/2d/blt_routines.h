// BltRoutineTable: the driver-wide entries through which the drawing code
// reaches the chip's 2D engine. The rotation set-up of each device object
// fills them with the routine set of its chip (every object writes the same
// values); a null entry means the chip cannot do that operation and the
// callers draw it with the class library's emulation.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/gpe/line_parms.h"
#include "platform/types.h"

class GPESurf;

// A blit entry: the blit's record in, a status out (0).
using BltEntry = SCODE (*)(GPEBltParms* parms);
// Host-data pushes: (source, stride, row bytes, rows, framing) and, for 8-bpp
// sources, (source, stride, row bytes, rows, destination bytes per pixel, lookup).
using ImageTransferEntry = void (*)(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD framing);
using Image8BppTransferEntry = void (*)(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows,
                                        DWORD dstBytesPerPixel, const ULONG* lookup);
// Older-engine copies between video-memory blocks (the shrink output's).
using CopyVideoMemoryEntry = DWORD (*)(DWORD srcOffset, DWORD dstOffset, DWORD width, DWORD height, DWORD colorKey,
                                       DWORD pitch);
using CopyVideoMemoryRectEntry = DWORD (*)(DWORD srcOffset, DWORD dstOffset, DWORD srcLeft, DWORD srcTop,
                                           DWORD srcRight, DWORD srcBottom, DWORD dstLeft, DWORD dstTop,
                                           DWORD dstRight, DWORD dstBottom, DWORD srcPitch, DWORD dstPitch);
// Zero fill of a block given in video-memory terms: byte offset, dimension
// word ((height - 1) << 16 | (width - 1)), pitch in bytes, and the surface
// whose format sets the depth.
using ClearVideoMemoryEntry = DWORD (*)(DWORD offset, DWORD dimension, DWORD pitch, GPESurf* surface);
using SolidLineEntry = SCODE (*)(GPELineParms* parms);
// Copies a drawn rectangle of the primary into the rotated frame buffer.
using RotateRefreshEntry = void (*)(GPESurf* drawn, GPESurf* rotated, const RECTL* rect);

struct BltRoutineSet {
    BltEntry vMonoXfer;
    BltEntry v8BppXfer;
    BltEntry vNativeXfer;
    BltEntry vPatMonoXfer;
    BltEntry vPat8BppXfer;
    BltEntry vSolidFill;
    BltEntry vPatFill;
    BltEntry vImagePatFill;
    BltEntry vScreenToScreenBlt;
    ImageTransferEntry vImageTransfer;
    Image8BppTransferEntry v8BppImageTransfer;
    BltEntry XferFastCopy;
    BltEntry BltCvt15To16;
    BltEntry BltCvt15To32;
    BltEntry BltCvt16To15;
    BltEntry BltCvt16To32;
    CopyVideoMemoryEntry CopyVideoMemory;
    CopyVideoMemoryRectEntry CopyVideoMemoryRect;
    ClearVideoMemoryEntry ClearVideoMemoryRect;
    SolidLineEntry AcceleratedSolidLine;
    RotateRefreshEntry RotateRefreshRoutine;
};

// Null at load; nothing clears it.
extern BltRoutineSet BltRoutineTable;

// The newer engine's routine sets (RK60, RK70, RK80). Each takes the direct
// builds of the engine entries when the command-buffer manager is disabled,
// else their command-run builds, and stores the entries every chip shares.
void Set2DRoutinesRK60();
void Set2DRoutinesRK70();
void Set2DRoutinesRK80();
// The newer engine's solid line (RK60; RK70 and RK80), by the same flag.
void SetLineRoutineRK60();
void SetLineRoutineRK80();
// The older engine's sets (RK10 and RK20; RK50) and its solid line.
void Set2DRoutinesRK20();
void Set2DRoutinesRK50();
void SetLineRoutineRK20();
