// Shrink output set up and stopped per pipe: the shrink surface the pipe
// scans out, the offsets of the picture it copies, and its refresh thread.
#include "driver/2d/cursor_planes.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/mode_set.h"
#include "driver/core/shrink_internal.h"
#include "driver/core/tamber.h"
#include "driver/display/display_engine.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "platform/debug.h"
#include "platform/threads.h"

namespace {

constexpr DWORD START_DELAY_MS = 10;
constexpr DWORD STOP_POLL_MS = 20;

DWORD PrimaryOffset(const Tamber* device) {
    const GPESurf* primary = device ? device->PrimarySurface() : nullptr;
    return primary ? primary->OffsetInVideoMemory() : 0;
}

// Any pipe other than 2 gets the first record, which is why DisableShrink compares the record's
// Pipe before touching it.
ShrinkRecord* RecordOfPipe(DWORD pipe) {
    return ShrinkRecords[pipe == 2 ? 1 : 0];
}

// Whatever the number of device objects, nothing the thread uses may go
// before it has ended: it is waited for in steps until its exit code shows.
void EndShrinkThread(ShrinkRecord* record) {
    // A null handle means no thread to end, so stopping twice does nothing the second time.
    if (!record->Thread) return;
    // Must come before the wait, since the thread leaves its loop only when it sees this 0. It may
    // first finish a pass and its sleep.
    record->Running = 0;
    DWORD code = 0;
    while (GetExitCodeThread(record->Thread, &code) && code == STILL_ACTIVE) Sleep(STOP_POLL_MS);
    CloseHandle(record->Thread);
    record->Thread = nullptr;
}

}  // namespace

// The caller owns the result and frees it through DeleteSurfaceRef. No device object, a mode
// number outside the timing table or a failed allocation gives null.
GPESurf* AllocShrinkBuffer(const ShrinkRecord* record) {
    if (!FirstDevice || DisplayModeNum >= ModeTimingTable.size()) return nullptr;
    const auto format = static_cast<EGPEFormat>(ModeTimingTable[DisplayModeNum].format);
    GPESurf* surface = nullptr;
    if (FirstDevice->AllocSurface(&surface, static_cast<int>(ShrinkOutputWidth(*record)),
                                  static_cast<int>(ShrinkOutputHeight(*record)), format,
                                  GPE_REQUIRE_VIDEO_MEMORY) != S_OK)
        return nullptr;
    return surface;
}

void DeleteSurfaceRef(GPESurf** surface) {
    delete *surface;
    *surface = nullptr;
}

// Needs ShrinkSurface in place, since the pipe's start offset becomes that surface's offset;
// without one it becomes 0.
void ComputeShrinkOffsets(ShrinkRecord* record) {
    Tamber* object0 = FirstDevice;
    DWORD iga1 = 0, iga2 = 0;
    if (object0 && object0->Rotation && !object0->HardwareRotation) {
        const DWORD rotated = object0->RotationSurface ? object0->RotationSurface->OffsetInVideoMemory() : 0;
        iga1 = iga2 = rotated;
        // Both entries are set here, but the shrunk pipe's own entry is overwritten at the end
        // with the shrink surface.
        DesktopStartOffsets[0] = DesktopStartOffsets[1] = rotated;
    } else if (PipeMode != 4) {
        iga1 = iga2 = PrimaryOffset(object0);
    } else {
        const DWORD first = PrimaryOffset(object0);
        const DWORD second = PrimaryOffset(DeviceObjects[1]);
        iga1 = PrimaryOnIGA1 ? first : second;
        iga2 = PrimaryOnIGA1 ? second : first;
    }
    AdjustVirtualScreenOffset(&iga1, &iga2);
    record->SourceOffset = record->Pipe == 2 ? iga2 : iga1;
    record->TargetOffset = record->ShrinkSurface ? record->ShrinkSurface->OffsetInVideoMemory() : 0;
    // DesktopStartOffsets is indexed by primary and secondary picture, not by pipe: with
    // PrimaryOnIGA1 at 0, pipe 2 is the primary one and uses entry 0.
    const bool primaryPipe = (record->Pipe == 1) == (PrimaryOnIGA1 != 0);
    DesktopStartOffsets[primaryPipe ? 0 : 1] = record->TargetOffset;
}

void StartShrinkRefresh(ShrinkRecord* record) {
    ComputeShrinkOffsets(record);
    // Set before the thread exists, because the thread would otherwise find 0 in its loop
    // condition and end at once.
    record->Running = 1;
    HANDLE thread = CreateThread(nullptr, 0, ShrinkRefresh, record, 0, nullptr);
    if (!thread) {
        record->Running = 0;
        return;
    }
    CeSetThreadPriority(thread, CeGetThreadPriority(CurrentThreadHandle()));
    record->Thread = thread;
    Sleep(START_DELAY_MS);
}

// The record's Pipe and OutputSize must be filled in before the call: surface size, setting ranges
// and registry names are taken from them. DisableShrink clears both, so they are needed again
// before each new setup.
DWORD AllocShrinkSurface(DWORD mask) {
    const DWORD pipe = IGAFromDeviceMask(mask);
    ShrinkRecord* record = RecordOfPipe(pipe);
    if (!record) return 0;
    SelectCursorPlane(pipe);
    record->ShrinkSurface = AllocShrinkBuffer(record);
    if (!record->ShrinkSurface) {
        RETAILMSG(1, (u"Couldn't allocate shrink surface\n"));
        return 0;
    }
    SetupShrinkEngine(record, mask);
    StartShrinkRefresh(record);
    return 1;
}

void DisableShrink(DWORD mask) {
    const DWORD pipe = IGAFromDeviceMask(mask);
    ShrinkRecord* record = RecordOfPipe(pipe);
    if (!record || record->Pipe != pipe) return;
    ShrinkDevices &= ~mask;
    // The thread copies into these surfaces, so it has to end before they are deleted.
    EndShrinkThread(record);
    DeleteSurfaceRef(&record->ShrinkSurface);
    DeleteSurfaceRef(&record->KeySurfaceA);
    DeleteSurfaceRef(&record->KeySurfaceB);
    record->Pipe = 0;
    // Words 5 to 33: the settings and sizes; the offsets keep their last values.
    const DWORD sourceOffset = record->SourceOffset;
    const DWORD targetOffset = record->TargetOffset;
    const DWORD running = record->Running;
    *record = ShrinkRecord{};
    record->Running = running;
    record->SourceOffset = sourceOffset;
    record->TargetOffset = targetOffset;
    // The start offsets return to the desktop's own surfaces; both entries share the first
    // device's offset unless PipeMode is 4.
    DesktopStartOffsets[0] = PrimaryOffset(FirstDevice);
    DesktopStartOffsets[1] = PipeMode != 4 ? DesktopStartOffsets[0] : PrimaryOffset(DeviceObjects[1]);
}

// Ends only the threads. Surfaces, settings and ShrinkDevices stay, so StartShrinkRefresh can
// resume with the same record.
void StopShrinkRefresh() {
    for (ShrinkRecord* record : ShrinkRecords)
        if (record) EndShrinkThread(record);
}
