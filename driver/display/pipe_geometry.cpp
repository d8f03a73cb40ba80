// The geometry of the pipe that drives an output: what it fetches, what it
// sends, and whether and how the picture is scaled or centred.
#include "driver/display/pipe_geometry.h"

#include <cstdint>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/display/display_engine.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/lcd.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "driver/display/tv.h"

// GetDeviceTiming fills a record except for its two contraction words, which it only reads.
// ComputePipePitch takes width and depth from here, so it needs that call first.
PipeGeometry PipeGeometries[2];
DWORD SmallModeFlag;

namespace {

struct Size {
    DWORD width;
    DWORD height;
};

// What GetDeviceTiming works on before it lands in the pipe's record.
struct Geometry {
    Size source;
    Size output;
    DWORD sourceCode;
    DWORD outputCode;
    DWORD refresh;
};

struct TvTiming {
    Size size;
    DWORD code;
    DWORD refresh;  // 0: the standard names no size and the refresh stays
};

// An unlisted standard gives a 0x0 size, which a non-empty source never fits, so the enlarging
// branch of TvOutputTiming passes it by.
TvTiming TvTimingOf(DWORD standard) {
    switch (standard) {
        case TV_STANDARD_NTSC:
        case TV_STANDARD_480P: return {{720, 480}, 8, 60};
        case TV_STANDARD_PAL:
        case TV_STANDARD_576P: return {{720, 576}, 9, 50};
        case TV_STANDARD_720P: return {{1280, 720}, 27, 60};
        case TV_STANDARD_1080I:
        case TV_STANDARD_1080P: return {{1920, 1080}, 44, 60};
        default: return {{0, 0}, NO_RESOLUTION_CODE, 0};
    }
}

// Takes the active counts from the high halves of the timing words, not from the row's width and
// height. The row is not range-checked here, so it must exist in the table.
Size ActiveSizeOfRow(int row) {
    const ModeTimingRow& r = ModeTimingTable[row];
    return {High16(r.hTotalActive), High16(r.vTotalActive)};
}

void LcdTiming(Geometry& g, DWORD i, DWORD bit, bool shrink) {
    const LcdDeviceInfo& lcd = LcdDevices[i];
    const DWORD id = ModeTimingId;
    // The refresh follows the mode id, not the mode's own rate: ids 0, 1, 2 and 4 get 85 Hz, id 3
    // and the rest 60.
    g.refresh = (id == 0 || id == 1 || id == 2 || id == 4) ? 85 : 60;
    const Size panel{lcd.panelWidth, lcd.panelHeight};
    // Shrinking makes the pipe fetch at panel size too, so with zero contraction GetDeviceTiming
    // finds both sizes equal and sets neither scaling flag.
    if (shrink) g.source = g.output = panel;
    else if ((ChipCaps & 0x100) || (ChipCaps & 0x10) || (bit & IGA2Devices)) g.output = panel;
}

// A changed size takes its resolution code along, so code and size in the record describe the same
// timing. Only shrinking forces 60 Hz.
void DviTiming(Geometry& g, DWORD i, bool shrink) {
    const int row = DviNativeModeRow(i);
    const Size native = ActiveSizeOfRow(row);
    const DWORD code = ModeTimingTable[row].code;
    if (shrink) {
        g.source = g.output = native;
        g.sourceCode = g.outputCode = code;
        g.refresh = 60;
    } else if (ChipCaps & 0x10) {
        g.output = native;
        g.outputCode = code;
    }
}

void TvOutputTiming(Geometry& g, DWORD i, bool shrink) {
    const TvTiming tv = TvTimingOf(TvDevices[i].standard);
    if (tv.refresh) g.refresh = tv.refresh;
    // An embedded TV asked to shrink goes on to the fit test below. There, with ChipCaps 0x100,
    // 800x600 goes out as 1280x720 on 720p, but 1024x768 keeps its own output size because 768
    // exceeds 720.
    if (shrink && TvDevices[i].kind != TV_KIND_EMBEDDED) {
        g.source = g.output = tv.size;
        g.sourceCode = g.outputCode = tv.code;
    } else if ((ChipCaps & 0x100) && g.source.width <= tv.size.width && g.source.height <= tv.size.height) {
        g.output = tv.size;
        g.outputCode = tv.code;
    }
}

void HdmiTiming(Geometry& g, DWORD i, bool shrink) {
    const HdmiFormat& f = HdmiFormatRow(HdmiDevices[i].modeIndex);
    const DWORD total = Low16(f.hTotalActive) * Low16(f.vTotalActive);
    // Clock over total pixels, rounded to nearest: 74176000 / (1650 x 750) is 59.94 and becomes
    // 60. A zero total cannot be divided by, so the mode's refresh stays.
    if (total) g.refresh = static_cast<DWORD>(static_cast<double>(f.pixelClockHz) / total + 0.5);
    const Size active{High16(f.hTotalActive), High16(f.vTotalActive)};
    if (shrink) {
        g.source = g.output = active;
    } else if ((ChipCaps & 0x100) || (ChipCaps & 0x10)) {
        g.output = active;
        // The interlaced format's timing counts the lines of one field.
        if (HdmiDevices[i].modeIndex == 6) g.output.height *= 2;
    }
}

// The native code only selects the table row that gives the size; refresh and both resolution
// codes stay the mode's.
void DpTiming(Geometry& g, DWORD i, bool shrink) {
    const Size native = ActiveSizeOfRow(FindResolutionRow(DpDevices[i].nativeCode));
    if (shrink) g.source = g.output = native;
    else if (ChipCaps & 0x10) g.output = native;
}

// The first instance byte with an output bit decides, and in it the first
// kind in the order CRT, LCD, DVI, TV, HDMI, DP.
void ApplyOutput(Geometry& g, DWORD device, bool shrink) {
    const DWORD index = DeviceIndexFromMask(device);
    const DWORD kinds = (device >> (8 * index)) & OUTPUT_KIND_BITS;
    // Unlike kinds, this keeps its place in the mask (bits 8-15 for index 1), so LcdTiming can
    // test it against IGA2Devices.
    const DWORD bit = device & (OUTPUT_KIND_BITS << (8 * index));
    if (kinds & CRT_BIT) return;
    if (kinds & LCD_BIT) {
        if (index < LcdDeviceCount) LcdTiming(g, index, bit, shrink);
    } else if (kinds & DVI_BIT) {
        if (index < DviDeviceCount) DviTiming(g, index, shrink);
    } else if (kinds & TV_BIT) {
        if (index < TvDeviceCount) TvOutputTiming(g, index, shrink);
    } else if (kinds & HDMI_BIT) {
        if (index < HdmiDeviceCount) HdmiTiming(g, index, shrink);
    } else if (kinds & DP_BIT) {
        if (index < DpDeviceCount) DpTiming(g, index, shrink);
    }
}

// Centring when the picture is not enlarged: a quarter of the source's size
// is taken off the output and half of what is left goes on each side.
DWORD UnscaledOffset(DWORD output, DWORD source) {
    // Three quarters of the source is subtracted: output 1920 and source 1280 leave 1920 - 960 =
    // 960, so the offset is 480. The step through int64_t keeps the conversion of a negative
    // difference defined.
    const double free = static_cast<double>(output) - source * 3 / 4.0;
    return static_cast<DWORD>(static_cast<int64_t>(free)) >> 1;
}

}  // namespace

PipeGeometry GetDeviceTiming(DWORD device) {
    // Everything starts as the current mode, so an output kind that overrides nothing, such as a
    // CRT, ends with equal source and output.
    Geometry g{{ModeWidth, ModeHeight}, {ModeWidth, ModeHeight}, ModeTimingId, ModeTimingId, ModeRefresh};
    ApplyOutput(g, device, GetShrinkDevice(device) != 0);

    PipeGeometry& p = PipeGeometries[(device & IGA2Devices) ? 1 : 0];
    p.refresh = g.refresh;
    p.bpp = ModeBpp;
    p.sourceCode = g.sourceCode;
    p.sourceWidth = g.source.width;
    p.sourceHeight = g.source.height;
    p.outputCode = g.outputCode;
    p.outputWidth = g.output.width;
    p.outputHeight = g.output.height;

    // The scaling decision uses the area left inside the contraction: output 1920 with
    // xContraction 32 gives 1856. The arithmetic is unsigned, so twice the contraction must not
    // exceed the output.
    const DWORD w = p.outputWidth - 2 * p.xContraction;
    const DWORD h = p.outputHeight - 2 * p.yContraction;
    const bool same = w == p.sourceWidth && h == p.sourceHeight;
    // Both directions must fit: 1024x768 into 1280x720 is wider but lower, so it is neither
    // enlarged nor reduced.
    if ((ChipCaps & 0x100) && w >= p.sourceWidth && h >= p.sourceHeight && !same) {
        p.upscale = 1;
        p.downscale = 0;
        // Centring is measured on the full output, not the contracted one: (1920 - 1280) / 2 =
        // 320.
        p.hOffset = (p.outputWidth - p.sourceWidth) >> 1;
        p.vOffset = (p.outputHeight - p.sourceHeight) >> 1;
    } else {
        // This branch also takes equal sizes, mixed fits and chips without the scaling bits; those
        // leave both flags 0.
        const bool down = (ChipCaps & 0x10) && w <= p.sourceWidth && h <= p.sourceHeight && !same;
        p.upscale = 0;
        p.downscale = down ? 1 : 0;
        p.hOffset = UnscaledOffset(p.outputWidth, p.sourceWidth);
        p.vOffset = UnscaledOffset(p.outputHeight, p.sourceHeight);
    }
    return p;
}

TimingWords ContractTiming(const PipeGeometry& g, const TimingWords& t) {
    auto contract = [](DWORD totalActive, DWORD blank, DWORD sync, DWORD contraction, DWORD* outTotalActive,
                       DWORD* outBlank, DWORD* outSync) {
        const DWORD active = High16(totalActive) - 2 * contraction;
        // Blanking starts one contraction after the reduced active area, and sync keeps its
        // distance from the start of blanking. With active 1920, blank start 1920, sync start 2008
        // and contraction 20, active becomes 1880, blank start 1900 and sync start 1988.
        const DWORD blankStart = active + contraction;
        *outTotalActive = PackTiming(Low16(totalActive), active);
        *outBlank = PackTiming(blankStart, High16(blank));
        *outSync = PackTiming(Low16(sync) - Low16(blank) + blankStart, High16(sync));
    };
    TimingWords out{};
    contract(t.hTotalActive, t.hBlank, t.hSync, g.xContraction, &out.hTotalActive, &out.hBlank, &out.hSync);
    contract(t.vTotalActive, t.vBlank, t.vSync, g.yContraction, &out.vTotalActive, &out.vBlank, &out.vSync);
    return out;
}

DWORD ComputePipePitch(int pipe, DWORD* pitch, int noVirtualWidth) {
    const PipeGeometry& g = PipeGeometries[pipe == 2 ? 1 : 0];
    DWORD width = g.sourceWidth;
    // Widths round up to a multiple of 16 pixels before the conversion to bytes: 1366 at 32 bpp
    // becomes 1376 x 4 = 5504.
    auto pitchOf = [&g](DWORD w) { return ((w + 15) & ~15u) * g.bpp / 8; };
    *pitch = pitchOf(width);
    // Without a virtual layout the start offsets keep whatever they held.
    if (VirtualScreen == 0) return 1;
    // Odd layouts place the halves side by side: source width 1024 at 32 bpp doubles to 2048, and
    // the second half starts 8192 / 2 = 4096 bytes in. Even layouts stack them, so the offset is a
    // whole screen, pitch times ModeHeight.
    if (!noVirtualWidth && (VirtualScreen & 1)) {
        width *= 2;
        *pitch = pitchOf(width);
    }
    // The second half of a doubled desktop starts where the other pipe's ends.
    if (VirtualScreen == 1 && pipe == 2) DesktopStartOffsets[1] = (width * ModeBpp / 8) / 2;
    else if (VirtualScreen == 2 && pipe == 1) DesktopStartOffsets[0] = *pitch * ModeHeight;
    else if (VirtualScreen == 3 && pipe == 1) DesktopStartOffsets[0] = (width * ModeBpp / 8) / 2;
    else if (VirtualScreen == 4 && pipe == 2) DesktopStartOffsets[1] = *pitch * ModeHeight;
    return 1;
}
