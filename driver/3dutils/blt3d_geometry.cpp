#include "driver/3dutils/blt3d_geometry.h"

namespace {

constexpr DWORD NEWER_TEXTURE_ALIGN = 16;

// The older core's far coordinate: a sample point pulled in by 1.5 texels
// for reductions and small enlargements, half a texel out between 2x and
// 4x, and at the doubled edge itself from 4x on.
float OlderFarCoord(LONG srcNear, LONG srcFar, LONG dstEdge, LONG srcEdge, float size) {
    const double ratio = static_cast<double>(dstEdge) / static_cast<double>(srcEdge);
    const double doubled = 2.0 * static_cast<DWORD>(srcFar) - static_cast<DWORD>(srcNear);
    double end = doubled - 1.5;
    if (ratio >= 4) {
        end = doubled;
    } else if (ratio >= 2) {
        end = doubled + 0.5;
    }
    return static_cast<float>(end / size);
}

float Near(LONG edge, float size) { return static_cast<float>((static_cast<DWORD>(edge) + 0.5) / size); }

}  // namespace

DWORD Log2Ceil(DWORD size) {
    DWORD n = 0;
    while (n < 31 && (DWORD{1} << n) < size) ++n;
    return n;
}

TexCoords3D NewerTexCoords(DWORD srcWidth, DWORD srcHeight, Blt3DRect src, bool mirror) {
    const auto tw = static_cast<float>((srcWidth + NEWER_TEXTURE_ALIGN - 1) & ~(NEWER_TEXTURE_ALIGN - 1));
    const auto th = static_cast<float>(srcHeight);
    const auto far = [](LONG nearEdge, LONG farEdge, float size) {
        return static_cast<float>((2.0 * static_cast<DWORD>(farEdge) - static_cast<DWORD>(nearEdge) - 1.5) / size);
    };
    TexCoords3D tex{Near(src.left, tw), Near(src.top, th), far(src.left, src.right, tw), far(src.top, src.bottom, th)};
    if (mirror) {
        // The rectangle sees the first half of the triangle's v range, so
        // exchanging the two ends would read the rows below the rectangle.
        // Mirrored, the near end is the last row's centre and the far end
        // lies as far beyond the first row's centre.
        const auto top = static_cast<double>(static_cast<DWORD>(src.top));
        const auto bottom = static_cast<double>(static_cast<DWORD>(src.bottom));
        tex.v0 = static_cast<float>((bottom - 0.5) / th);
        tex.v1 = static_cast<float>((2.0 * top - bottom + 1.5) / th);
    }
    return tex;
}

TexCoords3D OlderTexCoords(DWORD srcWidth, DWORD srcHeight, Blt3DRect src, Blt3DRect dst) {
    const auto tw = static_cast<float>(DWORD{1} << Log2Ceil(srcWidth));
    const auto th = static_cast<float>(DWORD{1} << Log2Ceil(srcHeight));
    return {Near(src.left, tw), Near(src.top, th), OlderFarCoord(src.left, src.right, dst.right, src.right, tw),
            OlderFarCoord(src.top, src.bottom, dst.bottom, src.bottom, th)};
}

Quad3D TurnedQuad(Blt3DRect dst, DWORD rotation, TexCoords3D tex) {
    const auto l = static_cast<float>(dst.left);
    const auto t = static_cast<float>(dst.top);
    const auto w = static_cast<float>(dst.right - dst.left);
    const auto h = static_cast<float>(dst.bottom - dst.top);
    // Corner positions per quarter turn: V0 carries the source's top-left,
    // V1 its far end along u, V2 its far end along v.
    struct Corners {
        float x0, y0, x1, y1, x2, y2;
    };
    const Corners corners[4] = {
        {l, t, l + 2 * w, t, l, t + 2 * h},
        {l + w, t, l + w, t + 2 * h, l - w, t},
        {l + w, t + h, l - w, t + h, l + w, t - h},
        {l, t + h, l, t - h, l + 2 * w, t + h},
    };
    const Corners& c = corners[rotation & 3];
    return {{{c.x0, c.y0, tex.u0, tex.v0}, {c.x1, c.y1, tex.u1, tex.v0}, {c.x2, c.y2, tex.u0, tex.v1}}};
}
