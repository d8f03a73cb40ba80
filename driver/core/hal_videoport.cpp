// The video-port callbacks that answer DirectDraw's questions about the two
// capture ports (connection types, formats, bandwidth, signal) and create and
// destroy a port. Starting and stopping capture is in hal_videoport_update.cpp,
// the colour commands in hal_color_control.cpp.
#include "driver/core/hal_videoport.h"

#include <cstring>

#include "driver/core/debug_zones.h"
#include "driver/core/hal_callbacks.h"
#include "driver/core/hal_info.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/capture_status_regs.h"
#include "driver/core/regs/vga_ports.h"
#include "platform/ddk.h"
#include "platform/threads.h"

const GUID VideoPortConnectTypes[VIDEO_PORT_CONNECT_TYPES] = {
    {0x54F39980, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // E_HREFH_VREFH
    {0x92783220, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // E_HREFH_VREFL
    {0xA07A02E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // E_HREFL_VREFH
    {0xE09C77E0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // E_HREFL_VREFL
    {0x1352A560, 0xDA61, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // BROOKTREE
    {0xFCA326A0, 0xDA60, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // CCIR656
    {0x332CF160, 0xDA61, 0x11CF, {0x9B, 0x06, 0x00, 0xA0, 0xC9, 0x03, 0xA3, 0xB8}},  // PHILIPS
    // Types of the capture hardware, taken as they are.
    {0xEE301F42, 0xEE2A, 0x4CE0, {0xBA, 0xBB, 0xE3, 0x46, 0x2A, 0x4C, 0x0A, 0x51}},
    {0xE3F153E4, 0x2439, 0x4D23, {0x8C, 0x5E, 0xD5, 0x8D, 0xFE, 0xA2, 0xA1, 0x84}},
    {0x4772F258, 0xBD29, 0x433B, {0xBC, 0xCB, 0xA4, 0xB5, 0xEB, 0x0B, 0xDF, 0x5D}},
    {0x81AAD050, 0x441D, 0x4A1B, {0xBC, 0x18, 0x7B, 0xF8, 0x29, 0xB9, 0x25, 0xB0}},
};

const DDPIXELFORMAT VideoPortFormat = {
    sizeof(DDPIXELFORMAT), DDPF_FOURCC, MakeFourCC('Y', 'U', 'Y', '2'), 16, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0,
};

DWORD CapturePortConfig0 = 1;
DWORD CapturePortConfig1 = 0x30000001;

namespace {

// Each port is offered at two widths, every connection type at each.
constexpr DWORD NARROW_PORT_WIDTH = 8;
constexpr DWORD WIDE_PORT_WIDTH = 16;
constexpr DWORD CONNECT_ENTRIES = 2 * VIDEO_PORT_CONNECT_TYPES;
constexpr DWORD CONNECT_FLAGS = 0xFF;

// The bandwidth answer: stretch factors x 1000.
constexpr DWORD NO_STRETCH = 1000;

// How long a port is watched for a field before it counts as without signal.
constexpr DWORD SIGNAL_WAIT_MS = 1000;

void Enter(const WCHAR* name) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", name));
}

// Copies the one format when the caller gave room; always counts one.
void AnswerFormat(DDPIXELFORMAT* formats, DWORD* count) {
    *count = 1;
    if (formats) std::memcpy(formats, &VideoPortFormat, sizeof VideoPortFormat);
}

}  // namespace

int FindVideoPortConnectType(const GUID* type) {
    for (DWORD i = 0; i < VIDEO_PORT_CONNECT_TYPES; ++i)
        if (GuidEquals(type, &VideoPortConnectTypes[i])) return static_cast<int>(i);
    return -1;
}

DWORD HalCanCreateVideoPort(DDHAL_CANCREATEVPORTDATA* pd) {
    Enter(u"HalCanCreateVideoPort");
    const DDVIDEOPORTDESC* desc = pd->lpDDVideoPortDesc;
    pd->ddRVal = desc && FindVideoPortConnectType(&desc->VideoPortType.guidTypeID) >= 0 ? S_OK
                                                                                        : DDERR_INVALIDCONNECTTYPE;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalCreateVideoPort(DDHAL_CREATEVPORTDATA* pd) {
    Enter(u"HalCreateVideoPort");
    WriteIndexedPort(vga::SEQ_INDEX, capture::SR40, capture::SR40_ON_CREATE);
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalGetVideoPortBandwidth(DDHAL_GETVPORTBANDWIDTHDATA* pd) {
    Enter(u"HalGetVideoPortBandwidth");
    DDVIDEOPORTBANDWIDTH* out = pd->lpBandwidth;
    if (!out) {
        pd->ddRVal = E_INVALIDARG;
        return DDHAL_DRIVER_HANDLED;
    }
    out->dwSize = sizeof(DDVIDEOPORTBANDWIDTH);
    out->dwCaps = DDVPBCAPS_DESTINATION;
    auto noStretch = [out] {
        out->dwOverlay = NO_STRETCH;
        out->dwColorkey = NO_STRETCH;
        out->dwYInterpolate = NO_STRETCH;
        out->dwYInterpAndColorkey = NO_STRETCH;
    };
    if (pd->dwFlags & DDVPB_TYPE) {
        RETAILMSG(1, (u"DDVPB_TYPE\r\n"));
        out->dwCaps = DDVPBCAPS_SOURCE;
    }
    if (pd->dwFlags & DDVPB_VIDEOPORT) {
        RETAILMSG(1, (u"DDVPB_VIDEOPORT\r\n"));
        noStretch();
    }
    if (pd->dwFlags & DDVPB_OVERLAY) {
        RETAILMSG(1, (u"DDVPB_OVERLAY\r\n"));
        noStretch();
    }
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD TamberGetVideoPortInputFormats(DDHAL_GETVPORTINPUTFORMATDATA* pd) {
    Enter(u"TamberGetVideoPortInputFormats");
    AnswerFormat(pd->lpddpfFormat, &pd->dwNumFormats);
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalGetVideoPortOutputFormats(DDHAL_GETVPORTOUTPUTFORMATDATA* pd) {
    Enter(u"HalGetVideoPortOutputFormats");
    AnswerFormat(pd->lpddpfOutputFormats, &pd->dwNumFormats);
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalGetVideoPortConnectInfo(DDHAL_GETVPORTCONNECTDATA* pd) {
    Enter(u"HalGetVideoPortConnectInfo");
    // Both ports connect the same ways, so the port asked about does not matter.
    pd->dwNumEntries = CONNECT_ENTRIES;
    if (DDVIDEOPORTCONNECT* out = pd->lpConnect) {
        for (DWORD i = 0; i < CONNECT_ENTRIES; ++i) {
            const DWORD type = i % VIDEO_PORT_CONNECT_TYPES;
            out[i] = {sizeof(DDVIDEOPORTCONNECT), i < VIDEO_PORT_CONNECT_TYPES ? NARROW_PORT_WIDTH : WIDE_PORT_WIDTH,
                      VideoPortConnectTypes[type], CONNECT_FLAGS};
        }
    }
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalDestroyVideoPort(DDHAL_DESTROYVPORTDATA* pd) {
    Enter(u"HalDestroyVideoPort");
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}

DWORD HalGetVideoSignalStatus(DDHAL_GETVPORTSIGNALDATA* pd) {
    Enter(u"HalGetVideoSignalStatus");
    const DWORD port = pd->lpVideoPort ? pd->lpVideoPort->ddvpDesc.dwVideoPortID : ~0u;
    pd->dwStatus = DDVPSQ_NOSIGNAL;
    if (port < capture::PORTS) {
        // The decoder toggles the field bit with every field it delivers: a
        // change within the wait means video is coming in.
        auto* status = reinterpret_cast<PULONG>(MmioBase + capture::STATUS[port]);
        const DWORD first = READ_REGISTER_ULONG(status) & capture::STATUS_FIELD;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < SIGNAL_WAIT_MS) {
            if ((READ_REGISTER_ULONG(status) & capture::STATUS_FIELD) != first) {
                pd->dwStatus = DDVPSQ_SIGNALOK;
                break;
            }
        }
    }
    pd->ddRVal = S_OK;
    return DDHAL_DRIVER_HANDLED;
}
