// The records of the decode escape that the overlay reaches: a caller's
// decode request, the driver's context behind it, and the list of decoders
// through which a process or a decode-proxy code finds its decoder again.
#pragma once

#include "platform/types.h"

struct OverlayChain;

constexpr DWORD MAX_BOUND_CHAINS = 2;

struct DecodeContext {
    DWORD classBits;
    DWORD slotIndex;
    // The chains that show a decode-proxy decoder's pictures.
    OverlayChain* boundChains[MAX_BOUND_CHAINS];
    DWORD boundChainCount;
    DWORD afpCode;  // "AFP1" or "AFP2" for a decode-proxy decoder, else 0
};

// The caller's request record of the decode escape.
struct DxvaRequest {
    DWORD subFunction;
    DWORD reserved0;
    GUID modeGuid;
    DecodeContext* context;  // made by the driver on first use
    DWORD reserved1;
    void* data;
    BYTE reserved2[8];
    void* codecTable;
    HRESULT result;
};

struct DecoderListNode {
    DWORD process;  // the creating process, 0 for a decoder keyed by its AFP code
    DxvaRequest* request;
    DecoderListNode* next;
};
extern DecoderListNode* DecoderList;

// Enters the request's decoder: under its AFP code when it has one, else
// under the calling process; a node with the same key takes the new request.
void dxvaAddProcessDecoder(DxvaRequest* request);
// Unlinks the node of the AFP code ("AFP1", "AFP2"), or for any other value
// the calling process's node.
void dxvaRemoveProcessDecoder(DWORD afpCode);
// Ends the decoder of the AFP code, or the calling process's.
void dxvaReleaseProcess(DWORD afpCode);

// Gives the planes of decode surface `index` for the chain's decoder (or the
// calling process's); writes nothing when no decoder is found.
struct DecodeSurfaceInfo {
    DWORD index;  // in
    DWORD lumaOffset;
    DWORD chromaOffset;
    DWORD chroma2Offset;
    DWORD surfaceId;
    DWORD handOff;
};
constexpr DWORD SURFACE_HOOK_PLANES = 1;
void dxvaSurfaceHook(DWORD mode, DecodeSurfaceInfo* info, OverlayChain* chain);

// The AFP codes of the decode-proxy decoders.
constexpr DWORD FOURCC_AFP1 = 0x31504641;  // "AFP1"
constexpr DWORD FOURCC_AFP2 = 0x32504641;  // "AFP2"
constexpr bool IsAfpKey(DWORD code) {
    return code == FOURCC_AFP1 || code == FOURCC_AFP2;
}
