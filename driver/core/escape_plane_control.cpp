// The plane-control escape: a byte mask in video memory that lets the
// graphics show through the video windows of the active overlay chains, and
// the colour key the windows are keyed by instead.
//
// The mask surface stays with the driver. The caller's record only carries
// the mask's bits mapped into the caller's process and a token; a caller can
// name the mask it was given, never make the driver free anything else.
#include <climits>
#include <cstring>

#include "driver/2d/cursor_ops.h"
#include "driver/2d/cursor_plane.h"
#include "driver/core/device_objects.h"
#include "driver/core/escape.h"
#include "driver/core/escape_handlers.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"
#include "platform/memory.h"

namespace {

constexpr DWORD MASK_CONTROL = 0x0500F0F0;
constexpr BYTE MASK_SHOW_GRAPHICS = 0xFF;
constexpr DWORD COORDINATE_LIMIT = 0xFFFF;  // the mask rectangle packs 16-bit values
constexpr DWORD VIDEO_WINDOW_COUNT = 2;
enum : DWORD { ICON_PLANE_1 = 1, ICON_PLANE_2 = 2 };

struct MaskRect {
    DWORD left, top, right, bottom;
    DWORD keyColour;
    DWORD keyMode;
};

struct VideoWindowMaskState {
    GPESurf* surface = nullptr;
    HANDLE owner = nullptr;  // the process the bits are mapped into
    PVOID callerView = nullptr;
    DWORD size = 0;
    DWORD_PTR token = 0;
};
VideoWindowMaskState Mask;
DWORD_PTR LastToken;

MaskRect ReadRect(const EscapeBuffer& in) {
    return {in.Word(0), in.Word(1), in.Word(2), in.Word(3), in.Word(4), in.Word(5)};
}

PlaneControlRecord ReadRecord(const EscapeBuffer& out) {
    PlaneControlRecord record{};
    out.Get(0, &record, sizeof record);
    return record;
}

bool AnyVideoWindowChain(OverlayChainInfo* info) {
    return FindOverlayChain(info, 0) || FindOverlayChain(info, 1);
}

bool IconPlaneCarriesPointer() {
    for (DWORD plane : {ICON_PLANE_1, ICON_PLANE_2})
        if (CursorPlanes[plane] && CursorPlanes[plane]->enabled) return true;
    return false;
}

void UpdateActiveOverlayChains() {
    OverlayChainInfo info{};
    GetActiveOverlayChain(&info);
    for (DWORD window = 0; window < VIDEO_WINDOW_COUNT; ++window)
        if (OverlayChain* chain = FindOverlayChain(&info, window)) UpdateOverlayChain(chain);
}

// The pointer planes are chosen again now that the icon planes may or may
// not carry the pointer, and the pointer is put back on its owner.
void RechoosePointerPlanes(bool assignPipes) {
    AllocCursorSurfaces();
    if (assignPipes) AssignCursorIGA();
    Tamber* owner = CursorPlaneOwner();
    if (!owner) return;
    SetPointerShape(owner);
    RestorePointerPosition(owner);
}

// The mask's bits in the caller's process, read-write and uncached.
PVOID MapIntoCaller(GPESurf* surface, DWORD size) {
    HANDLE caller = GetCallerProcess();
    PVOID view = VirtualAllocEx(caller, nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    if (!view) return nullptr;
    if (!VirtualCopyEx(caller, view, GetCurrentProcess(), surface->Buffer(), size, PAGE_READWRITE | PAGE_NOCACHE)) {
        VirtualFreeEx(caller, view, 0, MEM_RELEASE);
        return nullptr;
    }
    return view;
}

void ReleaseMask() {
    if (Mask.callerView) VirtualFreeEx(Mask.owner, Mask.callerView, 0, MEM_RELEASE);
    delete Mask.surface;
    Mask = {};
}

// The chips whose mask has a pitch rule report the mask as supported.
bool ReportsMaskSupport() {
    return ChipId != CHIP_RK30 && ChipId != CHIP_RK40;
}

int SetupVideoWindowMask(const MaskRect& rect, EscapeBuffer& out) {
    if (!out.Holds(sizeof(PlaneControlRecord))) return RefuseEscape();
    PlaneControlRecord record = ReadRecord(out);
    OverlayChainInfo info{};
    GetActiveOverlayChain(&info);
    if (!AnyVideoWindowChain(&info)) {
        record.maskBits = nullptr;
        out.Put(0, &record, sizeof record);
        return 1;
    }
    if (Mask.surface) return 1;
    if (rect.right <= rect.left || rect.bottom <= rect.top || rect.right > COORDINATE_LIMIT ||
        rect.bottom > COORDINATE_LIMIT)
        return RefuseEscape();

    const DWORD pitch = (rect.right - rect.left + 15) & ~15u;
    const unsigned long long size = static_cast<unsigned long long>(pitch) * (rect.bottom - rect.top);
    Tamber* device = FirstDevice;
    GPESurf* surface = nullptr;
    if (size > INT_MAX || !device ||
        device->AllocSurface(&surface, static_cast<int>(size), 1, gpe8Bpp, GPE_REQUIRE_VIDEO_MEMORY) < 0 || !surface)
        return -1;
    std::memset(surface->Buffer(), MASK_SHOW_GRAPHICS, static_cast<size_t>(size));
    PVOID view = MapIntoCaller(surface, static_cast<DWORD>(size));
    if (!view) {
        delete surface;
        return -1;
    }
    Mask = {surface, GetCallerProcess(), view, static_cast<DWORD>(size), ++LastToken};

    const VideoWindowMask fields{pitch / 16,
                                 surface->OffsetInVideoMemory(),
                                 pitch,
                                 (rect.left << 16) | rect.top,
                                 (rect.right << 16) | rect.bottom,
                                 MASK_CONTROL};
    for (DWORD i = 0; i < info.count; ++i) SetVideoWindowMask(info.chains[i], fields);

    if (ReportsMaskSupport()) record.supported = 1;
    record.maskBits = view;
    record.maskToken = Mask.token;
    out.Put(0, &record, sizeof record);
    return 1;
}

int SetVideoWindowKeyMode(const MaskRect& rect) {
    const DWORD colour = (rect.keyColour & 0xFF) << 8;
    DWORD key = 0;
    switch (rect.keyMode) {
        case 1:
        case 3: key = 0x80001; break;
        case 2: key = colour | 0x80000; break;
        case 4: key = colour | 0x80002; break;
        default: return RefuseEscape();
    }
    OverlayChainInfo info{};
    GetActiveOverlayChain(&info);
    for (DWORD i = 0; i < info.count; ++i) SetVideoWindowKey(info.chains[i], key);
    VideoWindowKeyMode = 1;
    // Keyed windows leave the icon planes to the video: a pointer on one moves.
    if (IconPlaneCarriesPointer()) RechoosePointerPlanes(false);
    UpdateActiveOverlayChains();
    return 1;
}

int ClearVideoWindowMask(EscapeBuffer& out) {
    if (!out.Holds(sizeof(PlaneControlRecord))) return RefuseEscape();
    PlaneControlRecord record = ReadRecord(out);
    OverlayChainInfo info{};
    GetActiveOverlayChain(&info);
    for (DWORD i = 0; i < info.count; ++i) ClearVideoWindowKey(info.chains[i]);
    if (Mask.surface && record.maskToken == Mask.token) ReleaseMask();
    record.maskBits = nullptr;
    record.maskToken = 0;
    out.Put(0, &record, sizeof record);
    VideoWindowKeyMode = 0;
    // The icon planes may carry the pointer again.
    RechoosePointerPlanes(true);
    UpdateActiveOverlayChains();
    return 1;
}

}  // namespace

int HandlePlaneControl(const EscapeBuffer& in, EscapeBuffer& out) {
    if (!in.HoldsWords(PLANE_CONTROL_INPUT_WORDS)) return RefuseEscape();
    const MaskRect rect = ReadRect(in);
    switch (in.Word(6)) {
        case PLANE_CONTROL_SETUP_MASK: return SetupVideoWindowMask(rect, out);
        case PLANE_CONTROL_KEY_MODE: return SetVideoWindowKeyMode(rect);
        case PLANE_CONTROL_CLEAR_MASK: return ClearVideoWindowMask(out);
        default: return 1;
    }
}
