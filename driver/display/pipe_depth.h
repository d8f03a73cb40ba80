// The depth bits a pipe's mode set writes: SR15 (mask 0xFE) for IGA1, CR67
// bits 6-7 for IGA2; every output's mode set writes them the same way.
#pragma once

#include "driver/core/regs/output_regs.h"
#include "platform/types.h"

struct PipeDepthBits {
    DWORD bpp;
    BYTE iga1;
    BYTE iga2;
};
inline constexpr PipeDepthBits PIPE_DEPTHS[] = {
    {8, outputs::SR15_DEPTH_8, outputs::CR67_DEPTH_8},
    {16, outputs::SR15_DEPTH_16, outputs::CR67_DEPTH_16},
    {32, outputs::SR15_DEPTH_32, outputs::CR67_DEPTH_32},
};

// Null for a depth the pipes do not scan out.
inline const PipeDepthBits* PipeDepthOf(DWORD bpp) {
    for (const PipeDepthBits& d : PIPE_DEPTHS)
        if (d.bpp == bpp) return &d;
    return nullptr;
}

// The depth of the pipe (1 IGA1, 2 IGA2) for the mode's bits a pixel; at
// 8 bpp IGA2 also takes the default palette. A depth the pipes do not scan
// out writes nothing.
void SetPipeDepth(int pipe, DWORD bpp);
