// Building, finding and feeding the overlay chains. The records and the
// lookups the rest of the driver already uses are in escape_services.h.
#pragma once

#include "driver/core/escape_services.h"
#include "driver/overlay/overlay_items.h"
#include "driver/overlay/surf_info.h"

// Builds one chain, or one per pipe when the desktop is split over both,
// each in a free record, and appends every chain that was built completely
// to `chains` (whose count the caller sets to 0).
void BuildOverlayChain(const OverlayChainItemInfo* items, OverlayChainInfo* chains);
// Frees the chain's fence, gives back every engine object and clears the record.
void ReleaseOverlayChain(OverlayChain* chain);

// A new item of the type with its engine object, or null when none can be
// had. `hint` is shared by the items of one build: the video window writes
// the window index it got and the HQV asks for that instance; for a video
// port it holds the port's FourCC ("TV02" port 0, "TV01" port 1).
OverlayChainItem* CreateOverlayChainItem(DWORD type, DWORD* hint);
// Makes the item the chain's head and recomputes every connection word; 0
// when a pointer is null.
DWORD InsertOverlayChain(OverlayChain* chain, OverlayChainItem* item);
// The engine object of the chain's first item of the type, or null.
void* SeekItem(OverlayChain* chain, DWORD type);
// Appends the records (in use or not) whose head is that port's video-port item.
void FindCaptureOverlayChain(OverlayChainInfo* chains, DWORD port);

// Converts the DirectDraw request's flags into the settings of the chain's
// rotation stage, HQV and video window; mode 2 overlay update, 1 flip.
void CovertOverlayChainFlags(OverlayChain* chain, const void* request, DWORD mode);

// The programming steps. These keep the description pair and the planes
// each chain was given; they program no engine.
void UpdateActiveOverlayChain();
void ChromaKeySelection(OverlayChainInfo* chains);
void ResetChromaKeySelection(OverlayChainInfo* chains);
void GetExitSurfInfo(OverlayChain* chain, SurfInfo* src, SurfInfo* dst);
void SetNewSrcSurfAddr(SurfInfo* info, DWORD plane0, DWORD plane1, DWORD plane2);
void AdjustOverlaySurf(OverlayChain* chain, SurfInfo* src, SurfInfo* dst);
void SetOverlayChain(OverlayChain* chain, SurfInfo* src, SurfInfo* dst);
void FlipOverlaySurface(OverlayChain* chain, DWORD plane0, DWORD plane1, DWORD plane2);

// A chain hidden by the colour-key selection takes no part in updates,
// position changes and flips.
inline bool IsChainHidden(const OverlayChain* chain) {
    return (chain->VisibilityMark & 0x80000000) && !(chain->VisibilityMark & 1);
}
