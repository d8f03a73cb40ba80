/*
 * Builds surfaces that pair GPESurf's pixels with a pixel format code, and keeps one table from
 * DirectDraw records to the surfaces standing for them. Bind enters a surface in the table, Unbind
 * and the destructor take it out, and GetDDGPESurf looks it up. The table entry and the surface's
 * own m_pLcl mirror each other, so a change to one needs the same change to the other.
 */
#include "platform/gpe/ddgpe_surf.h"

#include <mutex>
#include <unordered_map>

namespace {

// Which surface stands for which DirectDraw record. The records are the
// DirectDraw runtime's; the library keeps the link on its side.
struct Bindings {
    std::mutex lock;
    std::unordered_map<const DDRAWI_DDRAWSURFACE_LCL*, DDGPESurf*> surfaces;
};

Bindings& TheBindings() {
    static Bindings bindings;
    return bindings;
}

}  // namespace

DDGPESurf::DDGPESurf() = default;

DDGPESurf::DDGPESurf(int width, int height, int screenWidth, int screenHeight, void* bits,
                     int stride, DWORD offsetInVideoMemory, EGPEFormat format)
    : DDGPESurf(width, height, screenWidth, screenHeight, bits, stride, offsetInVideoMemory,
                format, EGPEFormatToEDDGPEPixelFormat(format)) {}

DDGPESurf::DDGPESurf(int width, int height, int screenWidth, int screenHeight, void* bits,
                     int stride, DWORD offsetInVideoMemory, EGPEFormat format,
                     EDDGPEPixelFormat pixelFormat) {
    // The default base constructor runs first, so Init supplies size, memory and format here.
    // SetPixelFormat comes last so that the code's standard masks stand.
    Init(width, height, screenWidth, screenHeight, bits, stride, format, TRUE,
         offsetInVideoMemory);
    SetPixelFormat(pixelFormat);
}

DDGPESurf::DDGPESurf(int width, int height, EGPEFormat format, EDDGPEPixelFormat pixelFormat)
    : GPESurf(width, height, format), m_ePixelFormat(pixelFormat) {
    SetFormatInfo(StandardFormatInfo(pixelFormat));
}

DDGPESurf::DDGPESurf(int width, int height, void* bits, int stride, EGPEFormat format,
                     EDDGPEPixelFormat pixelFormat)
    : GPESurf(width, height, bits, stride, format), m_ePixelFormat(pixelFormat) {
    SetFormatInfo(StandardFormatInfo(pixelFormat));
}

// Without this, the table would go on handing out a pointer to a deleted surface.
DDGPESurf::~DDGPESurf() { Unbind(); }

void DDGPESurf::SetPixelFormat(EDDGPEPixelFormat pixelFormat) {
    m_ePixelFormat = pixelFormat;
    SetFormatInfo(StandardFormatInfo(pixelFormat));
}

void DDGPESurf::Bind(DDRAWI_DDRAWSURFACE_LCL* lcl) {
    // Must run before the lock is taken: Unbind locks the same mutex, which is not recursive.
    Unbind();
    if (!lcl) return;
    Bindings& b = TheBindings();
    std::lock_guard<std::mutex> guard(b.lock);
    auto [it, fresh] = b.surfaces.try_emplace(lcl, this);
    if (!fresh) {
        // If the old surface kept its pointer, its later Unbind would erase the entry that now
        // belongs to this one.
        it->second->m_pLcl = nullptr;  // the record now stands for this surface
        it->second = this;
    }
    m_pLcl = lcl;
}

void DDGPESurf::Unbind() {
    if (!m_pLcl) return;
    Bindings& b = TheBindings();
    std::lock_guard<std::mutex> guard(b.lock);
    b.surfaces.erase(m_pLcl);
    m_pLcl = nullptr;
}

// The lock covers only the lookup, so the caller must see that the surface outlives its use of the
// result.
DDGPESurf* DDGPESurf::GetDDGPESurf(const DDRAWI_DDRAWSURFACE_LCL* lcl) {
    if (!lcl) return nullptr;
    Bindings& b = TheBindings();
    std::lock_guard<std::mutex> guard(b.lock);
    auto it = b.surfaces.find(lcl);
    return it == b.surfaces.end() ? nullptr : it->second;
}
