// The overlay chains of a new overlay surface: the stages its format and the
// screen's rotation need, the HQV and rotation-stage buffers, a capture port
// in front for a video-port surface; and the lookups of a surface's chains.
#include "driver/core/device_objects.h"
#include "driver/core/hal_overlay_surface.h"
#include "driver/core/hw_globals.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "driver/core/tamber_surf.h"
#include "driver/dxva/decoder_list.h"
#include "driver/overlay/overlay_chain.h"
#include "platform/memory.h"

namespace {

constexpr DWORD NO_FORMAT = 0;
constexpr DWORD FOURCC_TV01 = MakeFourCC('T', 'V', '0', '1');
constexpr DWORD FOURCC_TV02 = MakeFourCC('T', 'V', '0', '2');

// What PlanStages decides for one surface: the items to build and the input formats from which the
// buffer formats are derived.
struct StagePlan {
    OverlayChainItemInfo items;
    DWORD hqvFormat;    // the HQV's input format, NO_FORMAT without an HQV
    DWORD stageFormat;  // the rotation stage's, NO_FORMAT without one
};

// Depends on the order of the format values: everything from FORMAT_YVU9_PROXY upwards counts as
// video, so a new RGB format must be numbered below it.
bool IsVideoFormat(DWORD pixelFormat) {
    return pixelFormat >= FORMAT_YVU9_PROXY;
}

bool IsProxy(DWORD pixelFormat) {
    return pixelFormat == FORMAT_YVU9_PROXY || pixelFormat == FORMAT_DECODE_PROXY;
}

StagePlan PlanStages(const Tamber* device, DWORD pixelFormat) {
    constexpr DWORD W = ITEM_VIDEO_WINDOW, H = ITEM_HQV, R = ITEM_ROTATE_3D;
    constexpr DWORD WC = ITEM_VIDEO_COMMIT, HC = ITEM_HQV_COMMIT, WHC = ITEM_VIDEO_HQV_COMMIT;
    const bool rotated = device->Rotation != 0;
    if (!IsVideoFormat(pixelFormat)) {
        // RGB needs the rotation stage only when the screen is turned and the hardware doesn't do
        // the turning.
        if (rotated && !device->HardwareRotation) return {{{WHC, W, R}, 3}, NO_FORMAT, pixelFormat};
        return {{{WHC, W}, 2}, NO_FORMAT, NO_FORMAT};
    }
    // Tested before the rotation, so a decode proxy gets the same stages on a turned and an
    // unturned screen. Its plan has no video window.
    if (pixelFormat == FORMAT_DECODE_PROXY) return {{{R, HC, H}, 3}, FORMAT_DECODE_PROXY, FORMAT_DECODE_PROXY};
    if (!rotated) return {{{WHC, W, H}, 3}, pixelFormat, NO_FORMAT};
    // Here the HQV feeds the stage: HqvOutputFormat turns FORMAT_YVU9_PROXY into FORMAT_YUY2,
    // which is the stage's input, and StageOutputFormat turns that into 4. The HQV and the window
    // have separate commit items.
    if (pixelFormat == FORMAT_YVU9_PROXY && ChipId != CHIP_RK10)
        return {{{WC, W, R, HC, H}, 5}, FORMAT_YVU9_PROXY, FORMAT_YUY2};
    // The formats run the other way round: the stage takes FORMAT_YV12 and puts out 4, which is
    // the HQV's input and passes through HqvOutputFormat unchanged.
    if (pixelFormat == FORMAT_YVU9_PROXY) return {{{WHC, W, H, R}, 4}, 4, FORMAT_YV12};
    return {{{WHC, W, H, R}, 4}, 4, pixelFormat};
}

// NO_FORMAT passes through unchanged. That does no harm, since AllocHqvOutputBuffers allocates
// nothing for a chain without an HQV.
DWORD HqvOutputFormat(DWORD hqvFormat) {
    switch (hqvFormat) {
        case FORMAT_YVU9_PROXY:
        case FORMAT_YV12: return FORMAT_YUY2;
        case 5:
        case 7: return 4;
        default: return hqvFormat;
    }
}

// FORMAT_DECODE_PROXY falls to the default on purpose of the allocator, which needs to see it
// before replacing it with 4.
DWORD StageOutputFormat(DWORD stageFormat) {
    switch (stageFormat) {
        case 8: return 9;
        case 5:
        case 7:
        case FORMAT_YUY2:
        case FORMAT_YV12: return 4;
        default: return stageFormat;
    }
}

// Zeroing the count keeps the caller from using or releasing the same chains again.
void ReleaseAll(OverlayChainInfo* chains) {
    for (DWORD i = 0; i < chains->count; ++i) ReleaseOverlayChain(chains->chains[i]);
    chains->count = 0;
}

// The common way out for every failure, including a missing device or lack of video memory:
// DirectDraw gets DDERR_UNSUPPORTEDFORMAT in each case. Returns 0 so that callers can return its
// result directly.
DWORD Refuse(DDHAL_CREATESURFACEDATA* pd, OverlayChainInfo* chains) {
    ReleaseAll(chains);
    pd->ddRVal = DDERR_UNSUPPORTEDFORMAT;
    return 0;
}

// The capture port leads every chain; the chains after the first carry their
// own item of the one port unit.
bool PutVideoPortInFront(OverlayChainInfo* chains, DWORD selector) {
    // The item creator takes the selector by address, so it gets a local copy. At least one chain
    // must exist, as chains[0] is used unchecked.
    DWORD hint = selector;
    OverlayChainItem* first = CreateOverlayChainItem(ITEM_VIDEO_PORT, &hint);
    if (!first) return false;
    InsertOverlayChain(chains->chains[0], first);
    for (DWORD i = 1; i < chains->count; ++i) {
        // The copy shares the first item's Engine, so one port unit serves all the chains. If an
        // item can't be made, chains already given theirs keep it until the caller refuses the
        // surface and releases them.
        auto* copy = new (std::nothrow) OverlayChainItem{nullptr, nullptr, ITEM_VIDEO_PORT, first->Engine};
        if (!copy) return false;
        InsertOverlayChain(chains->chains[i], copy);
    }
    return true;
}

}  // namespace

// Plans the stages, builds the chains, then makes the HQV buffers of all chains before any
// rotation-stage buffers. A failure at any step releases everything built so far.
DWORD CreateOverlaySurfaceItems(DDHAL_CREATESURFACEDATA* pd, OverlayChainInfo* chains, DWORD width, DWORD height,
                                EDDGPEPixelFormat pixelFormat, EGPEFormat format) {
    Tamber* device = FirstDevice;
    // Must come before the first Refuse, which releases as many chains as the count says.
    chains->count = 0;
    if (!device) return Refuse(pd, chains);
    const StagePlan plan = PlanStages(device, pixelFormat);
    BuildOverlayChain(&plan.items, chains);
    if (!chains->count) return Refuse(pd, chains);

    const DWORD hqvOutput = HqvOutputFormat(plan.hqvFormat);
    for (DWORD i = 0; i < chains->count; ++i) {
        if (IsProxy(pixelFormat)) chains->chains[i]->Shadow[SHADOW_COMMIT_FLAGS] |= COMMIT_DECODE_PROXY;
        if (!AllocHqvOutputBuffers(chains->chains[i], width, height, format, hqvOutput)) return Refuse(pd, chains);
    }
    const DWORD stageOutput = StageOutputFormat(plan.stageFormat);
    for (DWORD i = 0; i < chains->count; ++i)
        if (!AllocRotationStageBuffers(chains->chains[i], width, height, format, stageOutput))
            return Refuse(pd, chains);

    const DWORD selector = device->VideoPortSelector;
    // The port is added only for a video-port surface with one of the two known selectors. With
    // any other selector the surface is still created, just without a port.
    if ((pd->lpDDSurfaceDesc->ddsCaps.dwCaps & DDSCAPS_VIDEOPORT) &&
        (selector == FOURCC_TV01 || selector == FOURCC_TV02) && !PutVideoPortInFront(chains, selector))
        return Refuse(pd, chains);
    return 1;
}

// Ties new chains to the decoder whose context has the same code as the first chain's FourCC,
// storing the link on both sides: the request in the chain, the chain in the context.
void BindSurfaceChainsToDecoder(OverlayChainInfo* chains) {
    if (!chains || !chains->count || !chains->chains[0]) return;
    const DWORD afpCode = chains->chains[0]->FourCC;
    if (!IsAfpKey(afpCode)) return;
    for (DecoderListNode* node = DecoderList; node; node = node->next) {
        DecodeContext* context = node->request ? node->request->context : nullptr;
        if (!context || context->afpCode != afpCode) continue;
        for (DWORD i = 0; i < chains->count; ++i) {
            // The context shows at most two chains; a further one stays unbound.
            if (context->boundChainCount >= MAX_BOUND_CHAINS) break;
            chains->chains[i]->DecodeRequest = node->request;
            context->boundChains[context->boundChainCount++] = chains->chains[i];
        }
        // Only the first matching context is used, even when it had no room left for a chain.
        return;
    }
}

// Chooses by what the caller knows: a decode proxy's own chains, the chains bound to a decoder's
// context, or else those owned by the calling process. The result may be empty, so callers loop by
// count.
void GetSurfaceOverlayChains(OverlayChainInfo* chains, DDGPESurf* surface, DxvaRequest* request) {
    if (!chains) return;
    chains->count = 0;
    if (surface && surface->PixelFormat() == FORMAT_DECODE_PROXY) {
        const auto* surf = static_cast<const TamberSurf*>(surface);
        for (DWORD i = 0; i < surf->OverlayChainCount() && i < OVERLAY_CHAIN_COUNT; ++i)
            chains->chains[chains->count++] = surf->OverlayChainAt(i);
        return;
    }
    const DecodeContext* context = request ? request->context : nullptr;
    // The context is consulted only when no surface was given; an ordinary surface goes on to the
    // process search below even if a request came with it.
    if (!surface && context && IsAfpKey(context->afpCode)) {
        for (DWORD i = 0; i < context->boundChainCount && i < MAX_BOUND_CHAINS; ++i)
            chains->chains[chains->count++] = context->boundChains[i];
        return;
    }
    const DWORD process = GetProcessId(GetCallerProcess());
    // The surface plays no part in this match, so a process with several ordinary overlay surfaces
    // gets the chains of all of them.
    for (OverlayChain& chain : OverlayChains)
        if (chain.OwnerProcess == process) chains->chains[chains->count++] = &chain;
}
