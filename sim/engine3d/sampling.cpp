#include "sim/engine3d/sampling.h"

#include <algorithm>
#include <cmath>

namespace sim::engine3d {

namespace {

int Clamp8(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

Rgba Fetch(const SamplerSetup& sampler, int x, int y) {
    return sampler.texel(std::clamp(x, 0, sampler.width - 1), std::clamp(y, 0, sampler.height - 1));
}

}  // namespace

Rgba YuvToRgb(int y, int u, int v) {
    const double luma = 1.164 * (y - 16);
    return {Clamp8(luma + 1.596 * (v - 128)), Clamp8(luma - 0.813 * (v - 128) - 0.391 * (u - 128)),
            Clamp8(luma + 2.018 * (u - 128)), 255};
}

Rgba Sample(const SamplerSetup& sampler, double s, double t) {
    if (!sampler.filtered)
        return Fetch(sampler, static_cast<int>(std::floor(s)), static_cast<int>(std::floor(t)));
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

void DrawTriangle(const Vertex3D (&vertex)[3], ClipRect clip, const SamplerSetup& sampler,
                  const std::function<void(int, int, Rgba)>& plot) {
    if (sampler.width <= 0 || sampler.height <= 0) return;
    const double x0 = vertex[0].x, y0 = vertex[0].y;
    const double x1 = vertex[1].x, y1 = vertex[1].y;
    const double x2 = vertex[2].x, y2 = vertex[2].y;
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    const double minX = std::min({x0, x1, x2}), maxX = std::max({x0, x1, x2});
    const double minY = std::min({y0, y1, y2}), maxY = std::max({y0, y1, y2});
    const int left = std::max(clip.left, static_cast<int>(std::floor(minX)));
    const int right = std::min(clip.right, static_cast<int>(std::ceil(maxX)));
    const int top = std::max(clip.top, static_cast<int>(std::floor(minY)));
    const int bottom = std::min(clip.bottom, static_cast<int>(std::ceil(maxY)));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Barycentric weights of V1 and V2; V0 takes the rest.
            const double b1 = ((px - x0) * (y2 - y0) - (x2 - x0) * (py - y0)) / area;
            const double b2 = ((x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)) / area;
            const double b0 = 1 - b1 - b2;
            if (b0 < 0 || b1 < 0 || b2 < 0) continue;
            const double u = b0 * vertex[0].u + b1 * vertex[1].u + b2 * vertex[2].u;
            const double v = b0 * vertex[0].v + b1 * vertex[1].v + b2 * vertex[2].v;
            plot(x, y, Sample(sampler, u * sampler.width, v * sampler.height));
        }
    }
}

}  // namespace sim::engine3d
