// The software-rotation refresh of RK10 and RK50: a thread that copies the
// desktop, rotated, into the surface the display shows, once per display
// refresh period, through the 3D blitter. It takes no lock: it polls the
// engines before each copy, and the 3D blitter serialises it against the
// other 3D users. It reads its source and target afresh in every cycle, so
// the display-mode escape can redirect it. It runs for the driver's life;
// unloading the module stops it and waits for it, so it never draws with a
// driver that is gone.
#include "driver/core/rotation_refresh.h"

#include <algorithm>

#include "driver/3dutils/blitter3d.h"
#include "driver/core/hw_globals.h"
#include "driver/core/mode_set.h"
#include "driver/core/register_access.h"
#include "driver/core/surface_format.h"
#include "driver/core/tamber.h"
#include "driver/display/pipe_geometry.h"
#include "platform/gpe/ddgpe_surf.h"
#include "platform/threads.h"

DWORD RotationSourceOffset;

namespace {

constexpr DWORD START_DELAY_MS = 10;
constexpr DWORD ENGINE_KIND_RK10 = 1;
constexpr DWORD ENGINE_KIND_RK50 = 2;

void CopyRotated(Tamber* device) {
    GPESurf* primary = device->PrimarySurface();
    GPESurf* shown = device->RotationSurface;
    Blitter3D* blitter = Blitter3DInstance;
    if (!primary || !shown || !blitter || !blitter->blt3D) return;
    const Blt3DRect src{0, 0, primary->Width(), primary->Height()};
    const Blt3DRect dst{0, 0, shown->Width(), shown->Height()};
    const DWORD kind = ChipId == CHIP_RK10 ? ENGINE_KIND_RK10 : ENGINE_KIND_RK50;
    blitter->blt3D(device, RotationSourceOffset, shown->OffsetInVideoMemory(), static_cast<DWORD>(primary->Stride()),
                   static_cast<DWORD>(shown->Stride()), SurfaceFormatValue(primary), SurfaceFormatValue(shown),
                   static_cast<DWORD>(primary->Width()), static_cast<DWORD>(primary->Height()), src, dst, kind,
                   device->Rotation, 0, 0);
}

// Set at unload; the thread waits on it in place of sleeping a period.
HANDLE StopRefresh;

DWORD RotationRefreshThread(LPVOID) {
    auto* device = static_cast<Tamber*>(GetGPE());
    for (;;) {
        // Busy engines: yield and look again rather than queue behind them.
        if (EngineBusyBits()) {
            if (WaitForSingleObject(StopRefresh, 0) == WAIT_OBJECT_0) return 0;
            Sleep(0);
            continue;
        }
        CopyRotated(device);
        if (WaitForSingleObject(StopRefresh, RotationRefreshPeriod()) == WAIT_OBJECT_0) return 0;
    }
}

HANDLE RefreshThread;

struct RefreshThreadAtUnload {
    ~RefreshThreadAtUnload() { StopRotationRefresh(); }
} StopRefreshAtUnload;

}  // namespace

DWORD RotationRefreshPeriod() {
    const DWORD refresh = std::max({ModeRefresh, PipeGeometries[0].refresh, PipeGeometries[1].refresh});
    return refresh ? 1000 / refresh : 1000;
}

void StartRotationRefresh() {
    StopRefresh = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!StopRefresh) return;
    HANDLE thread = CreateThread(nullptr, 0, RotationRefreshThread, nullptr, 0, nullptr);
    if (!thread) {
        CloseHandle(StopRefresh);
        StopRefresh = nullptr;
        return;
    }
    CeSetThreadPriority(thread, CeGetThreadPriority(CurrentThreadHandle()));
    RefreshThread = thread;
    Sleep(START_DELAY_MS);
}

void StopRotationRefresh() {
    if (!RefreshThread) return;
    SetEvent(StopRefresh);
    WaitForSingleObject(RefreshThread, INFINITE);
    CloseHandle(RefreshThread);
    CloseHandle(StopRefresh);
    RefreshThread = nullptr;
    StopRefresh = nullptr;
}
