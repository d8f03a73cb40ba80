/*
 * Wraps the driver's video port callbacks, fetched once as a table through Runtime::GetDriverInfo
 * when VideoPorts is constructed. Each method checks its own table entry, answers
 * DDERR_CURRENTLYNOTAVAIL when that entry is null, and otherwise passes a zeroed request and
 * returns its ddRVal. Create yields a VideoPort whose record the driver is given by address; the
 * later calls on that port pass the same record, until Destroy.
 */
#include "platform/ddraw/video_ports.h"

#include "platform/memory.h"

namespace ddraw {

// The table counts only if the call succeeds and the driver reports at least the full structure
// size. Otherwise it is cleared, so a partly filled table can't leave callable entries behind and
// every method reports unavailable.
VideoPorts::VideoPorts(Runtime& runtime) {
    DWORD actual = 0;
    available_ = runtime.GetDriverInfo(GUID_VideoPortCallbacks, &table_, sizeof table_, &actual) == S_OK &&
                 actual >= sizeof table_;
    if (!available_) table_ = {};
}

HRESULT VideoPorts::GetConnectInfo(DWORD portId, DDVIDEOPORTCONNECT* entries, DWORD* count) {
    if (!table_.GetVideoPortConnectInfo) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_GETVPORTCONNECTDATA request{};
    request.dwPortId = portId;
    request.lpConnect = entries;
    // The count is both input and output: going in it is the capacity of `entries`, coming back it
    // is the number the driver left in the request. With no array the capacity sent is 0, whatever
    // *count held, so a caller can ask without offering room. The count is written back even on
    // failure.
    request.dwNumEntries = entries && count ? *count : 0;
    table_.GetVideoPortConnectInfo(&request);
    if (count) *count = request.dwNumEntries;
    return request.ddRVal;
}

HRESULT VideoPorts::CanCreate(const DDVIDEOPORTDESC& desc) {
    if (!table_.CanCreateVideoPort) return DDERR_CURRENTLYNOTAVAIL;
    // The request takes a non-const description, so the driver works on a copy and the caller's
    // stays untouched.
    DDVIDEOPORTDESC copy = desc;
    DDHAL_CANCREATEVPORTDATA request{};
    request.lpDDVideoPortDesc = &copy;
    table_.CanCreateVideoPort(&request);
    return request.ddRVal;
}

// Needs both the CanCreateVideoPort and CreateVideoPort entries, since a missing check is returned
// as a failure. `out` is assigned on success only; on failure the new port is freed here.
HRESULT VideoPorts::Create(const DDVIDEOPORTDESC& desc, std::unique_ptr<VideoPort>* out) {
    if (!out || !table_.CreateVideoPort) return DDERR_CURRENTLYNOTAVAIL;
    HRESULT result = CanCreate(desc);
    if (result != S_OK) return result;
    // The port is allocated before the callback runs, so the record address the driver sees is
    // still valid after ownership moves to the caller.
    auto port = std::make_unique<VideoPort>();
    port->record.ddvpDesc = desc;
    port->record.dwProcessID = GetProcessId(GetCurrentProcess());
    DDHAL_CREATEVPORTDATA request{};
    request.lpDDVideoPortDesc = &port->record.ddvpDesc;
    request.lpVideoPort = &port->record;
    table_.CreateVideoPort(&request);
    if (request.ddRVal == S_OK) *out = std::move(port);
    return request.ddRVal;
}

// Only tells the driver; the VideoPort object itself still belongs to the caller, whatever the
// result.
HRESULT VideoPorts::Destroy(VideoPort& port) {
    if (!table_.DestroyVideoPort) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_DESTROYVPORTDATA request{};
    request.lpVideoPort = &port.record;
    table_.DestroyVideoPort(&request);
    return request.ddRVal;
}

HRESULT VideoPorts::GetBandwidth(VideoPort& port, const DDPIXELFORMAT& format, DWORD width, DWORD height,
                                 DWORD flags, DDVIDEOPORTBANDWIDTH* out) {
    if (!table_.GetVideoPortBandwidth) return DDERR_CURRENTLYNOTAVAIL;
    DDPIXELFORMAT copy = format;
    DDHAL_GETVPORTBANDWIDTHDATA request{};
    request.lpVideoPort = &port.record;
    request.lpddpfFormat = &copy;
    request.dwWidth = width;
    request.dwHeight = height;
    request.dwFlags = flags;
    request.lpBandwidth = out;
    table_.GetVideoPortBandwidth(&request);
    return request.ddRVal;
}

HRESULT VideoPorts::GetInputFormats(VideoPort& port, DDPIXELFORMAT* formats, DWORD* count) {
    if (!table_.GetVideoPortInputFormats) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_GETVPORTINPUTFORMATDATA request{};
    request.lpVideoPort = &port.record;
    request.lpddpfFormat = formats;
    // Same capacity rule as GetConnectInfo: 0 is sent unless both the array and the count are
    // given.
    request.dwNumFormats = formats && count ? *count : 0;
    table_.GetVideoPortInputFormats(&request);
    if (count) *count = request.dwNumFormats;
    return request.ddRVal;
}

HRESULT VideoPorts::GetOutputFormats(VideoPort& port, const DDPIXELFORMAT& input, DDPIXELFORMAT* formats,
                                     DWORD* count) {
    if (!table_.GetVideoPortOutputFormats) return DDERR_CURRENTLYNOTAVAIL;
    // `input` selects which output formats are asked for; it is copied because the request's
    // pointer is not const.
    DDPIXELFORMAT copy = input;
    DDHAL_GETVPORTOUTPUTFORMATDATA request{};
    request.lpVideoPort = &port.record;
    request.lpddpfInputFormat = &copy;
    request.lpddpfOutputFormats = formats;
    request.dwNumFormats = formats && count ? *count : 0;
    table_.GetVideoPortOutputFormats(&request);
    if (count) *count = request.dwNumFormats;
    return request.ddRVal;
}

HRESULT VideoPorts::Update(VideoPort& port, DWORD flags, const std::vector<DDRAWI_DDRAWSURFACE_LCL*>& autoflip,
                           const DDVIDEOPORTINFO* info) {
    if (!table_.UpdateVideoPort) return DDERR_CURRENTLYNOTAVAIL;
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> surfaces = autoflip;
    // With no `info`, the settings stored by an earlier Update are sent again, because the request
    // always points at the record's own copy.
    if (info) port.record.ddvpInfo = *info;
    // The record keeps only the first surface and the number of them, while the full list goes in
    // the request. For two surfaces, lpSurface is the first and both counts are 2; for an empty
    // list the pointers are null and the counts 0. The array passed as lplpDDSurface is a local
    // copy that ends with this call.
    port.record.lpSurface = surfaces.empty() ? nullptr : surfaces[0];
    port.record.dwNumAutoflip = static_cast<DWORD>(surfaces.size());
    DDHAL_UPDATEVPORTDATA request{};
    request.lpVideoPort = &port.record;
    request.lplpDDSurface = surfaces.empty() ? nullptr : surfaces.data();
    request.lpVideoInfo = &port.record.ddvpInfo;
    request.dwFlags = flags;
    request.dwNumAutoflip = static_cast<DWORD>(surfaces.size());
    table_.UpdateVideoPort(&request);
    return request.ddRVal;
}

HRESULT VideoPorts::GetSignalStatus(VideoPort& port, DWORD* status) {
    if (!table_.GetVideoSignalStatus) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_GETVPORTSIGNALDATA request{};
    request.lpVideoPort = &port.record;
    table_.GetVideoSignalStatus(&request);
    // Written whatever ddRVal says, so the status means something only when the result is S_OK.
    if (status) *status = request.dwStatus;
    return request.ddRVal;
}

HRESULT VideoPorts::ColorControl(VideoPort& port, DWORD flags, DDCOLORCONTROL* color) {
    if (!table_.ColorControl) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_VPORTCOLORDATA request{};
    request.lpVideoPort = &port.record;
    request.dwFlags = flags;
    // The caller's structure is passed directly, not copied, so anything the driver writes there
    // reaches the caller.
    request.lpColorData = color;
    table_.ColorControl(&request);
    return request.ddRVal;
}

}  // namespace ddraw
