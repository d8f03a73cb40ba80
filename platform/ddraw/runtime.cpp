/*
 * Fills a DDHALINFO through HALInit and sends requests to a display driver through the callback
 * tables that it names. A request is a zeroed DDHAL structure: the callback answers in its ddRVal,
 * and outputs are copied from it afterwards. CreateSurface builds the records a Surface then owns,
 * Lock, Unlock, Flip and GetFlipStatus work on those records, and DestroySurface hands them back.
 * A Surface keeps a plain pointer to its Runtime and calls it on destruction, so the Runtime must
 * outlive any Surface that still holds records.
 */
#include "platform/ddraw/runtime.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "platform/module.h"

namespace ddraw {

namespace {

// The caps of a chain's front buffer and of its back buffers.
DWORD FrontCaps(DWORD caps) {
    return caps | DDSCAPS_FRONTBUFFER;
}

// The primary and front bits are removed because BackCaps starts from the caps of the whole chain,
// where the primary bit describes the front buffer alone. Other bits, such as DDSCAPS_FLIP, stay
// on each record.
DWORD BackCaps(DWORD caps) {
    return (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
}

}  // namespace

// Surfaces already held are destroyed through their own runtime before the new records move in;
// otherwise the driver would never hear of their end. The source is left without records or owner,
// so its destructor makes no driver call.
Surface& Surface::operator=(Surface&& other) noexcept {
    if (this == &other) return *this;
    if (owner && !records.empty()) owner->DestroySurface(this);
    records = std::move(other.records);
    desc = other.desc;
    owner = other.owner;
    other.records.clear();
    other.owner = nullptr;
    return *this;
}

Surface::~Surface() {
    if (owner && !records.empty()) owner->DestroySurface(this);
}

Runtime::Runtime(HMODULE module, PFN_HALInit halInit, const DDPIXELFORMAT& displayFormat)
    : module_(module), halInit_(halInit), displayFormat_(displayFormat) {}

// The module is unloaded last, since the callbacks in info_ may point into its code. With a
// HALInit handed in by the caller, module_ is null and there is nothing to free.
Runtime::~Runtime() {
    if (module_) FreeLibrary(module_);
}

std::unique_ptr<Runtime> Runtime::Open(const WCHAR* driverModule, const DDPIXELFORMAT& displayFormat) {
    HMODULE module = LoadLibraryW(driverModule);
    if (!module) return nullptr;
    auto halInit = reinterpret_cast<PFN_HALInit>(GetProcAddressW(module, u"HALInit"));
    if (!halInit) {
        FreeLibrary(module);
        return nullptr;
    }
    std::unique_ptr<Runtime> runtime(new Runtime(module, halInit, displayFormat));
    // When HALInit answers FALSE the runtime is dropped here, and its destructor frees the module.
    return runtime->Initialise() ? std::move(runtime) : nullptr;
}

std::unique_ptr<Runtime> Runtime::Open(PFN_HALInit halInit, const DDPIXELFORMAT& displayFormat) {
    if (!halInit) return nullptr;
    std::unique_ptr<Runtime> runtime(new Runtime(nullptr, halInit, displayFormat));
    return runtime->Initialise() ? std::move(runtime) : nullptr;
}

bool Runtime::Initialise() {
    // Clearing first keeps callbacks from an earlier HALInit from surviving in fields that the
    // driver leaves unset this time.
    info_ = DDHALINFO{};
    return halInit_(&info_, FALSE, 0) != FALSE;
}

BOOL Runtime::Reinitialise() {
    return Initialise() ? TRUE : FALSE;
}

HRESULT Runtime::GetDriverInfo(const GUID& guid, void* data, DWORD expectedSize, DWORD* actualSize) {
    if (!info_.GetDriverInfo) return DDERR_CURRENTLYNOTAVAIL;
    DDHAL_GETDRIVERINFODATA request{};
    request.dwSize = sizeof(request);
    request.guidInfo = guid;
    request.dwExpectedSize = expectedSize;
    request.lpvData = data;
    info_.GetDriverInfo(&request);
    // The size is reported even when ddRVal is a failure, so a caller has to check both.
    if (actualSize) *actualSize = request.dwActualSize;
    return request.ddRVal;
}

// Without DDSD_PIXELFORMAT the description names no format and counts as the display's own. A
// FourCC format never equals an RGB one; two FourCC formats compare by code, two RGB formats by
// bit count and colour masks. For example, two 16-bit formats with red masks 0xF800 and 0x7C00
// differ although their bit counts match. Alpha is not compared.
bool Runtime::DiffersFromDisplay(const DDSURFACEDESC& desc) const {
    if (!(desc.dwFlags & DDSD_PIXELFORMAT)) return false;
    const DDPIXELFORMAT& a = desc.ddpfPixelFormat;
    const DDPIXELFORMAT& b = displayFormat_;
    if ((a.dwFlags & DDPF_FOURCC) != (b.dwFlags & DDPF_FOURCC)) return true;
    if (a.dwFlags & DDPF_FOURCC) return a.dwFourCC != b.dwFourCC;
    return a.dwRGBBitCount != b.dwRGBBitCount || a.dwRBitMask != b.dwRBitMask || a.dwGBitMask != b.dwGBitMask ||
           a.dwBBitMask != b.dwBBitMask;
}

HRESULT Runtime::CanCreateSurface(DDSURFACEDESC* desc, bool differentPixelFormat) {
    // A driver without this callback has no objection to raise, so creation goes ahead.
    if (!info_.lpDDCallbacks || !info_.lpDDCallbacks->CanCreateSurface) return S_OK;
    DDHAL_CANCREATESURFACEDATA request{};
    request.lpDDSurfaceDesc = desc;
    request.bIsDifferentPixelFormat = differentPixelFormat ? 1 : 0;
    info_.lpDDCallbacks->CanCreateSurface(&request);
    return request.ddRVal;
}

HRESULT Runtime::CreateSurface(const DDSURFACEDESC& description, Surface* out) {
    if (!out || !info_.lpDDCallbacks || !info_.lpDDCallbacks->CreateSurface) return E_INVALIDARG;
    Surface made;
    made.owner = this;
    made.desc = description;
    // The driver gets the copy in made.desc, so whatever it changes there carries into the caps,
    // the buffer count and the CreateSurface call below. An early return is harmless: made has no
    // records yet, so its destructor calls nothing.
    HRESULT result = CanCreateSurface(&made.desc, DiffersFromDisplay(description));
    if (result != S_OK) return result;

    const DWORD caps = made.desc.ddsCaps.dwCaps;
    const bool chain = (caps & DDSCAPS_FLIP) && (made.desc.dwFlags & DDSD_BACKBUFFERCOUNT);
    // With dwBackBufferCount 2 the count is 3: record 0 gets the front caps, records 1 and 2 the
    // back caps. A description without both the flip cap and a back buffer count yields one record
    // with its caps unchanged.
    const DWORD count = chain ? 1 + made.desc.dwBackBufferCount : 1;
    const DWORD process = GetProcessId(GetCurrentProcess());
    for (DWORD i = 0; i < count; ++i) {
        auto record = std::make_unique<DDRAWI_DDRAWSURFACE_LCL>();
        record->ddsCaps.dwCaps = !chain ? caps : i == 0 ? FrontCaps(caps) : BackCaps(caps);
        record->dwProcessId = process;
        made.records.push_back(std::move(record));
    }
    // The driver takes an array of plain pointers. The records live on the heap, so their
    // addresses stay the same when made is moved into the caller's Surface.
    std::vector<DDRAWI_DDRAWSURFACE_LCL*> list;
    for (auto& record : made.records) list.push_back(record.get());

    DDHAL_CREATESURFACEDATA request{};
    request.lpDDSurfaceDesc = &made.desc;
    request.lplpSList = list.data();
    request.dwSCnt = count;
    info_.lpDDCallbacks->CreateSurface(&request);
    if (request.ddRVal != S_OK) {
        // The driver leaves what it made for the records before the failing
        // one: the runtime gives every record back.
        DestroySurface(&made);
        return request.ddRVal;
    }
    *out = std::move(made);
    return S_OK;
}

// Each record is offered to the driver even after one fails, and the last failure is the one
// returned. The records are freed after the loop whatever the answers were, so a second call finds
// none and returns S_OK. Without the callback the records are just released.
HRESULT Runtime::DestroySurface(Surface* surface) {
    if (!surface) return E_INVALIDARG;
    HRESULT result = S_OK;
    if (info_.lpDDSurfaceCallbacks && info_.lpDDSurfaceCallbacks->DestroySurface) {
        for (auto& record : surface->records) {
            DDHAL_DESTROYSURFACEDATA request{};
            request.lpDDSurface = record.get();
            info_.lpDDSurfaceCallbacks->DestroySurface(&request);
            if (request.ddRVal != S_OK) result = request.ddRVal;
        }
    }
    surface->records.clear();
    return result;
}

HRESULT Runtime::Lock(const Surface& surface, const RECT* rect, DWORD flags, void** bits, size_t record) {
    if (record >= surface.records.size() || !info_.lpDDSurfaceCallbacks || !info_.lpDDSurfaceCallbacks->Lock)
        return E_INVALIDARG;
    DDHAL_LOCKDATA request{};
    request.lpDDSurface = surface.records[record].get();
    request.bHasRect = rect ? 1 : 0;
    if (rect) request.rArea = *rect;
    request.dwFlags = flags;
    info_.lpDDSurfaceCallbacks->Lock(&request);
    // The caller's pointer is set to null on failure, so an old address can't be mistaken for
    // locked memory.
    if (bits) *bits = request.ddRVal == S_OK ? request.lpSurfData : nullptr;
    return request.ddRVal;
}

HRESULT Runtime::Unlock(const Surface& surface, size_t record) {
    if (record >= surface.records.size() || !info_.lpDDSurfaceCallbacks || !info_.lpDDSurfaceCallbacks->Unlock)
        return E_INVALIDARG;
    DDHAL_UNLOCKDATA request{};
    request.lpDDSurface = surface.records[record].get();
    info_.lpDDSurfaceCallbacks->Unlock(&request);
    return request.ddRVal;
}

HRESULT Runtime::Flip(Surface* chain, DWORD flags) {
    // A flip needs a shown buffer and a target, hence at least two records.
    if (!chain || chain->records.size() < 2 || !info_.lpDDSurfaceCallbacks || !info_.lpDDSurfaceCallbacks->Flip)
        return E_INVALIDARG;
    DDHAL_FLIPDATA request{};
    request.lpSurfCurr = chain->records[0].get();
    request.lpSurfTarg = chain->records[1].get();
    request.dwFlags = flags;
    info_.lpDDSurfaceCallbacks->Flip(&request);
    if (request.ddRVal != S_OK) return request.ddRVal;
    // The target is shown now: its record becomes the front buffer and the
    // old front the last back buffer. Caps stay with the roles.
    std::vector<DWORD> caps;
    // The caps are saved by position before the rotation, because each record carries its own caps
    // along. Records A, B, C become B, C, A; B then takes the front caps and A the caps of the
    // last back buffer. A failed flip returns earlier and leaves the order alone.
    for (auto& record : chain->records) caps.push_back(record->ddsCaps.dwCaps);
    std::rotate(chain->records.begin(), chain->records.begin() + 1, chain->records.end());
    for (size_t i = 0; i < caps.size(); ++i) chain->records[i]->ddsCaps.dwCaps = caps[i];
    return S_OK;
}

HRESULT Runtime::GetFlipStatus(const Surface& surface, DWORD flags) {
    if (surface.records.empty() || !info_.lpDDSurfaceCallbacks || !info_.lpDDSurfaceCallbacks->GetFlipStatus)
        return E_INVALIDARG;
    DDHAL_GETFLIPSTATUSDATA request{};
    // Record 0 is the buffer that the last successful Flip brought to the front.
    request.lpDDSurface = surface.records[0].get();
    request.dwFlags = flags;
    info_.lpDDSurfaceCallbacks->GetFlipStatus(&request);
    return request.ddRVal;
}

// Returns the driver's handled code rather than ddRVal, which goes out through `result`. When the
// callback is missing, neither output is written.
DWORD Runtime::WaitForVerticalBlank(DWORD flags, HRESULT* result, DWORD* inVerticalBlank) {
    if (!info_.lpDDCallbacks || !info_.lpDDCallbacks->WaitForVerticalBlank) return DDHAL_DRIVER_NOTHANDLED;
    DDHAL_WAITFORVERTICALBLANKDATA request{};
    request.dwFlags = flags;
    request.ddRVal = E_FAIL;  // what an unhandled request leaves
    const DWORD handled = info_.lpDDCallbacks->WaitForVerticalBlank(&request);
    if (result) *result = request.ddRVal;
    if (inVerticalBlank) *inVerticalBlank = request.bIsInVB;
    return handled;
}

HRESULT Runtime::GetScanLine(DWORD* line) {
    if (!info_.lpDDCallbacks || !info_.lpDDCallbacks->GetScanLine) return E_INVALIDARG;
    DDHAL_GETSCANLINEDATA request{};
    info_.lpDDCallbacks->GetScanLine(&request);
    if (line) *line = request.dwScanLine;
    return request.ddRVal;
}

}  // namespace ddraw
