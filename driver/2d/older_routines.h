// The routines of the older 2D engine (RK10, RK20, RK50), each in its direct
// and its command-run build (older2d::DirectBuild, older2d::CommandRunBuild),
// and the block routines the driver core calls with plain offsets, which
// choose their transport at every call.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/gpe/line_parms.h"
#include "platform/types.h"

class GPESurf;

namespace older2d {

// Returns with the engine idle.
template <class Build>
SCODE vSolidFill(GPEBltParms* parms);

// Reads RealizedPattern; returns as soon as the command is issued.
template <class Build>
SCODE vPatFill(GPEBltParms* parms);

template <class Build>
SCODE vScreenToScreenBlt(GPEBltParms* parms);

// Host-data blits: each programs the operation and hands its source rows to
// the routine table's vImageTransfer or v8BppImageTransfer; the mask fill's
// direct build pushes its mask itself, to rising window addresses.
template <class Build>
SCODE vMonoXfer(GPEBltParms* parms);
template <class Build>
SCODE vPatMonoXfer(GPEBltParms* parms);
template <class Build>
SCODE v8BppXfer(GPEBltParms* parms);
template <class Build>
SCODE vNativeXfer(GPEBltParms* parms);
template <class Build>
SCODE vPat8BppXfer(GPEBltParms* parms);
template <class Build>
SCODE vImagePatFill(GPEBltParms* parms);

// A small 8-bpp copy by the CPU once the engine is idle, every pixel through
// pLookup; one routine for both builds.
SCODE v8bppXferFastCopy(GPEBltParms* parms);

// One segment of the class library's line path; 0 when the engine drew it,
// else the emulated line's result.
template <class Build>
SCODE AcceleratedSolidLine(GPELineParms* parms);

// A w x h block from offset s to offset d, both of `pitch` bytes a row, in the
// mode's depth; the key colour selects the source pixels that are copied.
DWORD CopyVideoMemory(DWORD s, DWORD d, DWORD w, DWORD h, DWORD key, DWORD pitch);
// The destination rectangle's size, from the source rectangle's left and top.
DWORD CopyVideoMemoryRect(DWORD s, DWORD d, DWORD srcLeft, DWORD srcTop, DWORD srcRight, DWORD srcBottom,
                          DWORD dstLeft, DWORD dstTop, DWORD dstRight, DWORD dstBottom, DWORD srcPitch,
                          DWORD dstPitch);
// Zeroes a block given in video-memory terms; the surface gives the depth.
DWORD ClearVideoMemoryRect(DWORD d, DWORD dimension, DWORD pitch, GPESurf* surface);

}  // namespace older2d
