// The line front end: Line chooses, for each segment the class library hands
// over, between the chip's solid-line routine (through the trampoline) and
// the class library's emulated line wrapped for the software cursor and for
// rotation.
#include "driver/2d/blt_routines.h"
#include "driver/2d/cursor_ops.h"
#include "driver/2d/line_front.h"
#include "driver/2d/rotation_aids.h"
#include "driver/2d/software_cursor.h"
#include "driver/agp/engine_io.h"
#include "driver/core/debug_zones.h"
#include "driver/core/tamber.h"
#include "platform/debug.h"
#include "platform/gpe/gpe_surf.h"

RECTL LineRefreshRect;

namespace {

constexpr int HIGHEST_OCTANT = 7;

bool XMajor(int octant) { return octant == 0 || octant == 3 || octant == 4 || octant == 7; }

RECTL ClipOf(const GPELineParms* p) {
    if (p->prclClip) return *p->prclClip;
    return RECTL{0, 0, p->pDst->Width(), p->pDst->Height()};
}

// Where the line may touch the software cursor: its major extent plus one,
// its minor extent from the slope plus two.
bool CursorTestRect(const GPELineParms* p, RECTL* r) {
    const DWORD minor = p->dN ? static_cast<DWORD>(p->cPels) * p->dN / p->dM + 2 : 1;
    const LONG x = p->xStart, y = p->yStart, n = p->cPels, m = static_cast<LONG>(minor);
    switch (p->iDir) {
    case 0: *r = RECTL{x, y, x + n + 1, y + m}; return true;
    case 1: *r = RECTL{x, y, x + m, y + n + 1}; return true;
    case 2: *r = RECTL{x + 1 - m, y, x + 1, y + n + 1}; return true;
    case 3: *r = RECTL{x - n, y, x + 1, y + m}; return true;
    case 4: *r = RECTL{x - n, y + 1 - m, x + 1, y + 1}; return true;
    case 5: *r = RECTL{x + 1 - m, y - n, x + 1, y + 1}; return true;
    case 6: *r = RECTL{x, y - n, x + m, y + 1}; return true;
    case 7: *r = RECTL{x, y + 1 - m, x + n + 1, y + 1}; return true;
    default: return false;
    }
}

bool Overlaps(const RECTL& cursor, const RECTL& r) {
    return cursor.top < r.bottom && cursor.bottom > r.top && cursor.left < r.right && cursor.right > r.left;
}

}  // namespace

void LineBoundingRect(const GPELineParms* p) {
    if (p->iDir < 0 || p->iDir > HIGHEST_OCTANT) {
        LineRefreshRect = RECTL{0, 0, 0, 0};
        return;
    }
    auto pixels = [](ULONG sixteenths) { return static_cast<LONG>((sixteenths < 16 ? sixteenths + 16 : sixteenths) / 16); };
    const LONG M = pixels(p->dM), N = pixels(p->dN);
    const LONG dx = XMajor(p->iDir) ? M : N, dy = XMajor(p->iDir) ? N : M;
    const RECTL clip = ClipOf(p);
    auto cx = [&](LONG v) { return v < 0 ? 0 : v > clip.right ? clip.right : v; };
    auto cy = [&](LONG v) { return v < 0 ? 0 : v > clip.bottom ? clip.bottom : v; };
    // The minor coordinate may round up to the full minor extent at the
    // line's end, so an increasing side reaches one pixel past the extent,
    // as a decreasing side does.
    const LONG x = p->xStart, y = p->yStart;
    switch (p->iDir) {
    case 0:
    case 1: LineRefreshRect = RECTL{cx(x), cy(y), cx(x + dx + 1), cy(y + dy + 1)}; break;
    case 2:
    case 3: LineRefreshRect = RECTL{cx(x - dx - 1), cy(y), cx(x + 1), cy(y + dy + 1)}; break;
    case 4:
    case 5: LineRefreshRect = RECTL{cx(x - dx - 1), cy(y - dy - 1), cx(x + 1), cy(y + 1)}; break;
    default: LineRefreshRect = RECTL{cx(x), cy(y - dy - 1), cx(x + dx + 1), cy(y + 1)}; break;
    }
}

bool HasLineEngineDepth(const GPESurf* s) { return s->Bpp() == 8 || s->Bpp() == 16 || s->Bpp() == 32; }

void DrainLineEngine(DWORD dstBaseRegister, DWORD readMask) {
    constexpr DWORD DRAIN_MARK = 0xAAAA5555;
    const DWORD saved = ReadEngineRegister(dstBaseRegister);
    WriteEngineRegister(dstBaseRegister, DRAIN_MARK);
    while ((ReadEngineRegister(dstBaseRegister) & readMask) != (DRAIN_MARK & readMask)) {
    }
    WriteEngineRegister(dstBaseRegister, saved);
}

SCODE Tamber::Line(GPELineParms* parms, EGPEPhase phase) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"Line"));
    if (phase != gpeSingle && phase != gpePrepare) return 0;
    const bool cursorOnTarget = SwCursorInUse && parms->pDst == PrimarySurface();
    if (cursorOnTarget || !BltRoutineTable.AcceleratedSolidLine)
        parms->pLine = static_cast<GPELineFunction>(&Tamber::WrappedEmulatedLine);
    else
        parms->pLine = static_cast<GPELineFunction>(&Tamber::TableLine);
    return 0;
}

SCODE Tamber::TableLine(GPELineParms* parms) { return BltRoutineTable.AcceleratedSolidLine(parms); }

SCODE Tamber::WrappedEmulatedLine(GPELineParms* parms) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"Tamber::WrappedEmulatedLine"));
    RECTL reach;
    if (!CursorTestRect(parms, &reach)) {
        RETAILMSG(1, (u"Invalid direction: %d\r\n", parms->iDir));
        return E_INVALIDARG;
    }
    SoftwareCursorState& cursor = SoftwareCursorOf(this);
    if (cursor.shown && !cursor.hidden && Overlaps(cursor.rect, reach)) {
        CursorOff(this);
        cursor.excluded = 1;
    }
    auto restoreCursor = [&] {
        if (!cursor.excluded) return;
        cursor.excluded = 0;
        CursorOn(this);
    };

    GPESurf* dst = parms->pDst;
    // A video-memory surface the hardware keeps turned is drawn through a
    // window; without one the CPU would draw unrotated into turned memory.
    const bool windowed = HardwareRotation && Rotation && dst->InVideoMemory();
    if (windowed && !AllocDirectHW(this, dst, static_cast<DWORD>(dst->Width()), static_cast<DWORD>(dst->Height()))) {
        restoreCursor();
        return E_FAIL;
    }
    const SCODE result = EmulatedLine(parms);
    if (windowed) {
        FreeDirectHW(this, dst, 0);
    } else if (Rotation && !HardwareRotation && dst->InVideoMemory() && dst->OffsetInVideoMemory() == PrimaryOffset) {
        LineBoundingRect(parms);
        if (BltRoutineTable.RotateRefreshRoutine)
            BltRoutineTable.RotateRefreshRoutine(dst, RotationSurface, &LineRefreshRect);
    }
    restoreCursor();
    return result;
}
