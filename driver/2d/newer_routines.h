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

template <class Build>
SCODE vSolidFill(GPEBltParms* parms);

// Reads RealizedPattern; an 8-bpp destination with a brush origin x other
// than 0 is emulated.
template <class Build>
SCODE vPatFill(GPEBltParms* parms);

template <class Build, CopyVariant Variant>
SCODE vScreenToScreenBlt(GPEBltParms* parms);

}  // namespace newer2d

// One routine for the three chips; it chooses its build at each call.
DWORD ClearVideoMemoryRect(DWORD offset, DWORD dimension, DWORD pitch, GPESurf* surface);
