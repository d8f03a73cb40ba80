// Placeholder: the overlay callbacks succeed and do nothing yet. They do not
// build the source and destination descriptions, convert the overlay flags
// and colour keys, nor re-feed the surface's overlay chains; overlay
// surfaces themselves are not created yet.
#include "driver/core/debug_zones.h"
#include "driver/core/hal_callbacks.h"

DWORD HalUpdateOverlay(DDHAL_UPDATEOVERLAYDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalUpdateOverlay"));
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalSetOverlayPosition(DDHAL_SETOVERLAYPOSITIONDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalSetOverlayPosition"));
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}
