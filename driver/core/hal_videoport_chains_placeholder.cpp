// Placeholder until the overlay chains exist: a port's capture is neither
// started nor stopped and no colour command reaches a chain. Both callbacks
// answer as for a port without a chain; only the configuration words change.
#include "driver/core/debug_zones.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_videoport.h"

DWORD HalUpdateVideoPort(DDHAL_UPDATEVPORTDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalUpdateVideoPort"));
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalColorControl(DDHAL_VPORTCOLORDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalColorControl"));
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}
