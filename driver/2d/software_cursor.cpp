#include "driver/2d/software_cursor.h"

#include <algorithm>
#include <cstring>

#include "driver/agp/engine_io.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/register_access.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

namespace {

SoftwareCursorState States[MAX_DEVICE_OBJECTS];

// Only the colour bytes take part; the fourth byte of a 32-bit pixel is never
// saved or changed.
constexpr int MAX_PARTICIPATING_BYTES = 3;

bool SoftwareRotated(const Tamber* device) {
    return device->Rotation != 0 && !device->HardwareRotation && device->RotationSurface;
}

// Where the cursor goes: the frame buffer the pipe shows, and the cursor's
// rectangle there.
struct Placement {
    GPESurf* target;
    RECTL rect;
    DWORD rotation;  // 0 when the rectangle is not turned
};

Placement PlacementOf(Tamber* device, const SoftwareCursorState& s) {
    Placement p{device->PrimarySurface(), s.rect, 0};
    if (SoftwareRotated(device)) {
        p.rotation = device->Rotation;
        RotateSwCursorRect(&p.rect, p.rotation, device->PrimarySurface(), device->RotationSurface);
        p.target = device->RotationSurface;
    }
    return p;
}

// The mask pixel that lands on (column dc, row dr) of the rectangle in the
// frame buffer. A turn by 90 or 270 degrees swaps the rectangle's sides (cY
// wide, cX high), so each turned index counts along the side it runs on.
DWORD MaskIndex(DWORD rotation, LONG dc, LONG dr, LONG cX, LONG cY) {
    switch (rotation) {
        case 1: return static_cast<DWORD>((cY - 1 - dc) * cX + dr);
        case 2: return static_cast<DWORD>((cY - 1 - dr) * cX + cX - 1 - dc);
        case 3: return static_cast<DWORD>(dc * cX + cX - 1 - dr);
        default: return static_cast<DWORD>(dr * cX + dc);
    }
}

// Calls visit(pixel, save-under bytes, mask index) for every pixel of the
// cursor's rectangle that lies on the target.
template <typename Visit>
void ForEachCoveredPixel(const Placement& p, const SoftwareCursorState& s, Visit visit) {
    if (!p.target || !p.target->Buffer()) return;
    const LONG cX = static_cast<LONG>(s.width);
    const LONG cY = static_cast<LONG>(s.height);
    const bool turned = p.rotation == 1 || p.rotation == 3;
    const LONG width = turned ? cY : cX;  // of the rectangle in the frame buffer
    const LONG height = turned ? cX : cY;
    const LONG surfaceWidth = p.target->ScreenWidth();
    const LONG surfaceHeight = p.target->ScreenHeight();
    const int bytes = p.target->BytesPerPixel();
    const int participating = std::min(bytes, MAX_PARTICIPATING_BYTES);
    for (LONG dr = 0; dr < height; ++dr) {
        const LONG row = p.rect.top + dr;
        if (row < 0) continue;
        if (row >= surfaceHeight) break;
        for (LONG dc = 0; dc < width; ++dc) {
            const LONG column = p.rect.left + dc;
            if (column < 0) continue;
            if (column >= surfaceWidth) break;
            BYTE* pixel = p.target->GetPtr(static_cast<int>(column), static_cast<int>(row));
            const size_t saved = (static_cast<size_t>(dr) * static_cast<size_t>(width) + static_cast<size_t>(dc)) *
                                 static_cast<size_t>(bytes);
            visit(pixel, participating, saved, MaskIndex(p.rotation, dc, dr, cX, cY));
        }
    }
}

}  // namespace

SoftwareCursorState& SoftwareCursorOf(Tamber* device) { return States[device->DeviceIndex % MAX_DEVICE_OBJECTS]; }

void CursorOn(Tamber* device) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"CursorOn"));
    SoftwareCursorState& s = SoftwareCursorOf(device);
    if (s.excluded || s.hidden || s.shown) return;
    const Placement p = PlacementOf(device, s);
    // The engine may still be drawing where the cursor goes.
    WaitEngineIdle(EngineBusyMask | 2);
    ForEachCoveredPixel(p, s, [&s](BYTE* pixel, int participating, size_t saved, DWORD i) {
        for (int b = 0; b < participating; ++b) {
            s.saveUnder[saved + static_cast<size_t>(b)] = pixel[b];
            pixel[b] = static_cast<BYTE>((pixel[b] & s.andMask[i]) ^ s.xorMask[i]);
        }
    });
    s.shown = 1;
}

void CursorOff(Tamber* device) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"CursorOff"));
    SoftwareCursorState& s = SoftwareCursorOf(device);
    if (s.excluded || s.hidden || !s.shown) return;
    const Placement p = PlacementOf(device, s);
    ForEachCoveredPixel(p, s, [&s](BYTE* pixel, int participating, size_t saved, DWORD) {
        for (int b = 0; b < participating; ++b) pixel[b] = s.saveUnder[saved + static_cast<size_t>(b)];
    });
    s.shown = 0;
}

void SetSwCursorShape(Tamber* device, GPESurf* mask, GPESurf* /*colour*/, int hotX, int hotY, int cX, int cY) {
    SoftwareCursorState& s = SoftwareCursorOf(device);
    if (!mask || cX <= 0 || cY <= 0) {
        s.hidden = 1;
        return;
    }
    // The masks and the save-under hold 64 x 64 pixels: a larger shape keeps
    // its top-left part. The XOR rows still start below all cY AND rows.
    const int width = std::min(cX, static_cast<int>(SW_CURSOR_MAX_SIZE));
    const int height = std::min(cY, static_cast<int>(SW_CURSOR_MAX_SIZE));
    s.width = static_cast<DWORD>(width);
    s.height = static_cast<DWORD>(height);
    s.hotX = static_cast<DWORD>(hotX);
    s.hotY = static_cast<DWORD>(hotY);
    s.hidden = 0;
    // The new shape is drawn where the last one was, at its own size.
    s.rect.right = s.rect.left + width;
    s.rect.bottom = s.rect.top + height;

    std::memset(s.andMask, 0xFF, sizeof s.andMask);
    std::memset(s.xorMask, 0x00, sizeof s.xorMask);
    const int rows = std::min(height, mask->Height() - cY);
    const int columns = std::min(width, mask->Width());
    for (int y = 0; y < rows; ++y) {
        const BYTE* andRow = mask->GetPtr(0, y);
        const BYTE* xorRow = mask->GetPtr(0, y + cY);
        for (int x = 0; x < columns / 8 * 8; ++x) {
            const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            s.andMask[i] = (andRow[x / 8] & bit) ? 0xFF : 0x00;
            s.xorMask[i] = (xorRow[x / 8] & bit) ? 0xFF : 0x00;
        }
    }
    CursorOn(device);
}

void MoveSwCursor(Tamber* device, int x, int y) {
    SoftwareCursorState& s = SoftwareCursorOf(device);
    if (s.hidden || (x == -1 && y == -1)) return;
    s.rect.left = x - static_cast<LONG>(s.hotX);
    s.rect.top = y - static_cast<LONG>(s.hotY);
    s.rect.right = s.rect.left + static_cast<LONG>(s.width);
    s.rect.bottom = s.rect.top + static_cast<LONG>(s.height);
    CursorOn(device);
}

void RotateSwCursorRect(RECTL* rect, DWORD rotation, const GPESurf* primary, const GPESurf* rotationSurface) {
    const GPESurf* frame = rotation == 0 ? primary : rotationSurface;
    if (!rect || !frame) return;
    const LONG W = frame->ScreenWidth();
    const LONG H = frame->ScreenHeight();
    const RECTL r = *rect;
    switch (rotation) {
        case 1: *rect = RECTL{W - r.bottom, r.left, W - r.top, r.right}; break;
        case 2: *rect = RECTL{W - r.right, H - r.bottom, W - r.left, H - r.top}; break;
        case 3: *rect = RECTL{r.top, H - r.right, r.bottom, H - r.left}; break;
        default: break;
    }
}
