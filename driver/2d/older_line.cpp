// Solid lines of the older engine (RK10, RK20, RK50): a line on video memory
// whose two mix bytes agree goes to the engine's line command with the class
// library's Bresenham terms and the mix's ROP; every other line is the class
// library's emulated line, drawn only once the engine has taken the lines
// before it. A rotated screen stays right: under software rotation (RK10,
// RK50) a line on the primary is drawn a second time into the rotated frame
// buffer, under RK20's hardware rotation it is drawn once, turned.
#include "driver/2d/blt_routines.h"
#include "driver/2d/line_front.h"
#include "driver/2d/line_terms.h"
#include "driver/2d/older_engine.h"
#include "driver/2d/older_routines.h"
#include "driver/2d/rotation_aids.h"
#include "driver/agp/cm.h"
#include "driver/core/debug_zones.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/driver_config.h"
#include "driver/core/tamber.h"
#include "platform/gpe/gpe_surf.h"

namespace older2d {
namespace {

using namespace o2d;

constexpr DWORD LINE_RESERVE = 200;
constexpr DWORD TWO_DEVICE_OBJECTS = 4;  // PipeMode
// The bits of the destination base the engine reads back.
constexpr DWORD DRAIN_READ_MASK = 0x7FFFFF;

// The ROP3 of each two-operand mix (R2_BLACK = 1 ... R2_WHITE = 16), with
// the pen as the pattern.
constexpr BYTE ROP2_TO_ROP3[17] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                   0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
constexpr DWORD HIGHEST_MIX = 16;

constexpr const DWORD* OCTANT_BITS =
    OctantDirectionBits<command::LINE_Y_MAJOR, command::X_DECREASING, command::Y_DECREASING>;

// Set after a line given to the engine, one per build: the next emulated
// line must not draw under it.
template <class Build>
DWORD LinePendingFlag = 0;

bool OnPrimary(const GPESurf* s) { return s->InVideoMemory() && s->OffsetInVideoMemory() == FirstDevice->PrimaryOffset; }

// A surface RK20 keeps turned other than the primary: the engine's turned
// coordinates are the primary's alone, so it is drawn through a window.
bool OnTurnedSurface(const GPESurf* s) { return HardwareRotationOn() && s->InVideoMemory() && !OnPrimary(s); }

bool EngineDraws(const GPELineParms* p) {
    const GPESurf* dst = p->pDst;
    const DWORD fore = p->mix & 0xFF, back = (p->mix >> 8) & 0xFF;
    if (!dst->InVideoMemory() || !HasLineEngineDepth(dst) || fore != back || fore > HIGHEST_MIX ||
        PipeMode == TWO_DEVICE_OBJECTS || p->iDir < 0 || p->iDir > 7)
        return false;
    // The pixel count has 12 bits: a longer line would be cut short.
    if (p->cPels < 0 || static_cast<DWORD>(p->cPels) > line::PIXELS.Mask()) return false;
    return !OnTurnedSurface(dst);
}

template <class Build>
void WriteLine(Build& build, const GPELineParms* p) {
    const GPESurf* dst = p->pDst;
    const LineTerms t = ScaledLineTerms(p);
    const RECTL clip = LineClipOf(p);
    const DWORD cmd = command::ROP3.Put(ROP2_TO_ROP3[p->mix & 0xFF]) | command::LINE | OCTANT_BITS[p->iDir];
    const auto stride = static_cast<DWORD>(dst->Stride());
    build.Write(O2dDstBase, dst->OffsetInVideoMemory() >> 3);
    build.Write(O2dMode, OperationMode(dst));
    build.Write(O2dFgColor, p->solidColor);
    // Solid: the record's style is not looked at.
    build.Write(O2dLineStyle, line::SOLID_STYLE);
    build.Write(O2dDimension, line::PIXELS.Put(static_cast<DWORD>(p->cPels)));
    build.Write(O2dSrcPos, line::K1.Put(static_cast<DWORD>(t.k1)) | line::K2.Put(static_cast<DWORD>(t.k2)));
    build.Write(O2dLineError, line::ERROR.Put(static_cast<DWORD>(t.e)));
    build.Write(O2dDstPos, Position(p->xStart, p->yStart));
    build.Write(O2dClipTopLeft, Position(clip.left, clip.top));
    build.Write(O2dClipBottomRight, Position(clip.right - 1, clip.bottom - 1));
    build.Write(O2dPitch, DestinationPitch(stride));
    const Tamber* device = FirstDevice;
    // Under RK20's hardware rotation only the turned command below draws.
    if (!HardwareRotationOn()) build.Write(O2dCommand, cmd);
    if (!device->Rotation || !OnPrimary(dst)) return;

    // The primary again, in the frame the display scans: the rotated frame
    // buffer under software rotation, the turned primary itself on RK20.
    const DWORD rotation = RotationCode();
    if (!device->HardwareRotation) build.Write(O2dDstBase, device->RotationSurface->OffsetInVideoMemory() >> 3);
    const DWORD pitch =
        rotation & 1 ? static_cast<DWORD>(dst->Height()) * (stride / static_cast<DWORD>(dst->Width())) : stride;
    const TurnedLine turned = TurnLine(p, clip, rotation, device->ScreenWidth(), device->ScreenHeight());
    build.Write(O2dDstPos, turned.position);
    build.Write(O2dClipTopLeft, turned.clipTopLeft);
    build.Write(O2dClipBottomRight, turned.clipBottomRight);
    build.Write(O2dPitch, DestinationPitch(pitch));
    build.Write(O2dCommand, (cmd & ~command::LINE_OCTANT) | OCTANT_BITS[turned.octant]);
}

template <class Build>
SCODE EmulatedSolidLine(GPELineParms* p) {
    GPESurf* dst = p->pDst;
    Tamber* device = FirstDevice;
    const bool windowed = OnTurnedSurface(dst);
    // Without its window the CPU would draw unrotated into turned memory.
    if (windowed && !AllocDirectHW(device, dst, static_cast<DWORD>(dst->Width()), static_cast<DWORD>(dst->Height())))
        return E_FAIL;
    if (LinePendingFlag<Build>) {
        LinePendingFlag<Build> = 0;
        DrainLineEngine(O2dDstBase, DRAIN_READ_MASK);
    }
    const SCODE result = device->EmulatedLine(p);
    if (windowed) {
        FreeDirectHW(device, dst, 0);
    } else if (device->Rotation && !device->HardwareRotation && OnPrimary(dst)) {
        // Software rotation: the rotated frame buffer takes what was drawn.
        LineBoundingRect(p);
        if (BltRoutineTable.RotateRefreshRoutine)
            BltRoutineTable.RotateRefreshRoutine(dst, device->RotationSurface, &LineRefreshRect);
    }
    return result;
}

}  // namespace

// Neither build waits for the engine, before or after its command.
template <class Build>
SCODE AcceleratedSolidLine(GPELineParms* p) {
    DEBUGMSG(ZONE_2D, (u"Tamber : Entering func --> %s\r\n", u"AcceleratedSolidLine"));
    if (!EngineDraws(p)) return EmulatedSolidLine<Build>(p);
    Build build;
    if (!build.Open(LINE_RESERVE)) return EmulatedSolidLine<Build>(p);
    WriteLine(build, p);
    build.Close();
    LinePendingFlag<Build> = 1;
    return 0;
}

template SCODE AcceleratedSolidLine<DirectBuild>(GPELineParms*);
template SCODE AcceleratedSolidLine<CommandRunBuild>(GPELineParms*);

}  // namespace older2d

// The command-buffer manager's disabled flag, read at each mode set, picks
// the build.
void SetLineRoutineRK20() {
    BltRoutineTable.AcceleratedSolidLine = CmdManagerInstance->disabled
                                               ? older2d::AcceleratedSolidLine<older2d::DirectBuild>
                                               : older2d::AcceleratedSolidLine<older2d::CommandRunBuild>;
}
