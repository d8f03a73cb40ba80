// Flipping an overlay surface: every chain that takes part is handed the
// planes of the new picture. A decode proxy whose caller keeps the picture
// in its own memory has it copied by PCI DMA into the rotation stage's
// previous buffer, through a page list the driver keeps while the caller's
// buffer stays the same.
#include <algorithm>

#include "driver/agp/dma.h"
#include "driver/core/decode_proxy.h"
#include "driver/core/hal_overlay_flip.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber_surf.h"
#include "driver/overlay/overlay_chain.h"
#include "platform/debug.h"

namespace {

bool IsProxy(DWORD format) {
    return format == FORMAT_YVU9_PROXY || format == FORMAT_DECODE_PROXY;
}

// A proxy picture shows one field when the record says it is interlaced.
void SetFieldFlags(DDHAL_FLIPDATA* pd, const DecodeProxyRecord* record) {
    pd->dwFlags &= ~(DDFLIP_EVEN | DDFLIP_ODD);
    if (record && (record->flags & PROXY_INTERLACED))
        pd->dwFlags |= (record->flags & PROXY_SECOND_FIELD) ? DDFLIP_ODD : DDFLIP_EVEN;
}

// Pages the engine may read for a caller: none of video memory, which
// belongs to the driver and to other processes' surfaces.
bool OutsideVideoMemory(const DmaPageEntry* pages, DWORD count) {
    const unsigned long long base = FrameBufferPhys, end = base + VideoMemorySize;
    for (DWORD i = 0; i < count; ++i) {
        const unsigned long long start = pages[i].physical, stop = start + pages[i].length;
        if (start < end && stop > base) return false;
    }
    return true;
}

// The surface's page list for the caller's picture, built again when the
// picture's address or size has changed; null when the range is not the
// caller's memory.
const ProxyPageList* PageListFor(TamberSurf* target, LPVOID picture, DWORD size) {
    ProxyPageList& list = target->PageList();
    if (list.pages && list.address == picture && list.size == size) return &list;
    target->FreePageList();
    DWORD count = 0;
    DmaPageEntry* pages = dmaBuildPageList(picture, size, &count);
    if (!pages) return nullptr;
    if (!OutsideVideoMemory(pages, count)) {
        dmaFreePageList(pages, picture, size);
        return nullptr;
    }
    list = {picture, size, pages, count};
    return &list;
}

void CopyCallerPicture(TamberSurf* target, const DecodeProxyRecord* record, const RotationStageState* stage) {
    if (!record || !record->picture || !record->size || !stage->OutputCount) return;
    const DWORD previous = (stage->OutputIndex + stage->OutputCount - 1) % stage->OutputCount;
    const SurfInfo& buffer = stage->OutputInfo[previous];
    if (!buffer.Surface) return;
    // No more than the buffer holds.
    const auto capacity = static_cast<unsigned long long>(buffer.Surface->Stride()) *
                          static_cast<DWORD>(buffer.Surface->Height());
    const auto size = static_cast<DWORD>(std::min<unsigned long long>(record->size, capacity));
    const ProxyPageList* list = PageListFor(target, record->picture, size);
    if (!list) {
        RETAILMSG(1, (u"HalFlip: the proxy picture is not in the caller's memory\r\n"));
        return;
    }
    dmaTransferChained(list->pages, list->count, buffer.Plane0);
}

}  // namespace

void FlipOverlayChains(DDHAL_FLIPDATA* pd, TamberSurf* target) {
    OverlayChainInfo chains{};
    GetSurfaceOverlayChains(&chains, target, nullptr);
    const DWORD format = target->PixelFormat();
    const OverlayPlanes planes = OverlaySurfacePlanes(target, target->OverlayChainAt(0));
    const DecodeProxyRecord* record = IsProxy(format) ? ProxyRecordOf(target) : nullptr;
    if (IsProxy(format)) SetFieldFlags(pd, record);
    for (DWORD i = 0; i < chains.count; ++i) {
        OverlayChain* chain = chains.chains[i];
        if (IsChainHidden(chain)) continue;
        CovertOverlayChainFlags(chain, pd, CONVERT_FLIP);
        SurfInfo src{};
        SurfInfo dst{};
        GetExitSurfInfo(chain, &src, &dst);
        src.DecodeWord0 = planes.decodeWord0;
        src.DecodeWord1 = planes.decodeWord1;
        SetNewSrcSurfAddr(&src, planes.plane[0], planes.plane[1], planes.plane[2]);
        AdjustOverlaySurf(chain, &src, &dst);
        SetOverlayChain(chain, &src, &dst);
        FlipOverlaySurface(chain, planes.plane[0], planes.plane[1], planes.plane[2]);
        const auto* stage = static_cast<const RotationStageState*>(SeekItem(chain, ITEM_ROTATE_3D));
        if (stage && format == FORMAT_DECODE_PROXY) CopyCallerPicture(target, record, stage);
    }
}
