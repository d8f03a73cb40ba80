// The library's software line: the Bresenham walk of GPELineParms.
#include <algorithm>

#include "platform/gpe/gpe.h"
#include "platform/gpe/pixel.h"

using namespace gpe_pixel;

namespace {

// One axis advances on every step by its sign; the other advances only when the error term reaches
// zero.
struct Octant {
    bool xMajor;
    int sx, sy;
};

// Octants as line_parms.h lists them.
constexpr Octant kOctants[8] = {{true, 1, 1},   {false, 1, 1},  {false, -1, 1}, {true, -1, 1},
                                {true, -1, -1}, {false, -1, -1}, {false, 1, -1}, {true, 1, -1}};

}  // namespace

SCODE GPE::EmulatedLine(GPELineParms* p) {
    GPESurf* dst = p ? p->pDst : nullptr;
    if (!dst || !dst->Buffer() || dst->Bpp() == 0) return E_INVALIDARG;
    if (p->iDir < 0 || p->iDir > 7) return E_INVALIDARG;
    // Only the low byte of mix counts: a foreground ROP2 from 1 to 16, hence the index fore - 1.
    const int fore = p->mix & 0xFF;
    if (fore < 1 || fore > 16) return E_INVALIDARG;
    const BYTE rop = kRop2ToRop3[fore - 1];

    // Starting from the surface bounds keeps writes inside the surface even when prclClip reaches
    // beyond it.
    RECTL clip{0, 0, dst->Width(), dst->Height()};
    if (p->prclClip) {
        clip.left = std::max(clip.left, p->prclClip->left);
        clip.top = std::max(clip.top, p->prclClip->top);
        clip.right = std::min(clip.right, p->prclClip->right);
        clip.bottom = std::min(clip.bottom, p->prclClip->bottom);
    }
    const Octant o = kOctants[p->iDir];
    const int bpp = dst->Bpp();
    const ULONG keep = AllOnes(bpp);
    LONG x = p->xStart, y = p->yStart;
    long long error = p->llGamma;
    // Clipped pixels still advance the error, so clipping never shifts the visible ones. With dM
    // 8, dN 3 and llGamma -4 the error runs -1, 2 (minor step, back to -6), -3, 0 (minor step,
    // back to -8).
    for (int i = 0; i < p->cPels; ++i) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
            BYTE* row = dst->GetPtr(0, y);
            // A line has no source, so that operand is 0; keep drops result bits above the pixel
            // depth.
            Write(row, x, bpp, Rop3(rop, p->solidColor, 0, Read(row, x, bpp)) & keep);
        }
        error += p->dN;
        const bool minor = error >= 0;
        if (minor) error -= p->dM;
        if (o.xMajor) {
            x += o.sx;
            if (minor) y += o.sy;
        } else {
            y += o.sy;
            if (minor) x += o.sx;
        }
    }
    return S_OK;
}
