// Display mode descriptions handed between the class library and a driver.
#pragma once

#include "platform/gpe/gpe_types.h"

struct GPEMode {
    int modeId;
    int width;
    int height;
    int Bpp;
    int frequency;
    EGPEFormat format;
};

// The extended description: the mode plus its pixel format and masks.
struct GPEModeEx {
    GPEMode modeInfo;
    EDDGPEPixelFormat ePixelFormat;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwAlphaBitMask;
};
