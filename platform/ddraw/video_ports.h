// The DirectDraw runtime's video-port calls: a client's requests about and
// to a driver's video ports, made through the video-port callbacks the driver
// hands out for GUID_VideoPortCallbacks. Each call answers the callback's
// ddRVal (DDERR_CURRENTLYNOTAVAIL when the driver left the slot empty).
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw.h"
#include "platform/ddraw/runtime.h"

namespace ddraw {

// A port the client created; the runtime's record of it.
struct VideoPort {
    DDRAWI_DDVIDEOPORT_LCL record{};
};

class VideoPorts {
public:
    // Asks the driver for its video-port table; Available() tells whether it
    // gave one.
    explicit VideoPorts(Runtime& runtime);

    bool Available() const { return available_; }
    const DDHAL_DDVIDEOPORTCALLBACKS& Table() const { return table_; }

    // The ways a port can be connected. With null `entries` only the count is
    // asked for; otherwise `*count` is what the array holds on the way in and
    // what the driver reported on the way out.
    HRESULT GetConnectInfo(DWORD portId, DDVIDEOPORTCONNECT* entries, DWORD* count);
    HRESULT CanCreate(const DDVIDEOPORTDESC& desc);
    // CanCreate, then CreateVideoPort; `out` is filled on success only.
    HRESULT Create(const DDVIDEOPORTDESC& desc, std::unique_ptr<VideoPort>* out);
    HRESULT Destroy(VideoPort& port);

    HRESULT GetBandwidth(VideoPort& port, const DDPIXELFORMAT& format, DWORD width, DWORD height, DWORD flags,
                         DDVIDEOPORTBANDWIDTH* out);
    // The formats; null `formats` asks for the count only.
    HRESULT GetInputFormats(VideoPort& port, DDPIXELFORMAT* formats, DWORD* count);
    HRESULT GetOutputFormats(VideoPort& port, const DDPIXELFORMAT& input, DDPIXELFORMAT* formats, DWORD* count);

    // Starts (DDRAWI_VPORTSTART), stops or updates the port's capture into
    // the auto-flip surfaces given; the port's record keeps the first.
    HRESULT Update(VideoPort& port, DWORD flags, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& autoflip,
                   const DDVIDEOPORTINFO* info = nullptr);
    HRESULT GetSignalStatus(VideoPort& port, DWORD* status);
    // Get (DDRAWI_VPORTGETCOLOR) or set (DDRAWI_VPORTSETCOLOR) the colour
    // controls; the driver may read and write the record.
    HRESULT ColorControl(VideoPort& port, DWORD flags, DDCOLORCONTROL* color);

private:
    bool available_ = false;
    DDHAL_DDVIDEOPORTCALLBACKS table_{};
};

}  // namespace ddraw
