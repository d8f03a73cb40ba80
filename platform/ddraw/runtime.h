// Stand-in for the DirectDraw runtime: it takes the display driver's HAL at
// HALInit and turns an application's DirectDraw calls into the callbacks the
// driver handed out: surface creation (with the runtime's own clean-up of a
// failed request), locks, flips of a flipping chain, flip status, the
// vertical-blank wait, the scan line and destruction.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw.h"

namespace ddraw {

class Runtime;

// The surfaces of one creation request: a single surface, or a flipping
// chain whose record 0 is the front buffer. As the runtime swaps the memory
// of a chain's records at each flip, record 0 is always the buffer shown
// and the others follow in the order they will be shown. Like the
// application's last reference, it destroys its surfaces when it goes.
struct Surface {
    Surface() = default;
    Surface(Surface&& other) noexcept { *this = std::move(other); }
    Surface& operator=(Surface&& other) noexcept;
    ~Surface();

    std::vector<std::unique_ptr<DDRAWI_DDRAWSURFACE_LCL>> records;
    DDSURFACEDESC desc{};  // as the driver filled it
    Runtime* owner = nullptr;

    DDRAWI_DDRAWSURFACE_LCL* Front() const { return records.empty() ? nullptr : records[0].get(); }
};

class Runtime {
public:
    // HALInit of a loaded display driver, found by name in its module; null
    // when the module or the export is missing or HALInit answers FALSE.
    // `displayFormat` is the desktop's pixel format, against which the
    // runtime tells whether a description asks for another one.
    static std::unique_ptr<Runtime> Open(const WCHAR* driverModule, const DDPIXELFORMAT& displayFormat);
    // The same over a HALInit the caller holds (a driver linked in).
    static std::unique_ptr<Runtime> Open(PFN_HALInit halInit, const DDPIXELFORMAT& displayFormat);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const DDHALINFO& HalInfo() const { return info_; }
    // HALInit again, as after a mode change; its answer.
    BOOL Reinitialise();

    // GetDriverInfo for a GUID: the callback's ddRVal; the answer in `data`.
    HRESULT GetDriverInfo(const GUID& guid, void* data, DWORD expectedSize, DWORD* actualSize);

    // CanCreateSurface alone, with the different-format flag as given.
    HRESULT CanCreateSurface(DDSURFACEDESC* desc, bool differentPixelFormat);
    // CanCreateSurface, then CreateSurface for the records the description
    // asks for (a flipping chain: the front buffer and dwBackBufferCount back
    // buffers). When CreateSurface fails, every record is destroyed through
    // DestroySurface, so what the driver made for earlier records is freed.
    // S_OK or the driver's answer; `out` is filled on success only.
    HRESULT CreateSurface(const DDSURFACEDESC& desc, Surface* out);
    // DestroySurface for every record; the surface is emptied.
    HRESULT DestroySurface(Surface* surface);

    // Lock and Unlock of one record (the front buffer by default).
    HRESULT Lock(const Surface& surface, const RECT* rect, DWORD flags, void** bits, size_t record = 0);
    HRESULT Unlock(const Surface& surface, size_t record = 0);
    // Flips a chain to its next buffer; on success the records' roles move on.
    HRESULT Flip(Surface* chain, DWORD flags);
    HRESULT GetFlipStatus(const Surface& surface, DWORD flags);
    // The driver's answer: whether it handled the flags, and its ddRVal.
    DWORD WaitForVerticalBlank(DWORD flags, HRESULT* result, DWORD* inVerticalBlank = nullptr);
    HRESULT GetScanLine(DWORD* line);

private:
    Runtime(HMODULE module, PFN_HALInit halInit, const DDPIXELFORMAT& displayFormat);
    bool Initialise();
    bool DiffersFromDisplay(const DDSURFACEDESC& desc) const;

    HMODULE module_;
    PFN_HALInit halInit_;
    DDPIXELFORMAT displayFormat_;
    DDHALINFO info_{};
};

}  // namespace ddraw
