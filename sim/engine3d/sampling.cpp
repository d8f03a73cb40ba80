/*
 * Computes pixel colours for the simulated engine without touching video memory. DrawTriangle
 * walks the clipped bounding box, weighs the vertices at each pixel centre, samples each texture
 * unit there and hands the texels to the caller's plot function. The blend functions are separate
 * steps on colours already read, and all channels stay within 0 to 255.
 */
#include "sim/engine3d/sampling.h"

#include <algorithm>
#include <cmath>

#include "driver/3dutils/regs/engine3d_regs.h"

namespace sim::engine3d {

namespace {

int Clamp8(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

Rgba Fetch(const SamplerSetup& sampler, int x, int y) {
    return sampler.texel(std::clamp(x, 0, sampler.width - 1), std::clamp(y, 0, sampler.height - 1));
}

}  // namespace

Rgba YuvToRgb(int y, int u, int v) {
    // Luma 16 with neutral chroma 128 gives black, and luma 235 gives 1.164 * 219 = 254.9, rounded
    // to 255.
    const double luma = 1.164 * (y - 16);
    return {Clamp8(luma + 1.596 * (v - 128)), Clamp8(luma - 0.813 * (v - 128) - 0.391 * (u - 128)),
            Clamp8(luma + 2.018 * (u - 128)), 255};
}

Rgba Sample(const SamplerSetup& sampler, double s, double t) {
    if (!sampler.filtered)
        return Fetch(sampler, static_cast<int>(std::floor(s)), static_cast<int>(std::floor(t)));
    // Texel centres lie at half units, so the shift makes the floor pick the left neighbour. For s
    // = 2.25, sc is 1.75: texel 1 weighs 0.25 and texel 2 weighs 0.75. For s = 0.25, x0 is -1 and
    // clamping reads texel 0 twice.
    const double sc = s - 0.5;
    const double tc = t - 0.5;
    const int x0 = static_cast<int>(std::floor(sc));
    const int y0 = static_cast<int>(std::floor(tc));
    const double fx = sc - x0;
    const double fy = tc - y0;
    const Rgba c00 = Fetch(sampler, x0, y0), c10 = Fetch(sampler, x0 + 1, y0);
    const Rgba c01 = Fetch(sampler, x0, y0 + 1), c11 = Fetch(sampler, x0 + 1, y0 + 1);
    const auto mix = [&](int Rgba::*channel) {
        const double top = c00.*channel * (1 - fx) + c10.*channel * fx;
        const double bottom = c01.*channel * (1 - fx) + c11.*channel * fx;
        return Clamp8(top * (1 - fy) + bottom * fy);
    };
    return {mix(&Rgba::r), mix(&Rgba::g), mix(&Rgba::b), mix(&Rgba::a)};
}

void DrawTriangle(const Vertex3D (&vertex)[3], ClipRect clip, double centre, const SamplerSetup* units,
                  int unitCount, const std::function<void(int, int, const Rgba*)>& plot) {
    // An empty texture would give Fetch an upper bound below 0, which std::clamp does not allow.
    for (int k = 0; k < unitCount; ++k)
        if (units[k].width <= 0 || units[k].height <= 0) return;
    const double x0 = vertex[0].x, y0 = vertex[0].y;
    const double x1 = vertex[1].x, y1 = vertex[1].y;
    const double x2 = vertex[2].x, y2 = vertex[2].y;
    // Twice the signed area. Dividing by it makes the weights of inside points positive for either
    // winding; zero means the vertices are collinear.
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    const double minX = std::min({x0, x1, x2}), maxX = std::max({x0, x1, x2});
    const double minY = std::min({y0, y1, y2}), maxY = std::max({y0, y1, y2});
    // The box is deliberately loose and the weights decide. With maxX = 4 and centre 0.5 the right
    // bound is 5, so pixel 4 is tested, then rejected because its centre is at 4.5.
    const int left = std::max(clip.left, static_cast<int>(std::floor(minX - centre)));
    const int right = std::min(clip.right, static_cast<int>(std::ceil(maxX - centre)) + 1);
    const int top = std::max(clip.top, static_cast<int>(std::floor(minY - centre)));
    const int bottom = std::min(clip.bottom, static_cast<int>(std::ceil(maxY - centre)) + 1);
    // Room for two units, so unitCount must not exceed 2. The array is reused for each pixel, so
    // plot must copy what it wants to keep.
    Rgba texels[2];
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double px = x + centre, py = y + centre;
            // Barycentric weights of V1 and V2; V0 takes the rest.
            const double b1 = ((px - x0) * (y2 - y0) - (x2 - x0) * (py - y0)) / area;
            const double b2 = ((x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)) / area;
            const double b0 = 1 - b1 - b2;
            // A weight of exactly 0 passes, so a centre on an edge is drawn.
            if (b0 < 0 || b1 < 0 || b2 < 0) continue;
            for (int k = 0; k < unitCount; ++k) {
                const double u = b0 * vertex[0].u[k] + b1 * vertex[1].u[k] + b2 * vertex[2].u[k];
                const double v = b0 * vertex[0].v[k] + b1 * vertex[1].v[k] + b2 * vertex[2].v[k];
                texels[k] = Sample(units[k], u * units[k].width, v * units[k].height);
            }
            plot(x, y, texels);
        }
    }
}

namespace {

// The weight of one factor code for a pixel.
double Factor(int code, double constant, const Rgba& source) {
    double f = 0;
    switch (code & 0xF) {
        case ::engine3d::FACTOR_SOURCE_ALPHA:
        case ::engine3d::FACTOR_SOURCE_ALPHA_OF_ALPHA: f = source.a / 255.0; break;
        case ::engine3d::FACTOR_CONSTANT_COLOUR:
        case ::engine3d::FACTOR_CONSTANT_ALPHA: f = constant; break;
        default: f = 0; break;
    }
    // An unlisted code thus weighs 0, or 1 with the one-minus flag.
    return code & ::engine3d::FACTOR_ONE_MINUS ? 1 - f : f;
}

// The one rounding of a blended channel.
int Mix(double fs, int s, double fd, int d) {
    return std::clamp(static_cast<int>(std::floor(fs * s + fd * d + 0.5)), 0, 255);
}

}  // namespace

Rgba BlendFixed(const FixedBlend& blend, Rgba s, Rgba d) {
    // All four factors look at the source pixel only; destination alpha is blended but never used
    // as a weight.
    const double cs = Factor(blend.colourSource, blend.constantColour, s);
    const double cd = Factor(blend.colourDestination, blend.constantColour, s);
    const double as = Factor(blend.alphaSource, blend.constantAlpha, s);
    const double ad = Factor(blend.alphaDestination, blend.constantAlpha, s);
    return {Mix(cs, s.r, cd, d.r), Mix(cs, s.g, cd, d.g), Mix(cs, s.b, cd, d.b), Mix(as, s.a, ad, d.a)};
}

Rgba BlendProgram(double c, Rgba s, Rgba d) {
    // Source alpha is scaled by c before it hides the destination: c = 0.5 and alpha 128 keep 1 -
    // 64/255 = 0.749 of it.
    const double keep = 1 - c * s.a / 255.0;
    return {Mix(c, s.r, keep, d.r), Mix(c, s.g, keep, d.g), Mix(c, s.b, keep, d.b), Mix(c, s.a, keep, d.a)};
}

}  // namespace sim::engine3d
