// What the display escapes carry, as the utility reads it: the escape codes,
// the device and TV-type bit positions of the two numberings, the TV
// connector and adjustment capability bits and the panel information.
#pragma once

#include "platform/gpe/ddi.h"  // QUERYESCSUPPORT
#include "platform/types.h"

constexpr DWORD UtilityEscape = 0x7FF03000;
constexpr DWORD GammaEscape = 0x7FF03002;
constexpr DWORD OverlayColorEscape = 0x7FF02884;

// Positions in DeviceBits.
enum DeviceIndex : unsigned {
    DEV_CRT, DEV_LCD, DEV_TV, DEV_DVI, DEV_HDMI, DEV_DP,
    DEV_CRT2, DEV_LCD2, DEV_TV2, DEV_DVI2, DEV_HDMI2, DEV_DP2,
    DEV_HDTV, DEV_HDTV2,
    DEV_EMBEDDED_TV,  // the mark of an embedded encoder in the present devices
    DEVICE_BIT_COUNT
};

// Positions in TvTypeBits.
enum TvTypeIndex : unsigned {
    TV_NTSC, TV_PAL, TV_NTSC_JPN, TV_PAL_M, TV_PAL_D, TV_PAL_I, TV_PAL_NC,
    TV_480P, TV_576P, TV_720P, TV_1080I, TV_1080P, TV_720P_50HZ, TV_640X480,
    TV_TYPE_COUNT
};

// TV connectors (both numberings).
constexpr DWORD TV_CONNECTOR_COMPOSITE = 0x1;
constexpr DWORD TV_CONNECTOR_SVIDEO = 0x2;
constexpr DWORD TV_CONNECTOR_RGB = 0x4;
constexpr DWORD TV_CONNECTOR_COMPONENT = 0x8;
constexpr DWORD TV_CONNECTOR_SVIDEO_COMPOSITE = 0x10;
constexpr DWORD TV_CONNECTOR_SDTV_RGB = 0x100;
constexpr DWORD TV_CONNECTOR_SDTV_COMPONENT = 0x200;
constexpr DWORD TV_CONNECTOR_HDTV_RGB = 0x400;
constexpr DWORD TV_CONNECTOR_HDTV_COMPONENT = 0x800;
constexpr DWORD TV_CONNECTOR_AV_SVIDEO_COMPONENT = 0x1000;

// TV adjustments a device offers.
constexpr DWORD TV_CAP_FLICKER_FILTER = 0x1;
constexpr DWORD TV_CAP_BRIGHTNESS = 0x4;
constexpr DWORD TV_CAP_CONTRAST = 0x8;
constexpr DWORD TV_CAP_COLOR = 0x10;
constexpr DWORD TV_CAP_TINT = 0x20;
constexpr DWORD TV_CAP_SIZE = 0x40;
constexpr DWORD TV_CAP_POSITION = 0x100;
constexpr DWORD TV_CAP_ADAPTIVE_FLICKER_FILTER = 0x400;
constexpr DWORD TV_CAP_DOT_CRAWL = 0x800;

#pragma pack(push, 2)
struct PanelInfo {
    WORD width;
    WORD height;
    WORD type;
};
#pragma pack(pop)
static_assert(sizeof(PanelInfo) == 6);
constexpr WORD PANEL_STN = 0;
constexpr WORD PANEL_TFT = 1;
constexpr WORD PANEL_MONITOR = 2;
constexpr WORD PANEL_TFT_NB = 32;

// The four TV picture levels, each with its range, get and set requests.
enum class TvLevel : unsigned { Brightness, Contrast, Color, Tint };
