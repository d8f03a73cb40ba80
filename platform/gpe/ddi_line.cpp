// The DDI line entry: a segment becomes GPELineParms for the device's Line.
#include <cstdlib>

#include "platform/gpe/ddi_internal.h"

namespace gpe_ddi {

namespace {

// Octant of a direction, numbered as line_parms.h lists them.
int OctantOf(LONG dx, LONG dy, bool xMajor) {
    const bool right = dx >= 0, down = dy >= 0;
    if (xMajor) return right ? (down ? 0 : 7) : (down ? 3 : 4);
    return right ? (down ? 1 : 6) : (down ? 2 : 5);
}

}  // namespace

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL*, MIX mix) {
    GPE* gpe = DeviceOf(pso);
    SurfaceRef dst(pso);
    const int fore = static_cast<int>(mix & 0xFF);
    if (!gpe || !dst.get() || !pbo || fore < 1 || fore > 16) return FALSE;
    const LONG dx = x2 - x1, dy = y2 - y1;
    const ULONG adx = static_cast<ULONG>(std::labs(dx)), ady = static_cast<ULONG>(std::labs(dy));
    const bool xMajor = adx >= ady;
    const ULONG major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    if (major == 0) return TRUE;  // the end point is excluded: nothing to draw

    GPELineParms parms{};
    parms.xStart = x1;
    parms.yStart = y1;
    parms.cPels = static_cast<int>(major);
    parms.dM = major * 16;
    parms.dN = minor * 16;
    // Minor steps fall where the true line crosses the half-way point.
    parms.llGamma = -static_cast<LONG>(parms.dM / 2);
    parms.iDir = OctantOf(dx, dy, xMajor);
    parms.pDst = dst.get();
    parms.solidColor = pbo->iSolidColor;
    const int back = static_cast<int>((mix >> 8) & 0xFF);
    parms.mix = static_cast<USHORT>(fore | ((back ? back : fore) << 8));

    const RECTL whole{0, 0, dst.get()->Width(), dst.get()->Height()};
    BOOL ok = TRUE;
    for (RECTL clip : ClipRects(pco, whole)) {
        parms.prclClip = &clip;
        parms.pLine = &GPE::EmulatedLine;
        gpe->Line(&parms, gpeSingle);
        if ((gpe->*parms.pLine)(&parms) < 0) ok = FALSE;
    }
    return ok;
}

}  // namespace gpe_ddi
