// The output buffers of an overlay chain's HQV and rotation stages: made in
// video memory when the overlay surface is created, freed with the chain.
#include <cstring>
#include <utility>

#include "driver/core/device_objects.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "driver/core/tamber_surf.h"
#include "driver/overlay/overlay_chain.h"

namespace {

// Output formats whose empty picture is all zero bytes; the YUV ones start
// as black with neutral chroma.
bool ClearsToZero(DWORD format) {
    return format == 4 || format == 9 || format == 3;
}
constexpr DWORD EMPTY_YUV_WORD = 0x80000000;

// Rotations 1 and 3 exchange width and height, so a 720x480 picture needs a 480x720 buffer; 0 and
// 2 keep the shape.
bool QuarterTurned(const Tamber* device) {
    return device->Rotation == 1 || device->Rotation == 3;
}

// Returns null both for a size above 32767 in either direction and for a failed allocation.
// AllocHqvOutput asks for three pictures in one surface, so its own limit is 10922 lines a
// picture: 3 * 10922 is 32766, while 3 * 10923 is already too high.
TamberSurf* AllocVideoBuffer(Tamber* device, DWORD width, DWORD height, EGPEFormat format, DWORD pixelFormat) {
    if (width > 0x7FFF || height > 0x7FFF) return nullptr;
    DDGPESurf* surf = nullptr;
    if (device->AllocSurface(&surf, static_cast<int>(width), static_cast<int>(height), format,
                             static_cast<EDDGPEPixelFormat>(pixelFormat), GPE_REQUIRE_VIDEO_MEMORY) < 0)
        return nullptr;
    return static_cast<TamberSurf*>(surf);
}

// Counts by stride rather than width, so clearing also covers the padding at the end of each line.
// Both factors are widened before the product.
size_t BufferBytes(const TamberSurf* surf) {
    return static_cast<size_t>(surf->Stride()) * static_cast<size_t>(surf->Height());
}

bool FeedsRotationStage(OverlayChain* chain) {
    const auto* stage = static_cast<const RotationStageState*>(SeekItem(chain, ITEM_ROTATE_3D));
    return stage && (stage->Connection & CONNECTION_FROM_HQV);
}

// Makes one surface three pictures high and splits it into the unit's three output buffers, so a
// single delete in FreeHqvOutputBuffers gives all three back. Returns 0 when the surface can't be
// made.
DWORD AllocHqvOutput(Tamber* device, OverlayChain* chain, HqvUnit* unit, DWORD width, DWORD height,
                     EGPEFormat format, DWORD outputFormat) {
    // The reset leaves Surface null until the allocation has succeeded, so releasing the unit
    // after a failure finds nothing to delete here.
    unit->OutputInfo = {};
    unit->OutputInfo.BufferCount = 3;
    // Output that goes on to the rotation stage, or that belongs to a decode proxy, keeps the
    // unturned size. Output for the window must already have the screen's shape, hence the swap in
    // the other branch.
    if (FeedsRotationStage(chain) || outputFormat == FORMAT_DECODE_PROXY) {
        unit->Flags |= HQV_OUTPUT_TO_STAGE;
    } else {
        unit->Flags |= HQV_OUTPUT_TO_WINDOW;
        if (QuarterTurned(device)) std::swap(width, height);
    }
    // The proxy format has to survive until the destination flag is chosen above. From here on 4
    // stands in for it, both for the allocation and for the choice of clearing value.
    if (outputFormat == FORMAT_DECODE_PROXY) outputFormat = 4;
    // Only the allocated width is rounded up to a multiple of 16, for example 725 to 736;
    // OutputWidth below keeps 725.
    TamberSurf* surf = AllocVideoBuffer(device, (width + 15) & ~15u, 3 * height, format, outputFormat);
    if (!surf) return 0;
    const size_t bytes = BufferBytes(surf);
    if (ClearsToZero(outputFormat)) {
        std::memset(surf->Buffer(), 0, bytes);
    } else {
        auto* words = static_cast<DWORD*>(surf->Buffer());
        for (size_t i = 0; i < bytes / 4; ++i) words[i] = EMPTY_YUV_WORD;
    }
    // With a stride of 1440 and 480 lines a picture, the surface has 1440 lines and 2073600 bytes.
    // A third is 691200, so the buffers start 0, 691200 and 1382400 bytes into it.
    const auto third = static_cast<DWORD>(bytes / 3);
    for (DWORD i = 0; i < 3; ++i) unit->OutputInfo.Buffers[i] = surf->OffsetInVideoMemory() + i * third;
    unit->OutputInfo.Surface = surf;
    unit->OutputWidth = width;
    unit->OutputHeight = height;
    return 1;
}

// Gives the stage two or three separate surfaces, each with its own SurfInfo, unlike the HQV's
// single divided one. Returns 0 at the first that can't be made; those before it stay recorded in
// OutputInfo for FreeRotationStageBuffers.
DWORD AllocStageBuffers(Tamber* device, RotationStageState* stage, DWORD width, DWORD height, EGPEFormat format,
                        DWORD outputFormat) {
    const DWORD unswappedWidth = width;
    if (outputFormat == FORMAT_DECODE_PROXY) {
        // A decode proxy is not turned here: RotateFlag is zeroed and the sizes are not swapped,
        // whatever the screen's rotation.
        stage->BltFlags |= 1;
        stage->RotateFlag = 0;
        outputFormat = 4;
    } else if (QuarterTurned(device)) {
        std::swap(width, height);
    }
    // The count is stored before the first allocation because FreeRotationStageBuffers walks by
    // it, also after a partial failure.
    stage->OutputCount = (OverlayStageFlag & 1) ? 2 : 3;
    stage->OutputIndex = 0;
    for (DWORD i = 0; i < stage->OutputCount; ++i) {
        SurfInfo& info = stage->OutputInfo[i];
        info = {};
        TamberSurf* surf = AllocVideoBuffer(device, width, height, format, outputFormat);
        if (!surf) return 0;
        const DWORD offset = surf->OffsetInVideoMemory();
        if (outputFormat == FORMAT_YV12) {
            info.Pitch = (unswappedWidth + 63) & ~63u;
            info.Plane0 = offset;
            info.Plane2 = offset + info.Pitch * height;
            info.Plane1 = info.Plane2 + info.Pitch * height / 4;
        } else {
            // Other formats have a single plane, so Plane1 and Plane2 stay zero from the reset and
            // the pitch is the surface's own stride.
            info.Pitch = static_cast<DWORD>(surf->Stride());
            info.Plane0 = offset;
        }
        info.Width = width;
        info.Height = height;
        info.Format = outputFormat;
        // Left and Top are zero from the reset, so this rectangle spans the whole buffer.
        info.Right = width;
        info.Bottom = height;
        info.Surface = surf;
        std::memset(surf->Buffer(), 0, BufferBytes(surf));
        surf->SetVideoWidth(width);
        surf->SetVideoHeight(height);
        surf->SetVideoPitch(info.Pitch);
    }
    return 1;
}

}  // namespace

// A chain without an HQV item needs no buffers and counts as success. On failure, buffers already
// made are left in place; CreateOverlaySurfaceItems then releases the chains.
DWORD AllocHqvOutputBuffers(OverlayChain* chain, DWORD width, DWORD height, EGPEFormat format, DWORD outputFormat) {
    Tamber* device = FirstDevice;
    if (!chain || !device) return 0;
    for (OverlayChainItem* it = chain->Head; it; it = it->Downstream)
        if (it->Type == ITEM_HQV &&
            !AllocHqvOutput(device, chain, static_cast<HqvUnit*>(it->Engine), width, height, format, outputFormat))
            return 0;
    return 1;
}

DWORD AllocRotationStageBuffers(OverlayChain* chain, DWORD width, DWORD height, EGPEFormat format,
                                DWORD outputFormat) {
    Tamber* device = FirstDevice;
    if (!chain || !device) return 0;
    for (OverlayChainItem* it = chain->Head; it; it = it->Downstream)
        if (it->Type == ITEM_ROTATE_3D &&
            !AllocStageBuffers(device, static_cast<RotationStageState*>(it->Engine), width, height, format,
                               outputFormat))
            return 0;
    return 1;
}

// Clearing the pointer makes a second call harmless. The offsets in OutputInfo.Buffers are left as
// they were and no longer name memory of this unit.
void FreeHqvOutputBuffers(HqvUnit* unit) {
    if (!unit) return;
    delete unit->OutputInfo.Surface;
    unit->OutputInfo.Surface = nullptr;
}

void FreeRotationStageBuffers(RotationStageState* stage) {
    if (!stage) return;
    // OutputCount is bounded by the array size as well, and entries whose surface is null are
    // harmless to delete.
    for (DWORD i = 0; i < stage->OutputCount && i < ROTATION_OUTPUTS; ++i) {
        delete stage->OutputInfo[i].Surface;
        stage->OutputInfo[i].Surface = nullptr;
    }
}
