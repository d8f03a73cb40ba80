// What the video-port callbacks share with the video-port units of the
// overlay: the connection types and the one pixel format a port offers, and
// the two words that tell a unit how much video its port carries.
#pragma once

#include "platform/ddraw.h"

// The connection types a port can be created with, in the order the
// connect-info answer lists them.
constexpr DWORD VIDEO_PORT_CONNECT_TYPES = 11;
extern const GUID VideoPortConnectTypes[VIDEO_PORT_CONNECT_TYPES];

// The only format a port takes in and writes out: YUY2.
extern const DDPIXELFORMAT VideoPortFormat;

// The configuration word of each port's video: 1 (480 lines) or 2 (576
// lines), plus 0x30000000 on port 1. A unit reads it when it programs its
// port; the colour-control callback rewrites it.
extern DWORD CapturePortConfig0;
extern DWORD CapturePortConfig1;

// The index of the GUID in VideoPortConnectTypes, or -1.
int FindVideoPortConnectType(const GUID* type);
