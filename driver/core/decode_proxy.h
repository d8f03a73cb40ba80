// The record a decode-proxy surface (codes 4096 and 4103) holds in its
// system-memory buffer: which decoded picture it stands for, or where the
// caller keeps a picture of its own.
#pragma once

#include "platform/types.h"

class TamberSurf;

struct DecodeProxyRecord {
    DWORD flags;         // PROXY_* below
    DWORD surfaceIndex;  // the decoder's surface
    DWORD reserved;
    LPVOID picture;      // a picture in the caller's memory, or null
    DWORD size;          // its bytes
    // The page-list words of the record are not read: the driver keeps the
    // list itself, where the caller cannot change it.
    DWORD pageCount;
    LPVOID pages;
};
constexpr DWORD PROXY_INTERLACED = 0x1;
constexpr DWORD PROXY_SECOND_FIELD = 0x2;

// The record of a proxy surface, or null when its buffer cannot hold one.
const DecodeProxyRecord* ProxyRecordOf(const TamberSurf* surf);

// Where the planes of an overlay surface's picture are, and the decoder's
// two words for a proxy picture.
struct OverlayPlanes {
    DWORD plane[3];
    DWORD decodeWord0;
    DWORD decodeWord1;
};
struct OverlayChain;
OverlayPlanes OverlaySurfacePlanes(TamberSurf* surf, OverlayChain* firstChain);
