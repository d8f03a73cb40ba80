// CPU copies that convert between pixel formats: 24-bpp, 5-6-5 and x-5-5-5
// sources into 32-bpp, 5-6-5 or x-5-5-5 destinations. They wait for the
// engine before touching memory, and reach surfaces the hardware keeps
// rotated through direct-access windows.
#pragma once

#include "platform/gpe/blt_parms.h"
#include "platform/types.h"

class Tamber;

// Driver-wide: set while a CPU routine holds a direct-access window for its
// destination or its source, cleared when it gives the window back.
extern DWORD DstWindowTaken;
extern DWORD SrcWindowTaken;

// BltRoutineTable entries; they follow device object 0's rotation.
SCODE BltCvt16To32(GPEBltParms* parms);
SCODE BltCvt15To32(GPEBltParms* parms);
SCODE BltCvt16To15(GPEBltParms* parms);
SCODE BltCvt15To16(GPEBltParms* parms);

// 24-bpp source to a 32-bpp destination; installed by the front end itself,
// not through BltRoutineTable, and run for the device it is called on.
SCODE BltCvt24To32(Tamber* device, GPEBltParms* parms);
