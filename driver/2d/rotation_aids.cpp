// Drawing under screen rotation: the rectangle map of the engine routines,
// the direct-access windows that let the CPU reach a surface the hardware
// keeps turned, and the CPU refresh of a software-rotated primary.
#include "driver/2d/rotation_aids.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "driver/2d/blt_routines.h"
#include "driver/2d/regs/engine2d_regs.h"
#include "driver/agp/engine_io.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

namespace {

using namespace r2d;

constexpr DWORD NO_SURFACE = 0xFFFFFFFF;

DWORD Round16(DWORD v) { return (v + 15) & ~15u; }
LONG RoundUp(LONG v, LONG to) { return (v + to - 1) / to * to; }

DWORD DepthCode(int bpp) {
    switch (bpp) {
    case 8: return window::DEPTH_8;
    case 16: return window::DEPTH_16;
    default: return window::DEPTH_32;
    }
}

// The window divides a pixel index by the pitch with a multiplication: the
// single-precision 1 / pitch, scaled so that 1.0 would be 2^32 and truncated.
// The older chips keep ten bits fewer than RK80.
DWORD PitchReciprocal(DWORD pitchPixels) {
    if (pitchPixels == 0) return 0;
    const float reciprocal = 1.0f / static_cast<float>(pitchPixels);
    const auto bits = std::bit_cast<uint32_t>(reciprocal);
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    const int shift = exponent + 9;  // mantissa bit 23 stands for 2^(exponent + 32)
    const DWORD scaled = shift >= 0 ? mantissa << shift : mantissa >> -shift;
    return ChipId == CHIP_RK80 ? scaled : scaled >> 10;
}

void WriteWindow(DWORD i, DWORD word, DWORD value) { WriteEngineRegister(DirectWindow(i) + word, value); }

void NoRefresh(GPESurf*, GPESurf*, const RECTL*) {}


}  // namespace

void RotateRect(LONG width, LONG height, DWORD angle, RECTL* r) {
    const RECTL u = *r;
    switch (angle) {
    case 1: *r = RECTL{height - u.bottom, u.left, height - u.top, u.right}; break;
    case 2: *r = RECTL{width - u.right, height - u.bottom, width - u.left, height - u.top}; break;
    case 3: *r = RECTL{u.top, width - u.right, u.bottom, width - u.left}; break;
    default: break;
    }
}

DWORD AllocDirectHW(Tamber* device, GPESurf* surface, DWORD width, DWORD height) {
    // A window must not change under an engine operation still reading it.
    WaitEngineIdle(EngineBusyMask | 3);
    const DWORD offset = surface->OffsetInVideoMemory();
    for (DWORD i = 0; i < DIRECT_WINDOW_SLOTS; ++i) {
        if (device->m_directWindowSurface[i] == offset && device->m_directWindowRefs[i] > 0) {
            ++device->m_directWindowRefs[i];
            return 1;
        }
    }
    DWORD i = 0;
    while (i < DIRECT_WINDOW_SLOTS && device->m_directWindowRefs[i] != 0) ++i;
    if (i == DIRECT_WINDOW_SLOTS) {
        RETAILMSG(1, (u"Error Out of Direct Access Hw!!!!!!!!!!!!!\r\n"));
        return 0;
    }
    device->m_directWindowSurface[i] = offset;
    device->m_directWindowRefs[i] = 1;
    ++device->m_directWindowCount;

    const DWORD w16 = Round16(width), h16 = Round16(height);
    const DWORD rotation = device->Rotation;
    const DWORD bytes = static_cast<DWORD>(surface->Bpp() / 8);
    const DWORD turnedPitch = rotation == 2 ? w16 : h16;
    // The control word goes last: the window maps nothing until its other
    // words describe the surface.
    WriteWindow(i, window::START, offset);
    WriteWindow(i, window::END, w16 * h16 * bytes + offset);
    WriteWindow(i, window::RECIPROCAL, PitchReciprocal(w16));
    WriteWindow(i, window::SIZE, window::PITCH.Put(w16) | window::TURNED_PITCH.Put(turnedPitch));
    WriteWindow(i, window::EXTENT,
                window::EXTENT_HEIGHT.Put(static_cast<DWORD>(surface->ScreenHeight())) |
                    window::EXTENT_WIDTH.Put(static_cast<DWORD>(surface->ScreenWidth())));
    WriteWindow(i, window::CONTROL, window::ROTATION.Put(rotation) | DepthCode(surface->Bpp()));
    return 1;
}

DWORD FreeDirectHW(Tamber* device, GPESurf* surface, DWORD force) {
    const DWORD offset = surface->OffsetInVideoMemory();
    DWORD i = 0;
    // Only a window in use holds a surface: records that were never used
    // must not be counted down.
    while (i < DIRECT_WINDOW_SLOTS &&
           !(device->m_directWindowSurface[i] == offset && device->m_directWindowRefs[i] > 0))
        ++i;
    if (i == DIRECT_WINDOW_SLOTS) {
        RETAILMSG(1, (u"Free Direct HW ---ERROR **********\r\n"));
        RETAILMSG(1, (u"Free Direct HW ---index=%8X, deBitsOffset=%8X\r\n", DIRECT_WINDOW_SLOTS, offset));
        return 0;
    }
    --device->m_directWindowRefs[i];
    if (force) device->m_directWindowRefs[i] = 0;
    if (device->m_directWindowRefs[i] > 0) return 1;
    device->m_directWindowSurface[i] = NO_SURFACE;
    --device->m_directWindowCount;
    WriteWindow(i, window::CONTROL, 0);
    return 1;
}

namespace {

// The shadow S is the desktop as drawn, the frame buffer D the mode's W x H
// picture the display scans; both step by their allocated width. Rows of S
// are padded only to the width's multiple of 16, so where the padding of a
// height enters, it is the padding S really has. Pixels of B bytes.
template <size_t B>
void RefreshPixels(const GPESurf* shadow, GPESurf* rotated, DWORD rotation, LONG W, LONG H, LONG x0, LONG y0,
                   LONG w, LONG h) {
    const LONG sw = shadow->Width(), sh = shadow->Height();
    const size_t sStride = static_cast<size_t>(sw) * B;
    const size_t dStride = static_cast<size_t>(rotated->Width()) * B;
    auto* s = static_cast<const BYTE*>(shadow->Buffer());
    auto* d = static_cast<BYTE*>(rotated->Buffer());
    auto copy = [&](LONG row, LONG column, LONG x, LONG y) {
        std::memcpy(d + static_cast<size_t>(row) * dStride + static_cast<size_t>(column) * B,
                    s + static_cast<size_t>(y) * sStride + static_cast<size_t>(x) * B, B);
    };
    switch (rotation) {
    case 2: {
        const LONG pX = RoundUp(W, 16) - W, pY = sh - H;
        for (LONG y = y0; y < y0 + h; ++y)
            for (LONG x = x0; x < x0 + w; ++x) copy(sh - 1 - y - pY, sw - 1 - x - pX, x, y);
        break;
    }
    case 1: {
        const LONG p = sh - W;
        for (LONG x = x0; x < x0 + w; ++x)
            for (LONG y = y0; y < y0 + h; ++y) copy(x, sh - 1 - y - p, x, y);
        break;
    }
    case 3: {
        // Column by column too: each source column fills one destination row.
        const LONG p = RoundUp(H, 16) - H;
        for (LONG x = x0; x < x0 + w; ++x)
            for (LONG y = y0; y < y0 + h; ++y) copy(sw - 1 - x - p, y, x, y);
        break;
    }
    default: break;
    }
}

}  // namespace

void RotateRefreshRect(GPESurf* shadow, GPESurf* rotated, const RECTL* rect) {
    const Tamber* device = FirstDevice;
    const DWORD rotation = device->Rotation;
    if (rotation == 0 || rotation > 3) return;
    // Only the visible desktop has a place in the frame buffer: columns of
    // the row padding and anything outside would land outside it.
    const LONG x0 = std::max(std::min(rect->left, rect->right), LONG{0});
    const LONG y0 = std::max(std::min(rect->top, rect->bottom), LONG{0});
    const LONG w = std::min(std::max(rect->left, rect->right), static_cast<LONG>(shadow->ScreenWidth())) - x0;
    const LONG h = std::min(std::max(rect->top, rect->bottom), static_cast<LONG>(shadow->ScreenHeight())) - y0;
    if (w <= 0 || h <= 0) return;
    const auto W = static_cast<LONG>(device->m_widthBeforeRotation);
    const auto H = static_cast<LONG>(device->m_heightBeforeRotation);
    switch (device->m_bytesPerPixel) {
    case 1: RefreshPixels<1>(shadow, rotated, rotation, W, H, x0, y0, w, h); break;
    case 2: RefreshPixels<2>(shadow, rotated, rotation, W, H, x0, y0, w, h); break;
    default: RefreshPixels<4>(shadow, rotated, rotation, W, H, x0, y0, w, h); break;
    }
}

void SelectRotateRefresh(DWORD hardwareRotation) {
    BltRoutineTable.RotateRefreshRoutine = hardwareRotation ? NoRefresh : RotateRefreshRect;
}
