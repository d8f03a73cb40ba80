// Placeholder: no video port is offered yet. Every video-port callback
// answers E_NOTIMPL, so that no caller is told a port exists or was set up;
// the connection types, formats, bandwidth, capture start and colour
// commands are not built.
#include "driver/core/debug_zones.h"
#include "driver/core/hal_callbacks.h"

namespace {

template <typename Data>
DWORD NoVideoPort(Data* pd, const WCHAR* name) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", name));
    pd->ddRVal = E_NOTIMPL;
    return DDHAL_DRIVER_HANDLED;
}

}  // namespace

DWORD HalCanCreateVideoPort(DDHAL_CANCREATEVPORTDATA* pd) {
    return NoVideoPort(pd, u"HalCanCreateVideoPort");
}

DWORD HalCreateVideoPort(DDHAL_CREATEVPORTDATA* pd) {
    return NoVideoPort(pd, u"HalCreateVideoPort");
}

DWORD HalGetVideoPortBandwidth(DDHAL_GETVPORTBANDWIDTHDATA* pd) {
    return NoVideoPort(pd, u"HalGetVideoPortBandwidth");
}

DWORD TamberGetVideoPortInputFormats(DDHAL_GETVPORTINPUTFORMATDATA* pd) {
    return NoVideoPort(pd, u"TamberGetVideoPortInputFormats");
}

DWORD HalGetVideoPortOutputFormats(DDHAL_GETVPORTOUTPUTFORMATDATA* pd) {
    return NoVideoPort(pd, u"HalGetVideoPortOutputFormats");
}

DWORD HalGetVideoPortConnectInfo(DDHAL_GETVPORTCONNECTDATA* pd) {
    return NoVideoPort(pd, u"HalGetVideoPortConnectInfo");
}

DWORD HalDestroyVideoPort(DDHAL_DESTROYVPORTDATA* pd) {
    return NoVideoPort(pd, u"HalDestroyVideoPort");
}

DWORD HalUpdateVideoPort(DDHAL_UPDATEVPORTDATA* pd) {
    return NoVideoPort(pd, u"HalUpdateVideoPort");
}

DWORD HalGetVideoSignalStatus(DDHAL_GETVPORTSIGNALDATA* pd) {
    return NoVideoPort(pd, u"HalGetVideoSignalStatus");
}

DWORD HalColorControl(DDHAL_VPORTCOLORDATA* pd) {
    return NoVideoPort(pd, u"HalColorControl");
}
