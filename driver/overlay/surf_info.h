// The description of a picture that an overlay chain hands from stage to
// stage: where its planes are, its format, size and visible part.
#pragma once

#include <cstddef>

#include "platform/types.h"

class DDGPESurf;

struct SurfInfo {
    DWORD Plane0;  // the picture, or its Y plane
    DWORD Plane1;  // U plane of a planar picture, else 0
    DWORD Plane2;  // V plane of a planar picture, else 0
    DWORD Format;  // surface format code
    DWORD Width;
    DWORD Height;
    DWORD Pitch;  // bytes per line
    // Visible rectangle, right and bottom exclusive.
    DWORD Left;
    DWORD Top;
    DWORD Right;
    DWORD Bottom;
    DWORD BufferCount;  // 3 for format codes above 9, else 1
    DWORD Buffers[3];   // the offsets of a stage's output buffers
    DWORD Reserved;
    // Decode-surface data of a proxy picture, carried along unchanged.
    DWORD DecodeWord0;
    DWORD DecodeWord1;
    // The surface that holds a stage's output buffers; the stage owns it.
    // Kept behind the 32-bit words: a pointer does not fit one here.
    DDGPESurf* Surface;
};
constexpr DWORD SURF_INFO_WORDS = 18;
static_assert(offsetof(SurfInfo, Surface) >= SURF_INFO_WORDS * sizeof(DWORD));

// The plane-count word of a format code: planar and packed video formats
// carry three buffer words.
constexpr DWORD SurfInfoBufferCount(DWORD format) {
    return format > 9 ? 3 : 1;
}
