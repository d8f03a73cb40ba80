// The steps of shrink output between the entries of shrink.h: the settings
// and their persistence, the rectangles of the refresh, the surfaces and the
// refresh thread. Shared by the shrink sources and their tests only.
#pragma once

#include "driver/3dutils/blitter3d.h"
#include "driver/core/shrink.h"
#include "platform/types.h"

class GPESurf;
struct OverlayChainInfo;

// The record's output width and height (OutputSize).
inline DWORD ShrinkOutputWidth(const ShrinkRecord& r) {
    return r.OutputSize >> 16;
}
inline DWORD ShrinkOutputHeight(const ShrinkRecord& r) {
    return r.OutputSize & 0xFFFF;
}

// The shrink mode code of the output of the mask: its TV standard or HDMI
// mode index, or the fixed codes of LCD, DVI and DisplayPort; 0 for none.
DWORD ShrinkModeCode(DWORD mask);

// Ranges, steps and centres from OutputSize, the stored settings when they
// were made for this output and mode (else the centres), then the scale.
void SetupShrinkEngine(ShrinkRecord* record, DWORD mask);
// The pipe's four stored settings into the record; the centres when any of
// them is missing.
void ReadShrinkAdjustments(ShrinkRecord* record);
// 1 when the stored settings were made for the output of the mask in its
// current mode; else the record takes the mask and the output's mode code.
// Either way the mask joins ShrinkDevices.
DWORD ReadShrinkRegistry(ShrinkRecord* record, DWORD mask);
// Shrink_Device, the pipe's mode value and its four settings, stopping at
// the first write that fails.
void SaveShrinkRegistry(const ShrinkRecord* record);
// Clamps, saves and derives the cuts and shifts; marks the record changed.
DWORD ComputeShrinkScale(ShrinkRecord* record);

// The source the pipe copies and the surface it shows, into the record and
// DesktopStartOffsets.
void ComputeShrinkOffsets(ShrinkRecord* record);
// The destination contracted and moved by the settings, clipped to the
// output, the source trimmed in proportion to what was cut off.
void ClipShrinkRects(Blt3DRect* source, Blt3DRect* destination, const ShrinkRecord* record);
// Zeroes what lies around the picture on the shrink surface.
void ClearShrinkBorders(GPESurf* surface, LONG left, LONG top, LONG right, LONG bottom, const ShrinkRecord* record);

// A surface of the output's size in the current mode's format, in video
// memory; null when there is none.
GPESurf* AllocShrinkBuffer(const ShrinkRecord* record);
// Deletes the surface (if any) and nulls the reference.
void DeleteSurfaceRef(GPESurf** surface);

// What a pass copies: the desktop picture the thread read at its start
// (pitch, format code, width, height) and the rectangles of the last change.
struct ShrinkCopy {
    DWORD sourcePitch;
    DWORD sourceFormat;
    DWORD sourceWidth;
    DWORD sourceHeight;
    Blt3DRect src;
    Blt3DRect dst;
};
// RK10 and RK20: the destination keys of the active overlay chains shown on
// the record's pipe, at most two, into keys; their number.
DWORD CollectShrinkKeys(const ShrinkRecord* record, const OverlayChainInfo& chains, DWORD keys[2]);
// Both work surfaces of the keyed copy, made where missing; false when one
// cannot be made.
bool MakeKeySurfaces(ShrinkRecord* record);
// The keyed copy of RK10 and RK20 (both work surfaces exist): the desktop
// point-sampled into KeySurfaceA and filtered into KeySurfaceB, A's pixels
// of each key laid over B, and B's picture rectangle into the shrink surface.
void CopyShrinkKeyed(const ShrinkRecord* record, const ShrinkCopy& copy, const DWORD* keys, DWORD count);

// Starts the record's refresh thread at its creator's priority.
void StartShrinkRefresh(ShrinkRecord* record);
// The thread body; ends returning 0 once Running is 0.
DWORD ShrinkRefresh(LPVOID record);
// With two device objects: the pointer shape and position applied again
// when the hardware cursor plane has moved to the other pipe. The flags are
// the thread's own, one per pipe.
void RefreshPointerOnPipeChange(DWORD flags[2]);
