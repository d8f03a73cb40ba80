// Output adjustments: the picture settings of the TV outputs (brightness,
// contrast, colour, tint, flicker filters, dot crawl, position, size), the TV
// standard and connector, the HDMI format, the panel expansion of an LCD, and
// the position and size of outputs shown through shrink output or a scaler.
// Every operation takes the output's DeviceMask bit ("dev"). Each change goes
// to the output at once and into the driver's registry key; getters of an
// output without the adjustment answer 0 and setters change nothing.
// (SaveDriverDword and ApplyTVSettings: output_settings.h; the rotation:
// rotation_settings.h.)
#pragma once

#include "platform/types.h"

// Capability bits of GetTvAdjustCaps.
enum : DWORD {
    TV_ADJUST_FLICKER_FILTER = 0x1,
    TV_ADJUST_BRIGHTNESS = 0x4,
    TV_ADJUST_CONTRAST = 0x8,
    TV_ADJUST_COLOR = 0x10,
    TV_ADJUST_TINT = 0x20,
    TV_ADJUST_SIZE = 0x40,
    TV_ADJUST_POSITION = 0x100,
    TV_ADJUST_ADAPTIVE_FLICKER_FILTER = 0x400,
    TV_ADJUST_DOT_CRAWL = 0x800,
};
// A value of all ones asks a setter for the output's default.
constexpr DWORD TV_DEFAULT_VALUE = 0xFFFFFFFF;

DWORD GetTvBrightnessRange(DWORD dev);
DWORD GetTvBrightness(DWORD dev);
void SetTvBrightness(DWORD dev, DWORD value);
DWORD GetTvContrastRange(DWORD dev);
DWORD GetTvContrast(DWORD dev);
void SetTvContrast(DWORD dev, DWORD value);
DWORD GetTvColorRange(DWORD dev);
DWORD GetTvColor(DWORD dev);
void SetTvColor(DWORD dev, DWORD value);
DWORD GetTvTintRange(DWORD dev);
DWORD GetTvTint(DWORD dev);
void SetTvTint(DWORD dev, DWORD value);

DWORD GetFlickerFilterRange(DWORD dev);
void GetFlickerFilter(DWORD dev, DWORD out[2]);  // {state, value}
void SetFlickerFilter(DWORD dev, DWORD value);
void ClearFlickerFilter(DWORD dev);
DWORD GetAdaptiveFlickerFilterRange(DWORD dev);
void GetAdaptiveFlickerFilter(DWORD dev, DWORD out[2]);  // {state, level}
void SetAdaptiveFlickerFilter(DWORD dev, DWORD value);   // 0 = off

// Pairs are {h, v} in the output's orientation; both values all ones reset.
void GetTvPositionRange(DWORD dev, DWORD out[2]);
void GetTvPosition(DWORD dev, DWORD out[2]);
void SetTvPosition(DWORD dev, const DWORD in[2]);
void GetTvSizeRange(DWORD dev, DWORD out[2]);
void GetTvSize(DWORD dev, DWORD out[2]);
void SetTvSize(DWORD dev, const DWORD in[2]);

DWORD GetDotCrawl(DWORD dev);
void SetDotCrawl(DWORD dev, DWORD on);

DWORD GetTvStandard(DWORD dev);
void SetTvStandard(DWORD dev, DWORD type);
DWORD GetTvSignalType(DWORD dev);
void SetTvSignalType(DWORD dev, DWORD type);
DWORD GetTvStandardCaps(DWORD dev);
DWORD GetTvOutputCaps(DWORD dev);

DWORD GetHdmiModeIndex(DWORD dev);
void SetHdmiModeIndex(DWORD dev, DWORD index);
DWORD GetHdmiTypeCaps(DWORD dev);

DWORD GetTvAdjustCaps(DWORD dev);

DWORD IsExpansionSelectable(DWORD dev);
DWORD IsExpanded(DWORD dev);
void SetLcdExpansion(DWORD dev, DWORD expand);

// The panel's or the digital sink's native size; 0 x 0 for any other device.
void GetPanelSize(DWORD dev, WORD* width, WORD* height);

// An output shown through shrink output: its pipe's shrink record.
void GetShrinkPositionRange(DWORD dev, DWORD out[2]);
void GetShrinkPosition(DWORD dev, DWORD out[2]);
void SetShrinkPosition(DWORD dev, const DWORD in[2]);
void GetShrinkSizeRange(DWORD dev, DWORD out[2]);
void GetShrinkSize(DWORD dev, DWORD out[2]);
void SetShrinkSize(DWORD dev, const DWORD in[2]);
// Any other output on a chip with a scaler (ChipCaps 0x10 or 0x100): the
// contraction of its pipe's geometry.
void GetScalerSizeRange(DWORD dev, DWORD out[2]);
void GetScalerSize(DWORD dev, DWORD out[2]);
void SetScalerSize(DWORD dev, const DWORD in[2]);
