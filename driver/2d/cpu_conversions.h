// CPU copies that convert between pixel formats while the engine is idle.
#pragma once

#include "platform/gpe/blt_parms.h"

// 24-bpp source to a 32-bpp destination; installed by the front end itself,
// not through BltRoutineTable.
SCODE BltCvt24To32(GPEBltParms* parms);
