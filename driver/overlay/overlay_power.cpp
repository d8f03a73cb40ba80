/*
 * Traces a power change and, at power-on, has UpdateActiveOverlayChain go through the active
 * chains.
 */
#include "driver/overlay/overlay_power.h"

#include "driver/overlay/overlay_chain.h"
#include "platform/debug.h"

void PowerHandler_Overlay(Tamber* /*device*/, int off) {
    RETAILMSG(1, (u"Tamber: PowerHandler_Overlay:%d, off\r\n", off));
    if (!off) UpdateActiveOverlayChain();
}
