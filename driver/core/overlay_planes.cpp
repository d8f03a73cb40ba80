// The planes of an overlay surface's picture as the chains read them: a
// planar YV12 picture has its V plane after Y and its U plane after V; a
// decode proxy's picture is wherever its decoder put it.
#include "driver/core/decode_proxy.h"
#include "driver/core/hw_globals.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber_surf.h"
#include "driver/dxva/decoder_list.h"

const DecodeProxyRecord* ProxyRecordOf(const TamberSurf* surf) {
    if (!surf || !surf->Buffer() || surf->InVideoMemory()) return nullptr;
    const auto bytes = static_cast<unsigned long long>(surf->Stride()) * static_cast<DWORD>(surf->Height());
    if (surf->Stride() <= 0 || bytes < sizeof(DecodeProxyRecord)) return nullptr;
    return static_cast<const DecodeProxyRecord*>(surf->Buffer());
}

OverlayPlanes OverlaySurfacePlanes(TamberSurf* surf, OverlayChain* firstChain) {
    OverlayPlanes planes{};
    const DWORD format = surf->PixelFormat();
    const DWORD lumaBytes = surf->VideoPitch() * surf->VideoHeight();
    if (format == FORMAT_YVU9_PROXY || format == FORMAT_DECODE_PROXY) {
        const DecodeProxyRecord* record = ProxyRecordOf(surf);
        DecodeSurfaceInfo info{};
        info.index = record ? record->surfaceIndex : 0;
        dxvaSurfaceHook(SURFACE_HOOK_PLANES, &info, firstChain);
        planes.plane[0] = info.lumaOffset;
        if (info.chromaOffset) {
            planes.plane[1] = info.chromaOffset;
            planes.plane[2] = info.chroma2Offset;
        } else if (ChipId == CHIP_RK10) {
            planes.plane[2] = planes.plane[0] + lumaBytes;
            planes.plane[1] = planes.plane[2] + lumaBytes / 4;
        } else {
            planes.plane[1] = planes.plane[0] + surf->VideoPitch() * static_cast<DWORD>(surf->Height());
        }
        planes.decodeWord0 = info.surfaceId;
        planes.decodeWord1 = info.handOff;
        return planes;
    }
    planes.plane[0] = surf->OffsetInVideoMemory();
    if (format == FORMAT_YV12) {
        planes.plane[2] = planes.plane[0] + lumaBytes;
        planes.plane[1] = planes.plane[2] + lumaBytes / 4;
    }
    return planes;
}
