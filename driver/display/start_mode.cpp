// The start mode from the monitors' EDID: a mode every monitor lists, or the
// custom row 222 built from a monitor's preferred detailed timing.
#include <initializer_list>
#include <tuple>

#include "driver/core/driver_config.h"
#include "driver/display/crt.h"
#include "driver/display/display_engine.h"
#include "driver/display/dp.h"
#include "driver/display/dvi.h"
#include "driver/display/hdmi.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"

namespace {

struct Timing {
    DWORD width;
    DWORD height;
    DWORD refresh;
    bool interlaced;

    auto Key() const { return std::tie(width, height, refresh); }
    bool operator<(const Timing& other) const { return Key() < other.Key(); }
    bool SameAs(const Timing& other) const { return Key() == other.Key(); }
};

constexpr Timing FLOOR{640, 480, 60, false};
constexpr Timing CEILING{4000, 3000, 200, false};

template <typename Visit>
void ForEachTiming(const MonitorModes& node, Visit visit) {
    for (const TimingNode* list : {node.established, node.standard, node.detailed, node.shortVideo})
        for (const TimingNode* t = list; t; t = t->next) visit(Timing{t->width, t->height, t->refreshHz, t->interlaced != 0});
}

// The largest timing of the monitor above best and below bound; best when none.
Timing LargestBetween(const MonitorModes& node, const Timing& best, const Timing& bound) {
    Timing found = best;
    ForEachTiming(node, [&](const Timing& t) {
        if (best < t && t < bound && found < t) found = t;
    });
    return found;
}

bool Holds(const MonitorModes& node, const Timing& wanted) {
    bool held = false;
    ForEachTiming(node, [&](const Timing& t) { held = held || t.SameAs(wanted); });
    return held;
}

// The row of the same size and refresh at PreferBpp, looked for among the
// candidate's neighbours (the depths of one mode are adjacent rows).
DWORD AtPreferredDepth(int candidate) {
    const ModeTimingRow& c = ModeTimingTable[candidate];
    for (int row = candidate - 2; row <= candidate + 2; ++row) {
        if (row < 1 || row > static_cast<int>(CUSTOM_MODE_ROW)) continue;
        const ModeTimingRow& r = ModeTimingTable[row];
        if (r.width == c.width && r.height == c.height && r.refresh == c.refresh && r.bpp == PreferBpp)
            return static_cast<DWORD>(row);
    }
    return static_cast<DWORD>(candidate);
}

const DepthLayout* PreferredDepth() {
    for (const DepthLayout& d : MODE_DEPTHS)
        if (d.bpp == PreferBpp) return &d;
    return nullptr;
}

// The misc output polarity bits of a digital separate-sync timing.
bool PolarityOf(DWORD code, DWORD* polarity) {
    switch (code) {
        case 0x05: *polarity = 0xC0; return true;
        case 0x06: *polarity = 0x80; return true;
        case 0x09: *polarity = 0x40; return true;
        case 0x0A: *polarity = 0x00; return true;
        default: return false;
    }
}

// The EDID data of the output a MonitorModeList node belongs to.
const MonitorInfo* MonitorOf(DWORD mask) {
    const DWORD index = DeviceIndexFromMask(mask);
    const DWORD kinds = (mask >> (8 * index)) & OUTPUT_KIND_BITS;
    if ((kinds & CRT_BIT) && index < CrtDeviceCount) return &CrtDevices[index].monitor;
    if ((kinds & DVI_BIT) && index < DviDeviceCount) return &DviDevices[index].monitor;
    if ((kinds & HDMI_BIT) && index < HdmiDeviceCount) return &HdmiDevices[index].monitor;
    if ((kinds & DP_BIT) && index < DpDeviceCount) return &DpDevices[index].monitor;
    return nullptr;
}

// Row 222 from one detailed timing; false when the timing cannot be a row
// (interlaced, no clock, a sync kind without separate polarities).
bool BuildCustomRow(const DetailedTiming& t, const DepthLayout& depth, DWORD code) {
    DWORD polarity = 0;
    if (t.interlaced || t.pixelClockHz == 0 || t.hActive == 0 || t.vActive == 0) return false;
    if (!PolarityOf(t.polarityCode, &polarity)) return false;
    ModeTimingRow& row = ModeTimingTable[CUSTOM_MODE_ROW];
    row = ModeTimingRow{};
    row.modeId = CUSTOM_MODE_ROW;
    row.width = t.hActive;
    row.height = t.vActive;
    row.refresh = t.refreshHz;
    SetRowDepth(row, depth);
    row.pitch = t.hActive * depth.bpp / 8;
    row.code = code;
    row.pixelClockHz = t.pixelClockHz;
    row.hTotalActive = PackTiming(t.hActive + t.hBlank, t.hActive);
    row.hBlank = PackTiming(t.hActive + t.hBorder, t.hBlank - 2 * t.hBorder);
    row.hSync = PackTiming(t.hActive + t.hSyncOffset, t.hSyncWidth);
    row.vTotalActive = PackTiming(t.vActive + t.vBlank, t.vActive);
    row.vBlank = PackTiming(t.vActive + t.vBorder, t.vBlank - 2 * t.vBorder);
    row.vSync = PackTiming(t.vActive + t.vSyncOffset, t.vSyncWidth);
    row.polarity = polarity;
    return true;
}

DWORD CommonModeInstead() {
    SetModeByEDID = 1;
    return FindCommonEdidMode(MonitorModeList);
}

}  // namespace

bool FindRowByTiming(DWORD refresh, DWORD width, DWORD height, int* row) {
    for (DWORD i = 0; i < MODE_TIMING_ROWS; ++i) {
        const ModeTimingRow& r = ModeTimingTable[i];
        if (r.width == width && r.height == height && r.refresh == refresh) {
            *row = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

DWORD FindCommonEdidMode(MonitorModes* first) {
    if (!first) return DisplayModeNum;
    Timing best = FLOOR;
    Timing bound = CEILING;
    int candidate = 0;
    for (;;) {
        best = LargestBetween(*first, best, bound);
        int row = 0;
        if (best.SameAs(FLOOR)) {
            // Down at the floor: 640x480 at 60 Hz is shown whoever lacks it.
            FindRowByTiming(FLOOR.refresh, FLOOR.width, FLOOR.height, &row);
            candidate = row;
            break;
        }
        bool usable = !best.interlaced && FindRowByTiming(best.refresh, best.width, best.height, &row);
        for (const MonitorModes* other = first->next; usable && other; other = other->next)
            usable = Holds(*other, best);
        if (usable) {
            candidate = row;
            break;
        }
        bound = best;
        best = FLOOR;
    }
    return AtPreferredDepth(candidate);
}

bool AnyMonitorHasPreferredTiming(DWORD mask) {
    for (DWORD i = 0; i < CrtDeviceCount; ++i)
        if ((mask & InstanceBit(CRT_BIT, i)) && CrtDevices[i].monitor.preferred) return true;
    for (DWORD i = 0; i < DviDeviceCount; ++i)
        if ((mask & InstanceBit(DVI_BIT, i)) && DviDevices[i].monitor.preferred) return true;
    for (DWORD i = 0; i < DpDeviceCount; ++i)
        if ((mask & InstanceBit(DP_BIT, i)) && DpDevices[i].monitor.preferred) return true;
    return false;
}

// The size and the timing both come from the first monitor of MonitorModeList,
// so that the row never pairs one monitor's size with another's timing.
DWORD SelectModeByEDID() {
    const MonitorModes* first = MonitorModeList;
    const DepthLayout* depth = PreferredDepth();
    if (!first || !first->detailed || !depth) return CommonModeInstead();
    const TimingNode& size = *first->detailed;
    const ResolutionCode code = ResolutionToCode(size.width, size.height);
    if (code == NO_RESOLUTION_CODE) return CommonModeInstead();
    const MonitorInfo* monitor = MonitorOf(first->deviceMask);
    if (!monitor || !monitor->detailed || !BuildCustomRow(monitor->detailed->timing, *depth, code))
        return CommonModeInstead();
    return CUSTOM_MODE_ROW;
}

bool GrowToLargestTiming(const TimingNode* list, DWORD* width, DWORD* height) {
    if (!list) return false;
    for (const TimingNode* t = list; t; t = t->next) {
        if (t->width > *width) *width = t->width;
        if (t->height > *height) *height = t->height;
    }
    return true;
}
