// The CPU copy both engines' routine sets install for small 8-bpp sources
// copied as they are (newer2d::XferFastCopy, older2d::v8bppXferFastCopy).
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

// Waits with `waitIdle`, the chip's engine wait, before it touches memory;
// every pixel through pLookup; reaches a surface the hardware keeps turned
// through a direct-access window, and hands the blit to the engine's
// v8BppXfer when no window is free. A destination of another depth than 8,
// 16 or 32 bpp gets nothing. Returns 0, or the engine routine's result.
SCODE FastCopy8Bpp(GPEBltParms* parms, void (*waitIdle)());
