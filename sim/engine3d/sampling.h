// How the simulated 3D engine turns a triangle into pixels; the one place
// the rule is declared, since the chip's documentation leaves it open.
//
//  - A pixel (x, y) is drawn when its centre lies inside the triangle and
//    inside the clip rectangle (right and bottom exclusive). The centre is
//    (x + 0.5, y + 0.5), or (x, y) when the newer core's general state
//    register 0x01 has any of PIXEL_CENTRE_INTEGER_BITS set (the present
//    sets them; its vertices, offset by -0.5, then put texel centres on
//    pixel centres).
//  - u and v of each texture unit are interpolated linearly at that centre
//    and scaled by the unit's texture size into texel units: texel j covers
//    [j, j + 1).
//  - Nearest (sampler word without all of 0x2490): the texel that contains
//    the point. Filtered (with 0x2490): bilinear between the four texels whose
//    centres surround the point. Texel indices are clamped to the texture.
//  - YUV texels become RGB by BT.601 with studio-range luma:
//      R = 1.164 (Y-16) + 1.596 (V-128)
//      G = 1.164 (Y-16) - 0.813 (V-128) - 0.391 (U-128)
//      B = 1.164 (Y-16) + 2.018 (U-128)
//    rounded and clamped; filtering blends the converted colours.
//  - Blending, per channel of 8 bits (5- and 6-bit channels widened by
//    repeating their top bits, narrowed again by truncation as they are
//    stored): result = Fs * S + Fd * D with exact factors (a constant of
//    10 fraction bits is its value / 1024, a source alpha its value / 255),
//    rounded half up and clamped to 0..255. Fixed-function blending takes
//    the factors from the blend words; the two-texture pixel program mixes
//    result = c * S + (1 - c * aS) * D with D read through texture unit 1 and
//    c its float constant. Both formulas are in BlendFixed and BlendProgram.
#pragma once

#include <cstdint>
#include <functional>

namespace sim::engine3d {

struct Rgba {
    int r, g, b, a;
};

struct Vertex3D {
    float x, y;
    float u[2], v[2];  // per texture unit
};

// Where pixel (x, y) is sampled: (x + centre, y + centre).
constexpr double PIXEL_CENTRE_HALF = 0.5;
constexpr double PIXEL_CENTRE_INTEGER = 0.0;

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

// Calls `plot` for every pixel the triangle covers inside the clip, with
// what each of the `unitCount` samplers reads there.
void DrawTriangle(const Vertex3D (&vertex)[3], ClipRect clip, double centre, const SamplerSetup* units,
                  int unitCount, const std::function<void(int x, int y, const Rgba* texels)>& plot);

// Fixed-function blend factors: one factor per code (see engine3d_regs.h),
// with the constants of the blend words as value / 1024.
struct FixedBlend {
    int colourSource, colourDestination, alphaSource, alphaDestination;  // factor codes
    double constantColour, constantAlpha;
};
Rgba BlendFixed(const FixedBlend& blend, Rgba source, Rgba destination);
// The two-texture pixel program with float constant c.
Rgba BlendProgram(double c, Rgba source, Rgba destination);

}  // namespace sim::engine3d
