// The record of one blit as the class library hands it to a device:
// BltPrepare chooses the routine and leaves it in pBlt, the library calls
// it, then BltComplete.
#pragma once

#include "platform/gpe/gpe_types.h"

class GPE;
class GPESurf;

// bltFlags.
constexpr ULONG BLT_TRANSPARENT = 0x00000004;  // source pixels equal to solidColor are skipped
constexpr ULONG BLT_STRETCH = 0x00000008;      // prclSrc and prclDst differ in size
constexpr ULONG BLT_ALPHABLEND = 0x00000010;   // blend the source by blendFunction

// Alpha blending as the graphics subsystem describes it.
struct BLENDFUNCTION {
    BYTE BlendOp;              // AC_SRC_OVER
    BYTE BlendFlags;           // 0
    BYTE SourceConstantAlpha;  // 0..255, applied to every source pixel
    BYTE AlphaFormat;          // AC_SRC_ALPHA: the source has premultiplied per-pixel alpha
};
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

// Base of the objects whose member routine converts a source colour into
// the destination's layout (pConvert).
class ColorConverter {};

struct GPEBltParms;
using GPEBltFunction = SCODE (GPE::*)(GPEBltParms*);

struct GPEBltParms {
    GPEBltFunction pBlt;
    GPESurf* pDst;
    GPESurf* pSrc;
    GPESurf* pMask;    // 1 bpp; a 1 selects the foreground ROP3 (low byte of rop4)
    GPESurf* pBrush;   // pattern in the destination format, used when solidColor is 0xFFFFFFFF
    RECTL* prclDst;    // right and bottom exclusive; never null
    RECTL* prclSrc;    // the size of prclDst unless BLT_STRETCH
    RECTL* prclMask;   // the size of prclSrc
    RECTL* prclClip;   // stretching only: the part of prclDst that may change (null: all)
    COLOR solidColor;  // solid pattern colour, or 0xFFFFFFFF for the brush; the key with BLT_TRANSPARENT
    ULONG bltFlags;
    ULONG rop4;        // low byte: ROP3 where the mask is 1 (or no mask); bits 8-15: where it is 0
    ULONG* pLookup;    // source index -> destination colour (2 entries for 1 bpp, 256 for 8 bpp)
    ULONG (ColorConverter::*pConvert)(ULONG);  // source colour -> destination colour
    ColorConverter* pColorConverter;
    POINTL* pptlBrush;  // brush origin in destination coordinates (null: 0,0)
    int xPositive;      // 1: columns left to right; 0: right to left (overlapping copies)
    int yPositive;      // 1: rows top to bottom; 0: bottom to top
    BLENDFUNCTION blendFunction;  // with BLT_ALPHABLEND
};

constexpr COLOR kNoSolidColor = 0xFFFFFFFF;
