// The routines of the newer 2D engine, each in its direct and its
// command-run build (newer2d::DirectBuild, newer2d::CommandRunBuild).
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

class GPESurf;

namespace newer2d {

// Where the chips' variants of a routine differ.
enum class CopyVariant {
    RK70,  // RK60 and RK70
    RK80,  // clears the rotation code in the mode; the colour key also sets bit 13
};

// Where the chips' builds of the host-data blits differ: the set-up reserve
// of their command runs, RK60's direct vMonoXfer (it emulates sources that do
// not start a row) and RK80's 1-bpp data runs.
enum class HostVariant { RK60, RK70, RK80 };

template <class Build>
SCODE vSolidFill(GPEBltParms* parms);

// Reads RealizedPattern; an 8-bpp destination with a brush origin x other
// than 0 is emulated.
template <class Build>
SCODE vPatFill(GPEBltParms* parms);

template <class Build, CopyVariant Variant>
SCODE vScreenToScreenBlt(GPEBltParms* parms);

// Host-data blits. vMonoXfer and v8BppXfer need pLookup; the front end
// chooses them only with one.
template <class Build, HostVariant Variant>
SCODE vMonoXfer(GPEBltParms* parms);
template <class Build, HostVariant Variant>
SCODE v8BppXfer(GPEBltParms* parms);
template <class Build, HostVariant Variant>
SCODE vNativeXfer(GPEBltParms* parms);

// Host data under the realised pattern (RealizedPattern) or, for the 8-bpp
// source, a solid brush. Both need pLookup; the front end chooses them only
// with one. vPatMonoXfer's RK60 and RK70 variants are its direct builds (RK80
// takes RK70's); the three differ in their command-run reserves.
template <class Build, HostVariant Variant>
SCODE vPatMonoXfer(GPEBltParms* parms);
template <class Build, HostVariant Variant>
SCODE vPat8BppXfer(GPEBltParms* parms);

// A solid colour through a 1-bpp mask (ROP4 0xAAF0); the variants as
// vPatMonoXfer's, RK60's direct build realigning masks that do not start at
// pixel 0.
template <class Build, HostVariant Variant>
SCODE vImagePatFill(GPEBltParms* parms);

// A small 8-bpp copy by the CPU once the engine is idle, every pixel through
// pLookup; one routine for RK60, RK70 and RK80.
SCODE XferFastCopy(GPEBltParms* parms);

}  // namespace newer2d

// One routine for the three chips; it chooses its build at each call.
DWORD ClearVideoMemoryRect(DWORD offset, DWORD dimension, DWORD pitch, GPESurf* surface);
