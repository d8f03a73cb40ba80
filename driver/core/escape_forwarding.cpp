// Escapes the driver core only hands on: the overlay chain's sub-picture
// requests, by sub-code, and the creation of the Direct3D Mobile proxy.
#include <iterator>

#include "driver/core/escape_handlers.h"
#include "driver/core/escape_services.h"

namespace {

constexpr DWORD FIRST_SUBPICTURE_CODE = 0x5011;
constexpr SubpictureHandler SUBPICTURE_HANDLERS[] = {
    HandleSubpicGetVideoSize, HandleSubpicAllocSurface, HandleSubpicAllocPalette, HandleSubpicSetSurface,
    HandleSubpicLoadPalette,  HandleSubpicSetControl,   HandleSubpicSetPitch,     HandleSubpicFree,
    HandleSubpicQueryWindows, HandleSubpicHide,         HandleSubpicShow,
};

}  // namespace

int HandleOverlayChainEscape(const EscapeBuffer& in) {
    if (!in.HoldsWords(1)) return RefuseEscape();
    const DWORD index = in.Word(0) - FIRST_SUBPICTURE_CODE;
    if (index < std::size(SUBPICTURE_HANDLERS)) SUBPICTURE_HANDLERS[index](in.Size(), in.Data());
    return 1;
}

int HandleCreateD3DMProxy(EscapeBuffer& in) {
    // The proxy's address goes back in the caller's first word, which must
    // hold a pointer.
    if (!in.Holds(sizeof(D3DMProxy*))) return RefuseEscape();
    // A proxy whose initialisation failed has no services to run: the
    // caller gets null, as when none could be allocated.
    D3DMProxy* proxy = NewD3DMProxy();
    if (proxy && InitD3DMProxy(proxy) != 0) {
        DeleteD3DMProxy(proxy);
        proxy = nullptr;
    }
    in.Put(0, &proxy, sizeof proxy);
    return 1;
}
