// The picture settings of the outputs that are not TVs: the HDMI format, the
// panel expansion of an LCD, the panel or sink size, and the position and
// size of an output shown through shrink output or through the chip's
// scaler.
#include <algorithm>
#include <iterator>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/core/shrink_internal.h"
#include "driver/display/display_lock.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/lcd.h"
#include "driver/display/output_adjustments.h"
#include "driver/display/output_manager.h"
#include "driver/display/output_settings.h"
#include "driver/display/pipe_geometry.h"

namespace {

constexpr DWORD LCD1 = InstanceBit(LCD_BIT, 0);
constexpr DWORD LCD2 = InstanceBit(LCD_BIT, 1);
constexpr DWORD INTERLACED_INDEX = 6;
// The format bits by HDMI mode index 0-6.
constexpr DWORD HDMI_INDEX_BITS[] = {0x1000000, 0x1000, 0x4000, 0x10000, 0x20000, 0x2000, 0x8000};

bool ShrinkOutput(DWORD dev) {
    return UseShrink && (ShrinkDevices & dev);
}

HdmiDeviceInfo* HdmiRecordOf(DWORD dev) {
    const DWORD index = DeviceIndexFromMask(dev);
    if (!(dev & InstanceBit(HDMI_BIT, index)) || index >= HdmiDeviceCount) return nullptr;
    return &HdmiDevices[index];
}

// With two device objects each LCD shows its own desktop: with both panels
// on, the second cannot be expanded.
bool SecondPanelOfTwoDesktops(DWORD dev) {
    return dev == LCD2 && ActiveDevices == (LCD1 | LCD2) && PipeMode == 4;
}

// Whether the current mode fills the LCD's panel by itself (no record: no
// panel to differ from).
bool PanelDiffers(DWORD dev) {
    const int index = LcdIndexOfMask(dev);
    if (index < 0) return false;
    const LcdDeviceInfo& r = LcdDevices[index];
    return r.panelWidth != ModeWidth || r.panelHeight != ModeHeight;
}

ShrinkRecord* ShrinkRecordOf(DWORD dev) {
    return ShrinkRecords[IGAFromDeviceMask(dev) == 2 ? 1 : 0];
}

PipeGeometry& GeometryOf(DWORD dev) {
    return PipeGeometries[IGAFromDeviceMask(dev) == 2 ? 1 : 0];
}

void Zero(DWORD out[2]) {
    out[0] = out[1] = 0;
}

bool Reset(const DWORD in[2]) {
    return in[0] == 0xFFFFFFFF && in[1] == 0xFFFFFFFF;
}

}  // namespace

// ---- HDMI format ----

DWORD GetHdmiModeIndex(DWORD dev) {
    const HdmiDeviceInfo* r = HdmiRecordOf(dev);
    return r ? r->modeIndex : 0;
}

void SetHdmiModeIndex(DWORD dev, DWORD index) {
    DisplayEngineLock lock;
    HdmiDeviceInfo* r = HdmiRecordOf(dev);
    if (!r) return;
    r->modeIndex = index;
    SetActiveOutputDevices(ActiveDevices);
    SaveDriverDword(r->kind == HDMI_KIND_INTEGRATED ? u"InternalHDMIModeIndex" : u"HDMIModeIndex", &r->modeIndex);
}

DWORD GetHdmiTypeCaps(DWORD dev) {
    const HdmiDeviceInfo* r = HdmiRecordOf(dev);
    if (!r) return 0;
    const bool interlaced = (ChipCaps & 0x200) != 0;
    DWORD caps = 0;
    if (r->modeIndex < std::size(HDMI_INDEX_BITS) && (r->modeIndex != INTERLACED_INDEX || interlaced))
        caps = HDMI_INDEX_BITS[r->modeIndex];
    if (r->kind == HDMI_KIND_TRANSMITTER && ShrinkOutput(dev)) return caps | (interlaced ? 0x103F000 : 0x1037000);
    const DWORD w = ModeWidth;
    const DWORD h = ModeHeight;
    if (ChipCaps & 0x100) {
        const auto fits = [w, h](DWORD fw, DWORD fh) { return w <= fw && h <= fh; };
        if (fits(640, 480)) caps |= 0x1037000;
        else if (fits(720, 480)) caps |= 0x37000;
        else if (fits(720, 576)) caps |= 0x36000;
        else if (fits(1280, 720)) caps |= 0x34000;
        else if (fits(1920, 1080)) caps |= 0x10000;
        if (fits(1920, 1080) && interlaced) caps |= 0x8000;
    }
    if (ChipCaps & 0x10) {
        // The downscaler takes a mode of up to 4/3 of a format.
        const auto within = [w, h](DWORD fw, DWORD fh) {
            return fw <= w && 3 * w <= 4 * fw && fh <= h && 3 * h <= 4 * fh;
        };
        if (within(640, 480)) caps |= 0x1000000;
        if (within(720, 480)) caps |= 0x1000;
        if (within(720, 576)) caps |= 0x2000;
        if (within(1280, 720)) caps |= 0x24000;
        if (within(1920, 1080)) caps |= interlaced ? 0x18000 : 0x10000;
    }
    return caps;
}

// ---- Panel expansion and size ----

DWORD IsExpansionSelectable(DWORD dev) {
    switch (dev) {
        case LCD1:
        case LCD2:
            if (LcdIndexOfMask(dev) < 0 || SecondPanelOfTwoDesktops(dev)) return 0;
            return PanelDiffers(dev) && !ShrinkOutput(dev) ? 1 : 0;
        case InstanceBit(DVI_BIT, 0):
        case InstanceBit(DVI_BIT, 1):
        case InstanceBit(DVI_BIT, 2):
        case InstanceBit(DVI_BIT, 3): return 0;
        default: return 1;
    }
}

DWORD IsExpanded(DWORD dev) {
    // A value that was never saved counts as 0, as at the panel's set-up,
    // which then centres the picture.
    const DWORD lcd1 = ReadDriverDword(u"LCD1Expand", 0);
    const DWORD lcd2 = ReadDriverDword(u"LCD2Expand", 0);
    switch (dev) {
        case LCD1:
        case LCD2: {
            // Without a panel there is nothing to expand.
            if (LcdIndexOfMask(dev) < 0 || SecondPanelOfTwoDesktops(dev)) return 0;
            const DWORD value = (ChipCaps & 0x2000) && dev == LCD2 ? lcd2 : lcd1;
            return PanelDiffers(dev) && !ShrinkOutput(dev) && value == 0 ? 0 : 1;
        }
        case InstanceBit(DVI_BIT, 0):
        case InstanceBit(DVI_BIT, 1):
        case InstanceBit(DVI_BIT, 2):
        case InstanceBit(DVI_BIT, 3): return 1;
        default: return 0;
    }
}

void SetLcdExpansion(DWORD dev, DWORD expand) {
    DisplayEngineLock lock;
    // A device without a panel has no expansion to change.
    if (LcdIndexOfMask(dev) < 0) return;
    const bool perPanel = (ChipCaps & 0x2000) != 0;
    const DWORD centre = expand ? 0 : 1;
    // Both pipes show one desktop: the panels share one setting.
    if (PipeMode == 2 && !perPanel) {
        for (DWORD i = 0; i < LcdDeviceCount && i < MAX_OUTPUT_INSTANCES; ++i) LcdDevices[i].centre = centre;
    } else if (const int index = LcdIndexOfMask(dev); index >= 0) {
        LcdDevices[index].centre = centre;
    }
    if (!perPanel || dev == LCD1) SaveDriverDword(u"LCD1Expand", &expand);
    if (perPanel && dev == LCD2) SaveDriverDword(u"LCD2Expand", &expand);
    SetActiveOutputDevices(ActiveDevices);
    ApplyTVSettings();
}

void GetPanelSize(DWORD dev, WORD* width, WORD* height) {
    // A device with neither a panel nor a digital sink has no size.
    DWORD w = 0, h = 0;
    if (const int i = LcdIndexOfMask(dev); i >= 0) w = LcdDevices[i].panelWidth, h = LcdDevices[i].panelHeight;
    if (const int i = DviIndexOfMask(dev); i >= 0) w = DviDevices[i].nativeWidth, h = DviDevices[i].nativeHeight;
    if (const int i = HdmiIndexOfMask(dev); i >= 0) w = HdmiDevices[i].nativeWidth, h = HdmiDevices[i].nativeHeight;
    if (const int i = DpIndexOfMask(dev); i >= 0) w = DpDevices[i].nativeWidth, h = DpDevices[i].nativeHeight;
    *width = static_cast<WORD>(w & 0xFFFF);
    *height = static_cast<WORD>(h & 0xFFFF);
}

// ---- Shrink output ----

void GetShrinkPositionRange(DWORD dev, DWORD out[2]) {
    Zero(out);
    if (const ShrinkRecord* r = ShrinkRecordOf(dev)) out[0] = r->xPositionRange + 1, out[1] = r->yPositionRange + 1;
}

void GetShrinkPosition(DWORD dev, DWORD out[2]) {
    Zero(out);
    if (const ShrinkRecord* r = ShrinkRecordOf(dev)) out[0] = r->xPosition, out[1] = r->yPosition;
}

void SetShrinkPosition(DWORD dev, const DWORD in[2]) {
    DisplayEngineLock lock;
    ShrinkRecord* r = ShrinkRecordOf(dev);
    if (!r) return;
    const bool reset = Reset(in);
    r->xPosition = reset ? r->xPositionCentre : in[0];
    r->yPosition = reset ? r->yPositionCentre : in[1];
    ComputeShrinkScale(r);
}

void GetShrinkSizeRange(DWORD dev, DWORD out[2]) {
    Zero(out);
    if (const ShrinkRecord* r = ShrinkRecordOf(dev)) out[0] = r->xContractionRange, out[1] = r->yContractionRange;
}

void GetShrinkSize(DWORD dev, DWORD out[2]) {
    Zero(out);
    if (const ShrinkRecord* r = ShrinkRecordOf(dev)) out[0] = r->xContraction, out[1] = r->yContraction;
}

void SetShrinkSize(DWORD dev, const DWORD in[2]) {
    DisplayEngineLock lock;
    ShrinkRecord* r = ShrinkRecordOf(dev);
    if (!r) return;
    const bool reset = Reset(in);
    r->xContraction = reset ? r->xContractionCentre : in[0];
    r->yContraction = reset ? r->yContractionCentre : in[1];
    ComputeShrinkScale(r);
}

// ---- The chip's scaler ----

void GetScalerSizeRange(DWORD dev, DWORD out[2]) {
    const PipeGeometry& g = GeometryOf(dev);
    out[0] = g.hOffset;
    out[1] = g.vOffset;
}

void GetScalerSize(DWORD dev, DWORD out[2]) {
    const PipeGeometry& g = GeometryOf(dev);
    out[0] = g.hOffset - g.xContraction - 1;
    out[1] = g.vOffset - g.yContraction - 1;
}

void SetScalerSize(DWORD dev, const DWORD in[2]) {
    DisplayEngineLock lock;
    PipeGeometry& g = GeometryOf(dev);
    const bool reset = Reset(in);
    // A size past the range would leave a negative contraction, an active
    // area the scaler cannot divide by: it is taken as the whole range.
    g.xContraction = reset ? 0 : g.hOffset - std::min(in[0], g.hOffset);
    g.yContraction = reset ? 0 : g.vOffset - std::min(in[1], g.vOffset);
    const bool iga2 = &g == &PipeGeometries[1];
    // Kept with the configuration too, which is what the next start reads.
    DWORD& x = iga2 ? IGA2Scaling_XContraction : IGA1Scaling_XContraction;
    DWORD& y = iga2 ? IGA2Scaling_YContraction : IGA1Scaling_YContraction;
    x = g.xContraction;
    y = g.yContraction;
    SetActiveOutputDevices(ActiveDevices);
    SaveDriverDword(iga2 ? u"IGA2Scaling_XContraction" : u"IGA1Scaling_XContraction", &x);
    SaveDriverDword(iga2 ? u"IGA2Scaling_YContraction" : u"IGA1Scaling_YContraction", &y);
}
