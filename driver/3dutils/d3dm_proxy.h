// The proxy an outside Direct3D Mobile driver obtains through
// CreateD3DMProxyEscape: it describes the adapter, allocates surfaces in the
// display driver's video memory, has the 2D engine fill and copy, flips and
// shows surfaces, lends space in the command buffer and the shared 3D lock.
//
// The outside driver calls the object's virtual operations through its table
// and reads its fields and the adapter record by position, so these
// declarations are the interface: the order of the operations and of the
// fields must not change. Pointer fields are pointer-sized; on the 32-bit
// board the object is 40 bytes and the adapter record 80.
#pragma once

#include "platform/ddraw.h"
#include "platform/gpe/gpe_types.h"
#include "platform/threads.h"
#include "platform/types.h"

class GPESurf;

// The outside driver's description of a surface: the proxy reads only the
// driver surface object that D3DMProxy::AllocSurface handed out.
struct D3DMCallerSurface {
    DWORD reserved[5];
    GPESurf* driverSurface;
};

struct D3DMBltRequest {
    union {
        const D3DMCallerSurface* surface;  // copy: the source
        DWORD fillColor;                   // colour fill: in the destination's format
    } source;
    const D3DMCallerSurface* destination;
    RECTL sourceRect;
    RECTL destinationRect;
    DWORD useSource;  // 0 colour fill, else copy
};

struct D3DMFlipRequest {
    const D3DMCallerSurface* current;  // the surface shown now
    const D3DMCallerSurface* target;
};

// A snapshot taken when the proxy is initialised. The fields without a name
// are never written.
struct D3DMAdapterInfo {
    DWORD AdapterChipId;
    DWORD AdapterVendorId;
    DWORD RegisterPhysBase;     // always 0xDD000000: the outside driver expects the board's fixed map
    PUCHAR RegisterVirtBase;    // the 8 MB register window
    DWORD FrameBufferPhysBase;  // always 0xD8000000, for the same reason
    PUCHAR FrameBufferVirtBase;
    DWORD FrameBufferSize;
    DWORD ShrinkState;          // bit 0 IGA1, bit 1 IGA2 shrinks
    DWORD ScreenRotation;       // 0-3
    GPESurf* PrimarySurfacePtr;
    DWORD AdapterModeWidth;
    DWORD AdapterModeHeight;
    DWORD unused48;
    DWORD AdapterModeBpp;
    WORD unused56;
    WORD AdapterModeRefresh;
    DWORD unused60[4];
    DWORD AdapterVirtualScreen;  // 0 none, 1 double width, 2 double height
};

// The services behind the operations, installed by Init.
struct D3DMProxyServices {
    SCODE (*allocSurface)(GPESurf** surface, int width, int height, EGPEFormat format, int surfaceFlags);
    DWORD (*blt)(DDHAL_BLTDATA* blt);    // DDHAL_DRIVER_HANDLED (result in ddRVal) or NOTHANDLED
    DWORD (*flip)(DDHAL_FLIPDATA* flip);  // DDHAL_DRIVER_HANDLED, result in ddRVal
    void (*showPrimary)();
};

// Slot 0 is the deleting destructor the outside driver calls; the object is
// never deleted by anything else. Callers reach every operation through the
// table, so the object's own driver runs them.
class D3DMProxy {
public:
    D3DMProxy();

    // Slot 0: destroys the object (its adapter record goes) and, with bit 0
    // of flags, frees it.
    virtual D3DMProxy* DeletingDestructor(DWORD flags);
    // 1: the Shrink_Device mask while UseShrink is set, else 0.
    virtual DWORD GetShrinkDevices();
    // 2: a surface of the display driver's (GPE_REQUIRE_VIDEO_MEMORY in
    // surfaceFlags for video memory).
    virtual SCODE AllocSurface(GPESurf** surface, int width, int height, EGPEFormat format, int surfaceFlags);
    // 3: a colour fill or copy by the 2D engine. Always 0: the outside
    // driver never learns the blit's result.
    virtual DWORD Blt(const D3DMBltRequest* request);
    // 4: shows the target surface; retries while the display is busy. Always 0.
    virtual DWORD Flip(const D3DMFlipRequest* request);
    // 5: shows the desktop again.
    virtual void ShowPrimary();
    // 6, 7: room for a command run of n bytes the caller writes itself
    // (0xFE03xxxx runs; RK20: its outside-driver run type), and its
    // submission. GetCommandSpace takes the command-buffer manager's lock
    // and SubmitCommands leaves it: the two come in pairs on one thread. A
    // caller that also takes Lock takes it after GetCommandSpace. Without the
    // command buffer: null and nothing.
    virtual DWORD* GetCommandSpace(DWORD n);
    virtual void SubmitCommands(DWORD n);
    // 8, 9: count only; the count never deletes.
    virtual void AddRef();
    virtual void Release();
    // 10, 11: the shared 3D lock.
    virtual void Lock();
    virtual void Unlock();
    // 12: whether the command buffer was on at Init.
    virtual BYTE IsCommandBufferEnabled();

    // Takes the adapter snapshot and installs the services: 0, or 1 when
    // the record cannot be allocated (then nothing is installed).
    DWORD Init();

    CRITICAL_SECTION* SharedLock;
    DWORD reserved;
    DWORD CommandBufferOn;  // only the low byte is meaningful
    D3DMAdapterInfo* AdapterInfo;
    LONG RefCount;
    D3DMProxyServices ProxyServices;
};
