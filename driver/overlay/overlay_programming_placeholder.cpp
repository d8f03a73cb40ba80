// Placeholder until the overlay's engine programming is built. These steps
// keep what each chain was last handed (the source and destination
// descriptions, the planes of its last flip) and call a video port's update,
// but they program no register: no stage computes its settings, no commit
// writes the shadow, the descriptions are not clipped or turned for the
// screen, rotation, shrink output or virtual screen, no chain is chosen for
// a colour-keyed overlay (the marks stay as they stand), and the stages are
// not flipped to the new planes.
#include "driver/overlay/overlay_chain.h"

namespace {

bool KnownItemType(DWORD type) {
    return type < OVERLAY_ITEM_TYPES;
}

}  // namespace

DWORD UpdateOverlayChain(OverlayChain* chain) {
    if (!chain) return 0;
    for (OverlayChainItem* it = chain->Head; it; it = it->Downstream) {
        if (!KnownItemType(it->Type)) return 0;
        if (it->Type == ITEM_VIDEO_PORT) {
            auto* port = static_cast<VideoPortUnit*>(it->Engine);
            if (port->Update) port->Update(port);
        }
    }
    return 1;
}

void UpdateActiveOverlayChain() {
    OverlayChainInfo chains{};
    GetActiveOverlayChain(&chains);
    for (DWORD i = 0; i < chains.count; ++i) {
        OverlayChain* chain = chains.chains[i];
        if (IsChainHidden(chain)) continue;
        SurfInfo src{};
        SurfInfo dst{};
        GetExitSurfInfo(chain, &src, &dst);
        AdjustOverlaySurf(chain, &src, &dst);
        SetOverlayChain(chain, &src, &dst);
        UpdateOverlayChain(chain);
    }
}

void ChromaKeySelection(OverlayChainInfo* /*chains*/) {}

void ResetChromaKeySelection(OverlayChainInfo* chains) {
    if (!chains) return;
    for (DWORD i = 0; i < chains->count && i < OVERLAY_CHAIN_COUNT; ++i)
        if (chains->chains[i]) chains->chains[i]->VisibilityMark = CHAIN_UNMARKED;
}

void GetExitSurfInfo(OverlayChain* chain, SurfInfo* src, SurfInfo* dst) {
    if (!chain) return;
    if (src) *src = chain->SavedSrc;
    if (dst) *dst = chain->SavedDst;
}

void SetNewSrcSurfAddr(SurfInfo* info, DWORD plane0, DWORD plane1, DWORD plane2) {
    if (!info) return;
    info->Plane0 = plane0;
    info->Plane1 = plane1;
    info->Plane2 = plane2;
}

// The pair is kept before any adjustment, so that applying it again does not
// adjust it twice.
void AdjustOverlaySurf(OverlayChain* chain, SurfInfo* src, SurfInfo* dst) {
    if (!chain || !src || !dst) return;
    chain->SavedSrc = *src;
    chain->SavedDst = *dst;
}

void SetOverlayChain(OverlayChain* /*chain*/, SurfInfo* /*src*/, SurfInfo* /*dst*/) {}

void FlipOverlaySurface(OverlayChain* chain, DWORD plane0, DWORD plane1, DWORD plane2) {
    if (!chain) return;
    chain->Planes[0] = plane0;
    chain->Planes[1] = plane1;
    chain->Planes[2] = plane2;
}
