// What the escape dispatcher routes to, or asks of, the parts of the driver
// that own those escapes: the display-mode and skew escapes of the driver
// core, the overlay's chains and escapes, the decode escape, the Direct3D
// Mobile proxy, the pointer planes' key-mode flag and the panel table. Each
// handler gets the caller's buffers as the escape brought them and checks them
// itself; its result is used as the dispatcher's table says.
#pragma once

#include "driver/display/mode_table.h"
#include "driver/overlay/overlay_items.h"
#include "driver/overlay/surf_info.h"
#include "platform/types.h"

class Tamber;

// ---- Driver core ----
// Switches device object 0 to the mode of the request; 1, or a negative result.
int SetDisplayMode(ULONG cjIn, PVOID request);
// The output clock-skew record of device object 0: read, restore, set, chip name.
int HandleSkewPatch(Tamber* device, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// ---- Video decode ----
// Reports its sub-function's result inside the input record.
int HandleDxvaEscape(ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// ---- Video overlay ----
// 1 success, -1 bad parameters.
int HandleOverlayColorEscape(ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
int HandleCaptureEscape(ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
// 0 success, -1 failure.
int HandleVideoDecodeEscape(ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// The sub-picture handlers of OverlayChainEscape sub-codes 0x5011-0x501B, in
// that order; each takes the whole input record.
using SubpictureHandler = void (*)(ULONG cjIn, PVOID request);
void HandleSubpicGetVideoSize(ULONG cjIn, PVOID request);
void HandleSubpicAllocSurface(ULONG cjIn, PVOID request);
void HandleSubpicAllocPalette(ULONG cjIn, PVOID request);
void HandleSubpicSetSurface(ULONG cjIn, PVOID request);
void HandleSubpicLoadPalette(ULONG cjIn, PVOID request);
void HandleSubpicSetControl(ULONG cjIn, PVOID request);
void HandleSubpicSetPitch(ULONG cjIn, PVOID request);
void HandleSubpicFree(ULONG cjIn, PVOID request);
void HandleSubpicQueryWindows(ULONG cjIn, PVOID request);
void HandleSubpicHide(ULONG cjIn, PVOID request);
void HandleSubpicShow(ULONG cjIn, PVOID request);

// One of the two driver-wide overlay chains: the stages that carry an
// overlay surface's picture to the screen, and the register shadow they fill.
struct HwEventTag;
struct DxvaRequest;
constexpr DWORD OVERLAY_CHAIN_COUNT = 2;
constexpr DWORD OVERLAY_SHADOW_WORDS = 78;
constexpr DWORD CHAIN_IN_USE = 0x1;
constexpr DWORD OWNER_DECODE_PROXY = 0xFFFFFFFF;
// Visibility marks: hidden chains take no part in updates, position changes
// and flips; the chosen one of a colour-keyed overlay does.
constexpr DWORD CHAIN_UNMARKED = 0;
constexpr DWORD CHAIN_HIDDEN = 0x80000000;
constexpr DWORD CHAIN_SHOWN = 0x80000001;
// Shadow word 0 bit 28: the chain shows a decoder's pictures.
constexpr DWORD SHADOW_COMMIT_FLAGS = 0;
constexpr DWORD COMMIT_DECODE_PROXY = 1u << 28;
// The shadow words of the window's key control and key colour.
constexpr DWORD SHADOW_KEY_CONTROL = 51;
constexpr DWORD SHADOW_KEY_COLOR = 52;
struct OverlayChain {
    DWORD OwnerProcess;  // creating process, or OWNER_DECODE_PROXY
    DWORD Flags;         // CHAIN_IN_USE
    DWORD VisibilityMark;
    DWORD ItemCount;
    OverlayChainItem* Head;
    DWORD Shadow[OVERLAY_SHADOW_WORDS];
    HwEventTag* EventTag;  // the chain's fence, or null
    // The last source and destination handed to the chain, before adjustment.
    SurfInfo SavedSrc;
    SurfInfo SavedDst;
    DWORD FourCC;  // the AFP code: the surface's FourCC
    DxvaRequest* DecodeRequest;  // the decoder bound to the chain
    // The planes the chain was last flipped to.
    DWORD Planes[3];
};
// The two records; the chain services own them.
extern OverlayChain OverlayChains[OVERLAY_CHAIN_COUNT];

// The overlay chains in use, at most two.
struct OverlayChainInfo {
    DWORD count;
    OverlayChain* chains[2];
};
void GetActiveOverlayChain(OverlayChainInfo* info);
// The first listed chain with a video-window stage of that window index (0, 1).
OverlayChain* FindOverlayChain(OverlayChainInfo* info, DWORD windowIndex);
// The key-control and key-colour words of the chain's video window, which
// the icon 2 plane takes part of when it sits beside the window.
DWORD OverlayChainKeyControl(OverlayChain* chain);
DWORD OverlayChainKeyColor(OverlayChain* chain);
// Non-zero when every stage of the chain was applied.
DWORD UpdateOverlayChain(OverlayChain* chain);
// The destination colour key (low 24 bits) of the chain's video window when
// the window keys on one (overlay flag 0x40 or 0x80) and is shown on the
// pipe (1 IGA1, 2 IGA2: window flag 0x8 set or clear); else 0, *key kept.
DWORD OverlayChainDestinationKey(OverlayChain* chain, DWORD pipe, DWORD* key);

// The mask fields of a chain's video-window stage: where the graphics show
// through the overlay.
struct VideoWindowMask {
    DWORD pitchUnits;   // mask pitch / 16
    DWORD offset;       // video-memory offset of the mask surface
    DWORD pitch;        // bytes
    DWORD topLeft;      // left << 16 | top
    DWORD bottomRight;  // right << 16 | bottom
    DWORD control;
};
void SetVideoWindowMask(OverlayChain* chain, const VideoWindowMask& mask);
// Keys the chain's video window by the plane-control key word (flag 0x10).
void SetVideoWindowKey(OverlayChain* chain, DWORD keyWord);
void ClearVideoWindowKey(OverlayChain* chain);
// Bit 1 of the flags of the stage two steps downstream of the video-port
// stage of that capture path, in any chain; 0 when no chain captures on it.
DWORD QueryCaptureDecoderFlag(DWORD path);

// ---- Pointer planes ----
// 1 while the plane-control escape keeps the video windows keyed: the icon
// planes then do not carry the pointer.
extern DWORD VideoWindowKeyMode;

// ---- 3D utilities ----
// The proxy an outside Direct3D Mobile driver works through.
class D3DMProxy;
// A constructed proxy, or null when it cannot be allocated.
D3DMProxy* NewD3DMProxy();
// Builds the adapter information and routine table; 0, or 1 on failure.
DWORD InitD3DMProxy(D3DMProxy* proxy);
// Destroys and frees a proxy that is not to be handed out.
void DeleteD3DMProxy(D3DMProxy* proxy);

// ---- LCD output ----
struct PanelTableRow {
    ResolutionCode code;
    DWORD width;
    DWORD height;
    DWORD flags;  // bit 4 dual channel, bit 0 the panel's flag bit 0
    DWORD delaySet;
    DWORD nativeModeRow;
};
constexpr DWORD PANEL_TABLE_ROWS = 22;
// The PanelTable row of an index; null for 22 or more.
const PanelTableRow* FindPanelTableRow(DWORD index);
