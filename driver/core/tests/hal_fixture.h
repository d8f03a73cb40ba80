// A started board whose device object 0 has its mode, with the DirectDraw
// runtime stand-in opened over the driver's HAL, as an application's first
// DirectDraw call finds it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/core/hal_info.h"
#include "driver/core/hw_globals.h"
#include "driver/core/rotation_refresh.h"
#include "driver/core/tests/mode_set_fixture.h"
#include "platform/ddraw/runtime.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "sim/display_status.h"
#include "sim/scanout/scanout.h"

namespace hal_test {

using namespace core_test;

struct HalConfig {
    WORD chip = 0x7122;
    DWORD row = ROW_640x480x16;
    DWORD rotation = 0;  // RotationDegree
    DWORD videoMemory = 32u << 20;
    std::vector<std::pair<const WCHAR*, DWORD>> registry{};
};

// The desktop's pixel format as an application's DirectDraw sees it.
inline DDPIXELFORMAT DisplayFormat(int bpp) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = bpp == 8 ? DDPF_PALETTEINDEXED8 | DDPF_RGB : DDPF_RGB;
    f.dwRGBBitCount = static_cast<DWORD>(bpp);
    if (bpp == 16) f.dwRBitMask = 0xF800, f.dwGBitMask = 0x07E0, f.dwBBitMask = 0x001F;
    if (bpp == 32) f.dwRBitMask = 0xFF0000, f.dwGBitMask = 0xFF00, f.dwBBitMask = 0xFF;
    return f;
}

class HalBoard {
public:
    explicit HalBoard(HalConfig config = {}) : mode_(BoardFor(config.chip, config.videoMemory)) {
        if (config.rotation) platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"RotationDegree", config.rotation);
        for (const auto& [name, value] : config.registry)
            platform::SetRegistryDword(u"Drivers\\Display\\Tamber", name, value);
        device_ = mode_.Start(config.row);
        if (!device_) return;
        runtime_ = ddraw::Runtime::Open(&HalInitialize, DisplayFormat(device_->PrimarySurface()->Bpp()));
    }

    // A software-turned desktop's refresh thread polls the board: it ends
    // before the board goes.
    ~HalBoard() { StopRotationRefresh(); }
    HalBoard(const HalBoard&) = delete;
    HalBoard& operator=(const HalBoard&) = delete;

    bool Ready() const { return device_ && runtime_; }
    Tamber& Device() { return *device_; }
    ddraw::Runtime& Runtime() { return *runtime_; }
    sim::Board& Board() { return mode_.Board(); }
    sim::DisplayStatus& Display() { return Board().Display(); }
    DWORD HeapAvailable() const { return device_->m_videoHeap->Available(); }

    // Where a lock pointer lies in video memory; ~0 outside it.
    DWORD OffsetOf(const void* bits) {
        DWORD physical = 0;
        if (!platform::PhysicalAddressOf(bits, &physical)) return ~0u;
        const DWORD base = Board().FrameBufferPhysical();
        return physical >= base && physical - base < Board().Memory().VideoSize() ? physical - base : ~0u;
    }

    sim::scanout::PipePicture Picture(unsigned pipe) { return Board().Find<sim::scanout::Scanout>()->Pipe(pipe); }

    // Time passes on the board until the pipe's raster has entered vertical
    // blank once (a frame later at most).
    void RunToBlank(unsigned pipe) {
        sim::DisplayStatus& display = Display();
        while (!display.InActivePicture(pipe)) display.Step();
        while (display.InActivePicture(pipe)) display.Step();
    }

private:
    ModeSetBoard mode_;
    Tamber* device_ = nullptr;
    std::unique_ptr<ddraw::Runtime> runtime_;
};

// The primary surface with `backBuffers` back buffers, as an application
// asks for its flipping chain.
inline DDSURFACEDESC PrimaryChainDesc(DWORD backBuffers) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = backBuffers ? DDSD_BACKBUFFERCOUNT : 0;
    d.dwBackBufferCount = backBuffers;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (backBuffers ? DDSCAPS_FLIP : 0);
    return d;
}

inline DDSURFACEDESC OffscreenDesc(DWORD width, DWORD height, DWORD caps = 0) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddsCaps.dwCaps = caps;
    return d;
}

// Runs a call that waits on the board; a failure (not a hung test) when it
// has not returned within the bound.
template <typename F>
bool ReturnsWithin(F&& call, std::chrono::seconds bound = std::chrono::seconds(20)) {
    auto done = std::async(std::launch::async, std::forward<F>(call));
    if (done.wait_for(bound) == std::future_status::ready) return true;
    ADD_FAILURE() << "the call did not return";
    std::_Exit(1);
}

// Fills every pixel of a locked 16-bit surface of w x h with one value.
inline void Fill16(void* bits, LONG pitch, int w, int h, WORD value) {
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(bits) + static_cast<ptrdiff_t>(y) * pitch);
        for (int x = 0; x < w; ++x) row[x] = value;
    }
}

// What the monitor shows for a 5-6-5 pixel.
inline sim::scanout::Rgb Rgb565(WORD v) {
    auto widen = [](DWORD value, int bits) {
        return static_cast<BYTE>(value << (8 - bits) | value >> (2 * bits - 8));
    };
    return {widen(v >> 11, 5), widen(v >> 5 & 0x3F, 6), widen(v & 0x1F, 5)};
}

}  // namespace hal_test
