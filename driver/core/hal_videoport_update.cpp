// Starting, updating and stopping a port's capture: the port's video-port
// units get the three auto-flip surfaces as capture buffers and run their
// update with the request's mode.
#include <iterator>

#include "driver/core/debug_zones.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/overlay/overlay_chain.h"
#include "platform/gpe/ddgpe_surf.h"

namespace {

constexpr DWORD CAPTURE_BUFFERS = std::size(VideoPortUnit{}.CaptureBuffers);

bool TakesBuffers(DWORD flags) {
    return flags == DDRAWI_VPORTSTART || flags == DDRAWI_VPORTUPDATE;
}

bool HasCaptureBuffers(const VideoPortUnit* unit) {
    return unit->CaptureBuffers[0] != 0;
}

// Calls `visit` with every video-port item of the port's capture chains.
template <typename Visit>
void ForEachPortItem(DWORD port, Visit visit) {
    OverlayChainInfo chains{};
    FindCaptureOverlayChain(&chains, port);
    for (DWORD i = 0; i < chains.count; ++i)
        for (OverlayChainItem* item = chains.chains[i]->Head; item; item = item->Downstream)
            if (item->Type == ITEM_VIDEO_PORT && item->Engine) visit(item, static_cast<VideoPortUnit*>(item->Engine));
}

// The video-memory offsets of the first three auto-flip surfaces; false when
// the request does not bring three surfaces of the driver's.
bool AutoflipOffsets(const DDHAL_UPDATEVPORTDATA* pd, DWORD (&offsets)[CAPTURE_BUFFERS]) {
    if (pd->dwNumAutoflip < CAPTURE_BUFFERS || !pd->lplpDDSurface) return false;
    for (DWORD i = 0; i < CAPTURE_BUFFERS; ++i) {
        DDGPESurf* surface = DDGPESurf::GetDDGPESurf(pd->lplpDDSurface[i]);
        if (!surface) return false;
        offsets[i] = surface->OffsetInVideoMemory();
    }
    return true;
}

}  // namespace

DWORD HalUpdateVideoPort(DDHAL_UPDATEVPORTDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalUpdateVideoPort"));
    if (!pd->lpVideoPort) {
        pd->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    const DWORD port = pd->lpVideoPort->ddvpDesc.dwVideoPortID;

    // A port writes three buffers in turn: a start without three surfaces
    // would have it capture into offsets nobody gave. Refused before any
    // unit changes.
    DWORD offsets[CAPTURE_BUFFERS] = {};
    if (TakesBuffers(pd->dwFlags)) {
        bool needsBuffers = false;
        ForEachPortItem(port, [&](OverlayChainItem*, VideoPortUnit* unit) { needsBuffers |= !HasCaptureBuffers(unit); });
        if (needsBuffers && !AutoflipOffsets(pd, offsets)) {
            pd->ddRVal = E_INVALIDARG;
            return DDHAL_DRIVER_HANDLED;
        }
    }

    ForEachPortItem(port, [&](OverlayChainItem* item, VideoPortUnit* unit) {
        if (TakesBuffers(pd->dwFlags) && !HasCaptureBuffers(unit))
            for (DWORD i = 0; i < CAPTURE_BUFFERS; ++i) unit->CaptureBuffers[i] = offsets[i];
        ConvertOverlayItemFlags(item, pd, CONVERT_VIDEO_PORT);
        if (unit->Update) unit->Update(unit);
    });
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}
