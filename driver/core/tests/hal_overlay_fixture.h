// Overlay surfaces made through the DirectDraw runtime stand-in, and what
// the tests read back of them: the driver's surface, its chains and the
// stages of each chain, and the words of video memory.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "driver/core/driver_config.h"
#include "driver/core/tamber_surf.h"
#include "driver/core/tests/hal_fixture.h"
#include "driver/display/output_manager.h"
#include "driver/overlay/overlay_chain.h"

namespace hal_test {

inline DDPIXELFORMAT FourCCFormat(char a, char b, char c, char d) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_FOURCC;
    f.dwFourCC = MakeFourCC(a, b, c, d);
    return f;
}

inline DDPIXELFORMAT RgbFormat(DWORD bits) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    if (bits == 16) f.dwRBitMask = 0xF800, f.dwGBitMask = 0x07E0, f.dwBBitMask = 0x001F;
    if (bits == 32) f.dwRBitMask = 0xFF0000, f.dwGBitMask = 0xFF00, f.dwBBitMask = 0xFF;
    return f;
}

inline DDSURFACEDESC OverlayDesc(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps = 0) {
    DDSURFACEDESC d = OffscreenDesc(width, height, DDSCAPS_OVERLAY | caps);
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat = format;
    return d;
}

inline TamberSurf* SurfOf(const DDRAWI_DDRAWSURFACE_LCL* record) {
    return static_cast<TamberSurf*>(DDGPESurf::GetDDGPESurf(record));
}

inline std::vector<OverlayChain*> ChainsOf(const ddraw::Surface& s) {
    std::vector<OverlayChain*> chains;
    const TamberSurf* surf = SurfOf(s.Front());
    for (DWORD i = 0; surf && i < surf->OverlayChainCount(); ++i) chains.push_back(surf->OverlayChainAt(i));
    return chains;
}

inline std::vector<DWORD> TypesFromHead(const OverlayChain* chain) {
    std::vector<DWORD> types;
    for (const OverlayChainItem* it = chain->Head; it; it = it->Downstream) types.push_back(it->Type);
    return types;
}

template <typename Engine>
Engine* Stage(OverlayChain* chain, DWORD type) {
    return static_cast<Engine*>(SeekItem(chain, type));
}

// The desktop on both pipes: each overlay gets one chain per pipe.
inline void SplitDesktop() {
    PipeMode = 2;
    ActiveDevices = CRT_BIT | DVI_BIT;
    IGA2Devices = DVI_BIT;
}

// The 32-bit words of video memory from `offset`.
inline std::vector<DWORD> VideoWords(HalBoard& board, DWORD offset, DWORD words) {
    std::vector<DWORD> out(words);
    board.Board().Memory().Read(board.Board().Memory().VideoBase() + offset, out.data(), words * 4);
    return out;
}

inline std::vector<BYTE> VideoBytes(HalBoard& board, DWORD offset, DWORD bytes) {
    std::vector<BYTE> out(bytes);
    board.Board().Memory().Read(board.Board().Memory().VideoBase() + offset, out.data(), bytes);
    return out;
}

}  // namespace hal_test
