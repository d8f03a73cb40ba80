// Turning a DirectDraw request's flags into the settings of a chain's stages.
#include "driver/core/hal_overlay_surface.h"
#include "driver/overlay/overlay_chain.h"
#include "platform/debug.h"

void CovertOverlayChainFlags(OverlayChain* chain, const void* request, DWORD mode) {
    if (!chain) {
        RETAILMSG(1, (u"CovertOverlayChainFlags, lpOverlayChain NULL!!\n"));
        return;
    }
    for (OverlayChainItem* it = chain->Head; it; it = it->Downstream)
        if (it->Type == ITEM_ROTATE_3D || it->Type == ITEM_HQV || it->Type == ITEM_VIDEO_WINDOW)
            ConvertOverlayItemFlags(it, request, mode);
}
