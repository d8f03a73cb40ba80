// The display driver's debug zones, registered under "DDI Driver". Method and
// surface traces of the driver core and the 2D code test these; errors, the
// version banner and power traces print without a zone test.
#pragma once

#include "platform/debug.h"

extern DBGPARAM dpCurSettings;

#define ZONE_ENTER_EXIT DEBUGZONE(4)  // 0x10
#define ZONE_INIT DEBUGZONE(5)        // 0x20
#define ZONE_SURFACE DEBUGZONE(8)     // 0x100
#define ZONE_2D DEBUGZONE(14)         // 0x4000
