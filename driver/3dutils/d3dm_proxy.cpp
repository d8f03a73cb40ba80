// The Direct3D Mobile proxy object: its operations, as the outside driver
// calls them through the object's table, and its creation for the escape.
#include "driver/3dutils/d3dm_proxy.h"

#include <new>

#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/d3dm_proxy_services.h"
#include "driver/agp/cm.h"
#include "driver/core/device_objects.h"
#include "driver/core/driver_config.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/shrink.h"
#include "driver/core/tamber.h"
#include "platform/error.h"

namespace {

constexpr DWORD DISPLAY_VENDOR_ID = 0x1106;
// Where the outside driver expects the windows of the board it was built for.
constexpr DWORD FIXED_REGISTER_PHYS_BASE = 0xDD000000;
constexpr DWORD FIXED_FRAME_BUFFER_PHYS_BASE = 0xD8000000;

// The records a blit or flip gets: the shown surface of a copy or flip is
// described as the primary front buffer of a flipping chain, every other one
// as a back buffer in video memory.
constexpr DWORD CAPS_SHOWN = 0x214C;
constexpr DWORD CAPS_OTHER = 0x2106;
constexpr DWORD RECORD_FLAGS = 1;
constexpr DWORD PROXY_BLT_FLAGS = 0x99020000;  // with DDBLT_ROP
constexpr DWORD PROXY_FLIP_FLAGS = 0x2000000;  // no wait flag: ProxyFlip reports a busy display
constexpr DWORD SRCCOPY_ROP = 0xCC0020;

// Outside-driver runs: their own type on RK20, port-counted runs elsewhere;
// either way the caller writes the headers, and the room asked for covers
// the header the caller's count leaves out.
constexpr DWORD RK20_RUN_TYPE = 0xF2000000;
constexpr DWORD RK20_RUN_SLACK = 4;
constexpr DWORD RUN_TYPE = 0xFE030000;
constexpr DWORD RUN_SLACK = 16;

// What this thread's open outside-driver run was given: GetCommandSpace and
// SubmitCommands come in pairs on one thread, and the run holds the
// manager's lock in between, so one is open per thread at most.
thread_local bool RunOpen;
thread_local DWORD RunReserved;

CmdManager* Manager() { return CmdManagerInstance; }

void Bind(ProxySurfaceRecord* record, const D3DMCallerSurface* caller, DWORD caps) {
    record->driverSurface = caller->driverSurface;
    record->local.dwFlags |= RECORD_FLAGS;
    record->local.ddsCaps.dwCaps |= caps;
}

}  // namespace

D3DMProxy::D3DMProxy()
    : SharedLock(nullptr), reserved(0), CommandBufferOn(0), AdapterInfo(nullptr), RefCount(0), ProxyServices{} {}

D3DMProxy* D3DMProxy::DeletingDestructor(DWORD flags) {
    if (AdapterInfo) LocalFree(AdapterInfo);
    AdapterInfo = nullptr;
    if (flags & 1) ::operator delete(this);
    return this;
}

DWORD D3DMProxy::GetShrinkDevices() { return UseShrink ? Shrink_Device : 0; }

SCODE D3DMProxy::AllocSurface(GPESurf** surface, int width, int height, EGPEFormat format, int surfaceFlags) {
    if (!ProxyServices.allocSurface) return E_FAIL;
    return ProxyServices.allocSurface(surface, width, height, format, surfaceFlags);
}

DWORD D3DMProxy::Blt(const D3DMBltRequest* request) {
    if (!ProxyServices.blt || !request || !request->destination) return 0;
    const bool copy = request->useSource != 0;
    if (copy && !request->source.surface) return 0;
    DDHAL_BLTDATA blt{};
    ProxySurfaceRecord dst{};
    ProxySurfaceRecord src{};
    if (copy) {
        Bind(&dst, request->destination, CAPS_SHOWN);
        Bind(&src, request->source.surface, CAPS_OTHER);
        blt.lpDDSrcSurface = &src.local;
        blt.rSrc = request->sourceRect;
    } else {
        Bind(&dst, request->destination, CAPS_OTHER);
        blt.dwFlags |= DDBLT_COLORFILL;
        blt.bltFX.dwFillColor = request->source.fillColor;
    }
    blt.lpDDDestSurface = &dst.local;
    blt.rDest = request->destinationRect;
    blt.dwFlags |= PROXY_BLT_FLAGS;
    blt.dwROPFlags |= 1;
    blt.bltFX.dwSize = sizeof blt.bltFX;
    blt.bltFX.dwROP = SRCCOPY_ROP;
    // The outside driver is told nothing of the result.
    ProxyServices.blt(&blt);
    return 0;
}

DWORD D3DMProxy::Flip(const D3DMFlipRequest* request) {
    if (!ProxyServices.flip || !request || !request->current || !request->target) return 0;
    DDHAL_FLIPDATA flip{};
    ProxySurfaceRecord current{};
    ProxySurfaceRecord target{};
    Bind(&current, request->current, CAPS_SHOWN);
    Bind(&target, request->target, CAPS_OTHER);
    current.partner = &target.local;
    target.partner = &current.local;
    flip.lpSurfCurr = &current.local;
    flip.lpSurfTarg = &target.local;
    flip.dwFlags = PROXY_FLIP_FLAGS;
    do {
        ProxyServices.flip(&flip);
    } while (flip.ddRVal == DDERR_WASSTILLDRAWING);
    return 0;
}

void D3DMProxy::ShowPrimary() {
    if (ProxyServices.showPrimary) ProxyServices.showPrimary();
}

DWORD* D3DMProxy::GetCommandSpace(DWORD n) {
    if (!CommandBufferOn) return nullptr;
    CmdManager* manager = Manager();
    // The count comes from outside: one larger than the ring would wrap the
    // room asked for into a small one.
    if (n > manager->ring.size) return nullptr;
    const bool rk20 = AdapterInfo && AdapterInfo->AdapterChipId == CHIP_RK20;
    const DWORD room = n + (rk20 ? RK20_RUN_SLACK : RUN_SLACK);
    DWORD* run = cmRequestBuffer(manager, rk20 ? RK20_RUN_TYPE : RUN_TYPE, room, 1);
    if (run) {
        RunOpen = true;
        RunReserved = room;
    }
    return run;
}

void D3DMProxy::SubmitCommands(DWORD n) {
    if (!CommandBufferOn) return;
    if (RunOpen && n > RunReserved) {
        // More than was reserved holds bytes no one wrote: nothing is sent,
        // and the lock the run holds is given back.
        n = 0;
    }
    RunOpen = false;
    cmReleaseBuffer(Manager(), n, 1);
}

void D3DMProxy::AddRef() { ++RefCount; }

void D3DMProxy::Release() { --RefCount; }

void D3DMProxy::Lock() {
    if (SharedLock) EnterCriticalSection(SharedLock);
}

void D3DMProxy::Unlock() {
    if (SharedLock) LeaveCriticalSection(SharedLock);
}

BYTE D3DMProxy::IsCommandBufferEnabled() { return static_cast<BYTE>(CommandBufferOn); }

DWORD D3DMProxy::Init() {
    auto* info = static_cast<D3DMAdapterInfo*>(LocalAlloc(LPTR, sizeof(D3DMAdapterInfo)));
    if (!info) return 1;
    Tamber* device = FirstDevice;
    info->AdapterChipId = ChipId;
    info->AdapterVendorId = DISPLAY_VENDOR_ID;
    info->RegisterPhysBase = FIXED_REGISTER_PHYS_BASE;
    info->RegisterVirtBase = MmioBase;
    info->FrameBufferPhysBase = FIXED_FRAME_BUFFER_PHYS_BASE;
    info->FrameBufferVirtBase = FrameBufferBase;
    info->FrameBufferSize = VideoMemorySize;
    info->ShrinkState = IsShrinkActive();
    info->ScreenRotation = device ? device->Rotation : 0;
    info->PrimarySurfacePtr = device ? device->PrimarySurface() : nullptr;
    info->AdapterModeWidth = ModeWidth;
    info->AdapterModeHeight = ModeHeight;
    info->AdapterModeBpp = ModeBpp;
    info->AdapterModeRefresh = static_cast<WORD>(ModeRefresh);
    info->AdapterVirtualScreen = VirtualScreen;
    AdapterInfo = info;
    CommandBufferOn = CmdManagerInstance && !CmdManagerInstance->disabled ? 1 : 0;
    SharedLock = Blitter3DInstance ? Blitter3DInstance->lock3D : nullptr;
    ProxyServices = {ProxyAllocSurface, ProxyBlt, ProxyFlip, ProxyShowPrimary};
    return 0;
}

D3DMProxy* NewD3DMProxy() { return new (std::nothrow) D3DMProxy; }

DWORD InitD3DMProxy(D3DMProxy* proxy) { return proxy->Init(); }

void DeleteD3DMProxy(D3DMProxy* proxy) { proxy->DeletingDestructor(1); }
