/*
 * Hands out the engine objects behind chain items: windows, HQV units and video ports from fixed
 * static pools, commit objects from the heap. Claiming a pool entry clears it, records its
 * position in the pool and sets InUse; releasing zeroes it, which is also what makes it free. A
 * pool pointer therefore still points at storage after release, but that storage may belong to the
 * next holder.
 */
#include "driver/overlay/overlay_engines.h"

#include <initializer_list>
#include <new>

#include "driver/core/driver_config.h"
#include "driver/core/hw_globals.h"
#include "driver/display/output_manager.h"
#include "platform/ddraw.h"

namespace {

VideoWindowEngine Windows[ENGINE_POOL_SIZE];
HqvUnit Hqvs[ENGINE_POOL_SIZE];
VideoPortUnit Ports[ENGINE_POOL_SIZE];

constexpr DWORD FOURCC_TV02 = MakeFourCC('T', 'V', '0', '2');
constexpr DWORD FOURCC_TV01 = MakeFourCC('T', 'V', '0', '1');

// RK10 and RK50 scan out one video window.
DWORD WindowsOf(DWORD chipId) {
    return chipId == CHIP_RK10 || chipId == CHIP_RK50 ? 1 : 2;
}

bool HasCommitPrograms(DWORD chipId) {
    return chipId != CHIP_RK30 && chipId != CHIP_RK40;
}

// Split over both pipes, window 0 shows on IGA1 and window 1 on IGA2;
// otherwise the window shows on the desktop's pipe.
bool WindowOnIGA1(DWORD index) {
    // The second test asks whether an active device is left once IGA2's are removed: active 0x3
    // with IGA2 0x2 leaves 0x1, so IGA1; active 0x2 leaves 0, so IGA2.
    if (IsSplitDual()) return index == 0;
    return (ActiveDevices & ~IGA2Devices) != 0;
}

// What the capture port's update does until capture is built: count.
void RecordPortUpdate(VideoPortUnit* unit) {
    ++unit->UpdateCalls;
}

}  // namespace

VideoWindowEngine* CreateVideoWindowEngine(DWORD chipId) {
    for (DWORD i = 0; i < WindowsOf(chipId); ++i) {
        VideoWindowEngine& window = Windows[i];
        if (window.InUse) continue;
        window = {};
        window.Index = i;
        window.InUse = 1;
        // The pipe is settled here, at creation. A clear flag stands for IGA2, as
        // OverlayChainDestinationKey reads it.
        if (WindowOnIGA1(i)) window.Flags |= WINDOW_ON_IGA1;
        return &window;
    }
    return nullptr;
}

void ReleaseVideoWindowEngine(VideoWindowEngine* window) {
    if (window) *window = {};
}

HqvUnit* CreateHqvUnit(DWORD /*chipId*/, DWORD instance) {
    // Only the low bit of `instance` counts: 3 tries unit 1, then unit 0.
    for (DWORD i : {instance & 1, (instance & 1) ^ 1}) {
        HqvUnit& unit = Hqvs[i];
        if (unit.InUse) continue;
        unit = {};
        unit.Instance = i;
        unit.InUse = 1;
        return &unit;
    }
    return nullptr;
}

void ReleaseHqvUnit(HqvUnit* unit) {
    if (unit) *unit = {};
}

VideoPortUnit* CreateVideoPortUnit(DWORD /*chipId*/, DWORD portFourCC) {
    // An unknown code becomes ENGINE_POOL_SIZE, which the range test below rejects before Ports is
    // indexed.
    const DWORD port = portFourCC == FOURCC_TV02 ? 0 : portFourCC == FOURCC_TV01 ? 1 : ENGINE_POOL_SIZE;
    if (port >= ENGINE_POOL_SIZE || Ports[port].InUse) return nullptr;
    VideoPortUnit& unit = Ports[port];
    unit = {};
    unit.Port = port;
    unit.InUse = 1;
    unit.Update = RecordPortUpdate;
    return &unit;
}

void ReleaseVideoPortUnit(VideoPortUnit* unit) {
    if (unit) *unit = {};
}

// Null stands for an unsupported chip as well as for a failed allocation. The object belongs to
// the caller until DestroyCommitObject.
OverlayCommitObject* CreateCommitObject(DWORD chipId, DWORD type) {
    if (!HasCommitPrograms(chipId)) return nullptr;
    auto* commit = new (std::nothrow) OverlayCommitObject{};
    if (commit) commit->Type = type;
    return commit;
}

void DestroyCommitObject(OverlayCommitObject* commit) {
    delete commit;
}

// Points at the first of ENGINE_POOL_SIZE entries, free ones included; InUse tells them apart.
VideoWindowEngine* VideoWindowPool() {
    return Windows;
}

HqvUnit* HqvUnitPool() {
    return Hqvs;
}

VideoPortUnit* VideoPortUnitPool() {
    return Ports;
}
