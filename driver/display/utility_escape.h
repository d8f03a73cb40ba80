// UtilityEscape: the control utility's requests to the display engine. The
// input is {request number, DeviceMask (one output's bit; the new active set
// for SetActiveDevicesRequest; 0 or absent when the request takes no device),
// parameters...} in DWORDs; the answer goes to the output buffer. The utility
// counts only the result 1 as success.
#pragma once

#include "platform/types.h"

enum UtilityRequest : DWORD {
    GetProtocolVersionRequest = 0,
    GetChipIdRequest = 1,
    GetVideoMemorySizeRequest = 2,
    GetDriverVersionRequest = 3,
    GetPresentDevicesRequest = 10,
    GetConnectedDevicesRequest = 11,
    DetectSupportedDevicesRequest = 12,
    GetActiveDevicesRequest = 13,
    SetActiveDevicesRequest = 14,
    RestartRequest = 15,
    GetTvAdjustCapsRequest = 30,
    GetRotationRequest = 31,
    SetRotationRequest = 32,
    GetTvPositionRangeRequest = 33,
    GetTvPositionRequest = 34,
    SetTvPositionRequest = 35,
    GetTvSizeRangeRequest = 36,
    GetTvSizeRequest = 37,
    SetTvSizeRequest = 38,
    GetTvBrightnessRangeRequest = 39,
    GetTvBrightnessRequest = 40,
    SetTvBrightnessRequest = 41,
    GetTvContrastRangeRequest = 42,
    GetTvContrastRequest = 43,
    SetTvContrastRequest = 44,
    GetTvColorRangeRequest = 45,
    GetTvColorRequest = 46,
    SetTvColorRequest = 47,
    GetTvTintRangeRequest = 48,
    GetTvTintRequest = 49,
    SetTvTintRequest = 50,
    GetFlickerFilterRangeRequest = 51,
    GetFlickerFilterRequest = 52,
    SetFlickerFilterRequest = 53,
    GetAdaptiveFlickerFilterRangeRequest = 54,
    GetAdaptiveFlickerFilterRequest = 55,
    SetAdaptiveFlickerFilterRequest = 56,
    GetDotCrawlRequest = 57,
    SetDotCrawlRequest = 58,
    GetTvTypeCapsRequest = 80,
    GetTvTypeRequest = 81,
    SetTvTypeRequest = 82,
    GetTvOutputCapsRequest = 83,
    GetTvOutputRequest = 84,
    SetTvOutputRequest = 85,
    GetPanelInfoRequest = 100,
    GetExpansionRequest = 101,
    SetExpansionRequest = 102,
};

constexpr WORD UTILITY_PROTOCOL_VERSION = 2;
// GetDriverVersionRequest's answer, terminator included (34 bytes).
constexpr WCHAR DRIVER_VERSION_TEXT[] = u"7.07.32.43-61894";
// GetPanelInfoRequest answers {width, height, type} as WORDs; the type is TFT.
constexpr WORD PANEL_TYPE_TFT = 1;
// The HDMI formats of the TV-type requests, by HDMI mode index 0-6.
constexpr DWORD HDMI_TYPE_BITS[] = {0x1000000, 0x1000, 0x4000, 0x10000, 0x20000, 0x2000, 0x8000};

// Finds the request in the table and runs it: its result, or 1 for a number
// the table lacks. A request is refused with -1 and last error 87 when the
// input cannot hold its words or the output its answer; the handlers answer
// only inside the sizes the escape names.
int HandleUtilityEscape(ULONG inSize, const void* in, ULONG outSize, void* out);
