// Placeholder until the overlay chains are built: the trace is printed, but
// there is no chain to apply again at power-on.
#include "driver/overlay/overlay_power.h"

#include "platform/debug.h"

void PowerHandler_Overlay(Tamber* /*device*/, int off) {
    RETAILMSG(1, (u"Tamber: PowerHandler_Overlay:%d, off\r\n", off));
}
