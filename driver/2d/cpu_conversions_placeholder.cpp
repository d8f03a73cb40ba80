// Placeholder until the CPU conversions are built: the 24-to-32-bpp copy
// hands the blit to the emulated path, which converts it the library's way.
#include "driver/2d/cpu_conversions.h"

#include "driver/core/device_objects.h"
#include "driver/core/tamber.h"

SCODE BltCvt24To32(GPEBltParms* parms) { return FirstDevice->EmulatedBltWrapper(parms); }
