// A started board on which the tests play the outside Direct3D Mobile
// driver: the proxy comes from the driver's DrvEscape entry (what ExtEscape
// reaches), its operations are called through the object's table, and every
// proxy obtained is destroyed through slot 0 at the end, as its owner must.
//
// The board decodes its register window at 0xDD000000 and video memory at
// 0xD8000000 unless the options say otherwise: where the adapter record says
// they are.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "driver/2d/tests/blt_board.h"
#include "driver/3dutils/d3dm_proxy.h"
#include "driver/core/escape.h"
#include "platform/gpe/ddi.h"

namespace d3dm_test {

using namespace blt_test;

inline constexpr DWORD kProxyRegisterBase = 0xDD000000;
inline constexpr DWORD kProxyFrameBufferBase = 0xD8000000;

inline BoardOptions ProxyOptions(BoardOptions options) {
    if (!options.registerWindowBase) options.registerWindowBase = kProxyRegisterBase;
    if (!options.frameBufferBase) options.frameBufferBase = kProxyFrameBufferBase;
    return options;
}

class ProxyBoard {
public:
    explicit ProxyBoard(const BoardOptions& options) : board_(ProxyOptions(options)) {
        DRVENABLEDATA data{};
        EXPECT_TRUE(GPEEnableDriver(DDI_DRIVER_VERSION, sizeof data, &data, nullptr));
        for (ULONG i = 0; i < data.c; ++i)
            if (data.pdrvfn[i].iFunc == INDEX_DrvEscape) escape_ = reinterpret_cast<PFN_DrvEscape>(data.pdrvfn[i].pfn);
        if (board_.Ready()) {
            screen_.dhsurf = board_.Primary();
            screen_.dhpdev = static_cast<GPE*>(&board_.Device());
            screen_.iType = STYPE_DEVICE;
        }
    }
    ~ProxyBoard() {
        for (GPESurf* s : surfaces_) delete s;
        for (D3DMProxy* proxy : proxies_) proxy->DeletingDestructor(1);
    }
    ProxyBoard(const ProxyBoard&) = delete;
    ProxyBoard& operator=(const ProxyBoard&) = delete;

    bool Ready() const { return board_.Ready() && escape_; }
    BltBoard& Blt() { return board_; }
    sim::Board& Board() { return board_.Board(); }
    Tamber& Device() { return board_.Device(); }

    // A new proxy, as the outside driver obtains it; null when the escape
    // handed back none.
    D3DMProxy* Create() {
        D3DMProxy* proxy = nullptr;
        EXPECT_EQ(escape_(&screen_, CreateD3DMProxyEscape, sizeof proxy, &proxy, 0, nullptr), 1);
        if (proxy) proxies_.push_back(proxy);
        return proxy;
    }

    // A surface of the display driver's video memory, allocated through the
    // proxy and freed with the board.
    GPESurf* Surface(D3DMProxy* proxy, int width, int height, EGPEFormat format) {
        GPESurf* s = nullptr;
        EXPECT_GE(proxy->AllocSurface(&s, width, height, format, GPE_REQUIRE_VIDEO_MEMORY), 0);
        if (s) surfaces_.push_back(s);
        return s;
    }

    std::vector<BYTE> VideoMemory() {
        const BYTE* at = Board().VideoMemory();
        return {at, at + Board().Memory().VideoSize()};
    }

private:
    BltBoard board_;
    PFN_DrvEscape escape_ = nullptr;
    SURFOBJ screen_{};
    std::vector<D3DMProxy*> proxies_;
    std::vector<GPESurf*> surfaces_;
};

// The outside driver's record of a driver surface.
inline D3DMCallerSurface CallerRecord(GPESurf* surface) {
    D3DMCallerSurface record{};
    record.driverSurface = surface;
    return record;
}

inline D3DMBltRequest FillRequest(const D3DMCallerSurface* dst, RECTL rect, DWORD colour) {
    D3DMBltRequest r{};
    r.source.fillColor = colour;
    r.destination = dst;
    r.destinationRect = rect;
    return r;
}

inline D3DMBltRequest CopyRequest(const D3DMCallerSurface* src, RECTL srcRect, const D3DMCallerSurface* dst,
                                  RECTL dstRect) {
    D3DMBltRequest r{};
    r.source.surface = src;
    r.destination = dst;
    r.sourceRect = srcRect;
    r.destinationRect = dstRect;
    r.useSource = 1;
    return r;
}

}  // namespace d3dm_test
