// Basic values of the display-driver class library: surface formats, pixel
// format codes, allocation flags and drawing phases.
#pragma once

#include "platform/types.h"

// Surface formats by bits per pixel; EGPEFormatToBpp gives the bits.
enum EGPEFormat : int32_t {
    gpe1Bpp = 0,
    gpe2Bpp = 1,
    gpe4Bpp = 2,
    gpe8Bpp = 3,
    gpe16Bpp = 4,
    gpe24Bpp = 5,
    gpe32Bpp = 6,
    gpeUndefined = 7,
};

inline constexpr int EGPEFormatToBpp[] = {1, 2, 4, 8, 16, 24, 32, 0};

// Bits per pixel of a format; 0 for an undefined one.
constexpr int BppOf(EGPEFormat format) {
    return (format >= gpe1Bpp && format <= gpe32Bpp) ? EGPEFormatToBpp[format] : 0;
}

// Pixel format codes. Drivers add their own codes from
// ddgpePixelFormat_CustomFormat (4096) on.
enum EDDGPEPixelFormat : int32_t {
    ddgpePixelFormat_1bpp = 0,
    ddgpePixelFormat_2bpp = 1,
    ddgpePixelFormat_4bpp = 2,
    ddgpePixelFormat_8bpp = 3,
    ddgpePixelFormat_565 = 4,
    ddgpePixelFormat_5551 = 5,
    ddgpePixelFormat_4444 = 6,
    ddgpePixelFormat_5550 = 7,
    ddgpePixelFormat_8880 = 8,
    ddgpePixelFormat_8888 = 9,
    ddgpePixelFormat_UnknownFormat = 18,
    ddgpePixelFormat_CustomFormat = 4096,
};

// The pixel format that goes with a surface format when the caller names none:
// 1 to 16 bits keep their number, 24 bits become 8880, 32 bits 8888.
constexpr EDDGPEPixelFormat EGPEFormatToEDDGPEPixelFormat(EGPEFormat format) {
    switch (format) {
        case gpe1Bpp: case gpe2Bpp: case gpe4Bpp: case gpe8Bpp: case gpe16Bpp:
            return static_cast<EDDGPEPixelFormat>(format);
        case gpe24Bpp: return ddgpePixelFormat_8880;
        case gpe32Bpp: return ddgpePixelFormat_8888;
        default: return ddgpePixelFormat_UnknownFormat;
    }
}

// Surface allocation flags.
constexpr int GPE_REQUIRE_VIDEO_MEMORY = 0x00000001;
constexpr int GPE_PREFER_VIDEO_MEMORY = 0x00000002;

// Phases of a line drawn in several calls.
enum EGPEPhase : int32_t {
    gpeSingle = 0,
    gpePrepare = 1,
    gpeContinue = 2,
    gpeComplete = 3,
};

// A colour in a surface's own pixel layout.
using COLOR = ULONG;
