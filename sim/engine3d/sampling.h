// How the simulated 3D engine turns a triangle into pixels; the one place
// the rule is declared, since the chip's documentation leaves it open.
//
//  - A pixel (x, y) is drawn when its centre (x + 0.5, y + 0.5) lies inside
//    the triangle and inside the clip rectangle (right and bottom exclusive).
//  - u and v are interpolated linearly at that centre and scaled by the
//    texture size into texel units: texel j covers [j, j + 1).
//  - Nearest (sampler word without all of 0x2490): the texel that contains
//    the point. Filtered (with 0x2490): bilinear between the four texels whose
//    centres surround the point. Texel indices are clamped to the texture.
//  - YUV texels become RGB by BT.601 with studio-range luma:
//      R = 1.164 (Y-16) + 1.596 (V-128)
//      G = 1.164 (Y-16) - 0.813 (V-128) - 0.391 (U-128)
//      B = 1.164 (Y-16) + 2.018 (U-128)
//    rounded and clamped; filtering blends the converted colours.
#pragma once

#include <cstdint>
#include <functional>

namespace sim::engine3d {

struct Rgba {
    int r, g, b, a;
};

struct Vertex3D {
    float x, y, u, v;
};

struct ClipRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

struct SamplerSetup {
    int width;   // texture size in texels, for scaling u and v
    int height;
    bool filtered;
    std::function<Rgba(int x, int y)> texel;  // called with clamped indices
};

Rgba YuvToRgb(int y, int u, int v);
Rgba Sample(const SamplerSetup& sampler, double s, double t);  // s, t in texel units

// Calls `plot` for every pixel the triangle covers inside the clip, with the
// sampled colour.
void DrawTriangle(const Vertex3D (&vertex)[3], ClipRect clip, const SamplerSetup& sampler,
                  const std::function<void(int x, int y, Rgba colour)>& plot);

}  // namespace sim::engine3d
