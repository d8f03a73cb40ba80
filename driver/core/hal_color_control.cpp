// The video-port colour-control callback carries the capture preview's
// commands: the ports' video standard, the preview window on and off, and
// whether the window shows the port through the HQV or reads the port's
// buffers directly.
#include <algorithm>
#include <iterator>

#include "driver/core/debug_zones.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_videoport.h"
#include "driver/overlay/overlay_chain.h"

namespace {

// Bits 28-29 of the command word name port 1's configuration word.
constexpr DWORD PORT1_BITS = 0x30000000;

enum : DWORD {
    COMMAND_480_LINES = 0x1,
    COMMAND_576_LINES = 0x2,
    COMMAND_WINDOW_ON = 0x70,
    COMMAND_WINDOW_ON_ALSO = 0x90,
    COMMAND_WINDOW_OFF = 0x80,
    COMMAND_WINDOW_OFF_ALSO = 0xA0,
    COMMAND_THROUGH_HQV = 0xB0,
    COMMAND_THROUGH_HQV_ALSO = 0xD0,
    COMMAND_DIRECT = 0xC0,
    COMMAND_DIRECT_ALSO = 0xE0,
};

// The window's input half of its connection word, by where it reads from.
constexpr DWORD INPUT_FROM_HQV = 0x12;
constexpr DWORD INPUT_FROM_PORT[2] = {0x42, 0x82};

constexpr DWORD WINDOW_BUFFERS = std::size(SurfInfo{}.Buffers);

bool Is(const OverlayChainItem* item, DWORD type) {
    return item && item->Type == type && item->Engine;
}

// Calls `visit` with the head item of each of the port's capture chains.
template <typename Visit>
void ForEachPortChain(DWORD port, Visit visit) {
    OverlayChainInfo chains{};
    FindCaptureOverlayChain(&chains, port);
    for (DWORD i = 0; i < chains.count; ++i) visit(chains.chains[i]->Head);
}

void SetWindowEnabled(DWORD port, bool on) {
    ForEachPortChain(port, [on](OverlayChainItem* portItem) {
        OverlayChainItem* next = portItem->Downstream;
        OverlayChainItem* window = next ? next->Downstream : nullptr;
        if (!Is(window, ITEM_VIDEO_WINDOW)) return;
        auto* engine = static_cast<VideoWindowEngine*>(window->Engine);
        engine->Flags = on ? engine->Flags | WINDOW_ENABLED : engine->Flags & ~WINDOW_ENABLED;
    });
}

struct PortHqvWindow {
    VideoPortUnit* port;
    HqvUnit* hqv;
    VideoWindowEngine* window;
};

// The port, its HQV and the window when the chain runs port, HQV, window.
bool FindPortHqvWindow(OverlayChainItem* portItem, PortHqvWindow* out) {
    OverlayChainItem* hqv = portItem->Downstream;
    if (!Is(hqv, ITEM_HQV) || !Is(hqv->Upstream, ITEM_VIDEO_PORT) || !Is(hqv->Downstream, ITEM_VIDEO_WINDOW))
        return false;
    *out = {static_cast<VideoPortUnit*>(hqv->Upstream->Engine), static_cast<HqvUnit*>(hqv->Engine),
            static_cast<VideoWindowEngine*>(hqv->Downstream->Engine)};
    return true;
}

void SetWindowInput(VideoWindowEngine* window, DWORD input) {
    window->Connection = (window->Connection & ~CONNECTION_INPUT_MASK) | input;
}

// The window takes the port's capture buffers in place of the HQV's output;
// its own offsets wait in the HQV unit. A window that already reads the
// port keeps what was saved, so a repeated command cannot lose it.
void PreviewDirect(DWORD port) {
    ForEachPortChain(port, [port](OverlayChainItem* portItem) {
        PortHqvWindow stages;
        if (!FindPortHqvWindow(portItem, &stages) || (stages.window->Flags & WINDOW_PORT_INPUT)) return;
        SurfInfo& source = stages.window->SourceInfo;
        stages.window->Flags |= WINDOW_PORT_INPUT;
        source.BufferCount = stages.hqv->SourceInfo.BufferCount;
        for (DWORD i = 0; i < std::min(source.BufferCount, WINDOW_BUFFERS); ++i) {
            stages.hqv->WindowBuffers[i] = source.Buffers[i];
            source.Buffers[i] = stages.port->CaptureBuffers[i];
        }
        SetWindowInput(stages.window, INPUT_FROM_PORT[port]);
        stages.hqv->Flags &= ~HQV_ENABLED;
    });
}

// The reverse, for a window that reads the port directly: nothing was saved
// for any other.
void PreviewThroughHqv(DWORD port) {
    ForEachPortChain(port, [](OverlayChainItem* portItem) {
        PortHqvWindow stages;
        if (!FindPortHqvWindow(portItem, &stages) || !(stages.window->Flags & WINDOW_PORT_INPUT)) return;
        SurfInfo& source = stages.window->SourceInfo;
        stages.window->Flags &= ~WINDOW_PORT_INPUT;
        for (DWORD i = 0; i < std::min(source.BufferCount, WINDOW_BUFFERS); ++i)
            source.Buffers[i] = stages.hqv->WindowBuffers[i];
        SetWindowInput(stages.window, INPUT_FROM_HQV);
        stages.hqv->Flags |= HQV_ENABLED;
    });
}

void RunCommand(DWORD command, bool port1Word, DWORD port) {
    switch (command) {
        case COMMAND_480_LINES:
        case COMMAND_576_LINES:
            if (port1Word) CapturePortConfig1 = PORT1_BITS | command;
            else CapturePortConfig0 = command;
            break;
        case COMMAND_WINDOW_ON:
        case COMMAND_WINDOW_ON_ALSO: SetWindowEnabled(port, true); break;
        case COMMAND_WINDOW_OFF:
        case COMMAND_WINDOW_OFF_ALSO: SetWindowEnabled(port, false); break;
        case COMMAND_DIRECT:
        case COMMAND_DIRECT_ALSO:
            if (port < std::size(INPUT_FROM_PORT)) PreviewDirect(port);
            break;
        case COMMAND_THROUGH_HQV:
        case COMMAND_THROUGH_HQV_ALSO: PreviewThroughHqv(port); break;
        default: break;
    }
}

}  // namespace

DWORD HalColorControl(DDHAL_VPORTCOLORDATA* pd) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"HalColorControl"));
    const DDCOLORCONTROL* color = pd->lpColorData;
    if (!color || !pd->lpVideoPort) {
        pd->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    const DWORD word = color->dwFlags;
    RunCommand(word & ~PORT1_BITS, (word & PORT1_BITS) != 0, pd->lpVideoPort->ddvpDesc.dwVideoPortID);
    // The picture controls themselves are not offered.
    const bool getOrSet = pd->dwFlags == DDRAWI_VPORTGETCOLOR || pd->dwFlags == DDRAWI_VPORTSETCOLOR;
    pd->ddRVal = word == 0 && getOrSet ? E_NOTIMPL : S_OK;
    return DDHAL_DRIVER_HANDLED;
}
