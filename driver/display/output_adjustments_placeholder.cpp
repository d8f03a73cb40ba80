// Placeholder until the output adjustments are built. No output has a TV,
// HDMI, LCD, DVI or DP record with settings yet, so every output answers as
// one without the adjustment: getters and ranges 0 (pairs {0, 0}), setters
// write no encoder register, store nothing and save nothing in the registry.
// No output is shown through shrink output, and the scaler contraction of
// the pipe geometry is neither answered nor changed. The expansion answers
// follow the device kind alone: a DVI output is always expanded and cannot
// choose, an LCD has no panel to expand, any other output answers
// "selectable, not expanded".
#include "driver/display/output_adjustments.h"

#include "driver/display/output_manager.h"

namespace {

void Zero(DWORD out[2]) {
    out[0] = 0;
    out[1] = 0;
}

constexpr DWORD DVI_BITS = AllInstances(DVI_BIT);
constexpr DWORD LCD_BITS = AllInstances(LCD_BIT);

}  // namespace

DWORD GetTvBrightnessRange(DWORD) { return 0; }
DWORD GetTvBrightness(DWORD) { return 0; }
void SetTvBrightness(DWORD, DWORD) {}
DWORD GetTvContrastRange(DWORD) { return 0; }
DWORD GetTvContrast(DWORD) { return 0; }
void SetTvContrast(DWORD, DWORD) {}
DWORD GetTvColorRange(DWORD) { return 0; }
DWORD GetTvColor(DWORD) { return 0; }
void SetTvColor(DWORD, DWORD) {}
DWORD GetTvTintRange(DWORD) { return 0; }
DWORD GetTvTint(DWORD) { return 0; }
void SetTvTint(DWORD, DWORD) {}

DWORD GetFlickerFilterRange(DWORD) { return 0; }
void GetFlickerFilter(DWORD, DWORD out[2]) { Zero(out); }
void SetFlickerFilter(DWORD, DWORD) {}
void ClearFlickerFilter(DWORD) {}
DWORD GetAdaptiveFlickerFilterRange(DWORD) { return 0; }
void GetAdaptiveFlickerFilter(DWORD, DWORD out[2]) { Zero(out); }
void SetAdaptiveFlickerFilter(DWORD, DWORD) {}

void GetTvPositionRange(DWORD, DWORD out[2]) { Zero(out); }
void GetTvPosition(DWORD, DWORD out[2]) { Zero(out); }
void SetTvPosition(DWORD, const DWORD[2]) {}
void GetTvSizeRange(DWORD, DWORD out[2]) { Zero(out); }
void GetTvSize(DWORD, DWORD out[2]) { Zero(out); }
void SetTvSize(DWORD, const DWORD[2]) {}

DWORD GetDotCrawl(DWORD) { return 0; }
void SetDotCrawl(DWORD, DWORD) {}

DWORD GetTvStandard(DWORD) { return 0; }
void SetTvStandard(DWORD, DWORD) {}
DWORD GetTvSignalType(DWORD) { return 0; }
void SetTvSignalType(DWORD, DWORD) {}
DWORD GetTvStandardCaps(DWORD) { return 0; }
DWORD GetTvOutputCaps(DWORD) { return 0; }

DWORD GetHdmiModeIndex(DWORD) { return 0; }
void SetHdmiModeIndex(DWORD, DWORD) {}
DWORD GetHdmiTypeCaps(DWORD) { return 0; }

DWORD GetTvAdjustCaps(DWORD) { return 0; }

DWORD IsExpansionSelectable(DWORD dev) {
    return (dev & (DVI_BITS | LCD_BITS)) ? 0 : 1;
}

DWORD IsExpanded(DWORD dev) {
    return (dev & DVI_BITS) ? 1 : 0;
}

void SetLcdExpansion(DWORD, DWORD) {}

void GetPanelSize(DWORD, WORD* width, WORD* height) {
    *width = 0;
    *height = 0;
}

void GetShrinkPositionRange(DWORD, DWORD out[2]) { Zero(out); }
void GetShrinkPosition(DWORD, DWORD out[2]) { Zero(out); }
void SetShrinkPosition(DWORD, const DWORD[2]) {}
void GetShrinkSizeRange(DWORD, DWORD out[2]) { Zero(out); }
void GetShrinkSize(DWORD, DWORD out[2]) { Zero(out); }
void SetShrinkSize(DWORD, const DWORD[2]) {}
void GetScalerSizeRange(DWORD, DWORD out[2]) { Zero(out); }
void GetScalerSize(DWORD, DWORD out[2]) { Zero(out); }
void SetScalerSize(DWORD, const DWORD[2]) {}
