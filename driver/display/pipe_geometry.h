// The per-pipe geometry every set-mode operation starts from: source and
// output size, scaling direction, contraction and centring offsets.
#pragma once

#include "platform/types.h"

struct PipeGeometry {
    DWORD upscale;         // 1: the output is larger than the source, the scaler enlarges
    DWORD downscale;       // 1: the output is smaller, the scaler reduces (ChipCaps 0x10)
    DWORD refresh;         // Hz
    DWORD bpp;
    DWORD sourceCode;      // ResolutionCode of the source
    DWORD sourceWidth;
    DWORD sourceHeight;
    DWORD outputCode;      // ResolutionCode of the output timing
    DWORD outputWidth;
    DWORD outputHeight;
    DWORD xContraction;    // pixels left free on each side of the output
    DWORD yContraction;
    DWORD hOffset;         // centring offsets
    DWORD vOffset;
};
static_assert(sizeof(PipeGeometry) == 14 * sizeof(DWORD));

// IGA1's record first. The contraction words come from the configuration.
extern PipeGeometry PipeGeometries[2];

// The six timing words of the mode-table form, each packing two 16-bit values
// (total/active, blank start/width, sync start/width; horizontal, then vertical).
struct TimingWords {
    DWORD hTotalActive, hBlank, hSync;
    DWORD vTotalActive, vBlank, vSync;
};

// Fills the geometry of the pipe that drives the output(s) of the mask and
// returns a copy of it.
PipeGeometry GetDeviceTiming(DWORD device);

// The timing with its active area reduced by the geometry's contraction on
// each side; totals and blank and sync widths unchanged.
TimingWords ContractTiming(const PipeGeometry& geometry, const TimingWords& timing);

// The line pitch of a pipe (1 IGA1, 2 IGA2) from its geometry's source width
// and depth, doubled in width for an odd VirtualScreen unless noVirtualWidth;
// a VirtualScreen layout also moves the start offset of the pipe's half.
// Returns 1.
DWORD ComputePipePitch(int pipe, DWORD* pitch, int noVirtualWidth);

// 1 while the current mode is a small one: the mode set sets it for modes
// narrower than 600 pixels, a CRT on IGA1 for the double-scan modes.
extern DWORD SmallModeFlag;
