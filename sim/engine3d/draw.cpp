/*
 * Draws one textured triangle into video memory from the register values and vertex words given to
 * a 3D engine, for two register layouts. DrawNewer and DrawOlder each decode vertices, clip,
 * target and textures into common forms, and both end in Rasterise. That function gives
 * DrawTriangle a texel reader per texture unit and a callback that shades, packs and writes each
 * covered pixel. The returned Fill gathers the byte ranges written and those read through unit 0.
 * A register that was not set counts as 0, and a format without a known kind draws nothing.
 */
#include "sim/engine3d/draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "driver/3dutils/regs/engine3d_regs.h"

namespace sim::engine3d {

namespace {

namespace regs = ::engine3d;

constexpr DWORD SPACE_STATE = 0x00010000;
constexpr DWORD SPACE_TEXTURE = 0x00020000;
constexpr DWORD SPACE_SAMPLER = 0x20020000;

// The register codes of both layouts are mapped to these kinds, so the pixel code below does not
// depend on the layout. None stands for an unknown code.
enum class PixelKind { Rgb565, Rgb555, Argb8888, Yuy2, Planar420, None };

// For Planar420 this counts the luma plane alone. Yuy2 falls under the default: four bytes hold
// two pixels, so one takes 2.
int BytesPer(PixelKind kind) {
    switch (kind) {
        case PixelKind::Argb8888: return 4;
        case PixelKind::Planar420: return 1;
        case PixelKind::None: return 0;
        default: return 2;
    }
}

// A missing space and a missing register both give 0, so callers decode the result without
// checking. An unset unit register, for example, selects one texture unit.
DWORD Reg(const std::map<DWORD, ParameterSpace>& spaces, DWORD space, DWORD reg) {
    auto it = spaces.find(space);
    if (it == spaces.end()) return 0;
    auto r = it->second.registers.find(reg);
    return r == it->second.registers.end() ? 0 : r->second;
}

// Repeats the top bits in the low ones so that full scale reaches 255: 31 in 5 bits gives 248 | 7
// = 255, and 63 in 6 bits gives 252 | 3 = 255. A width other than 5 is treated as 6.
int Expand(DWORD value, int bits) {
    const int v = static_cast<int>(value);
    return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4);
}

// Bounds-checked access to video memory it does not own. A read that does not fit entirely gives 0
// and such a write is dropped, so a bad base or pitch in the registers cannot touch memory outside
// the span.
class Memory {
public:
    explicit Memory(VideoMemorySpan span) : span_(span) {}
    DWORD Read(DWORD offset, int bytes) const {
        DWORD value = 0;
        // Subtracting from the size avoids the wrap that offset + bytes could have near the top of
        // the DWORD range. With size 0x1000, 4 bytes at 0xFFE fail because only 2 are left.
        if (offset <= span_.size && static_cast<DWORD>(bytes) <= span_.size - offset)
            std::memcpy(&value, span_.base + offset, static_cast<size_t>(bytes));
        return value;
    }
    void Write(DWORD offset, int bytes, DWORD value) const {
        if (offset <= span_.size && static_cast<DWORD>(bytes) <= span_.size - offset)
            std::memcpy(span_.base + offset, &value, static_cast<size_t>(bytes));
    }

private:
    VideoMemorySpan span_;
};

// A texture as the engine reads it: base and pitch per plane.
struct Texture {
    PixelKind kind = PixelKind::None;
    DWORD base = 0, pitch = 0;
    // Read for Planar420 only; the other kinds keep everything in the first plane.
    DWORD uBase = 0, uPitch = 0, vBase = 0, vPitch = 0;
};

// An RGB pixel as 8-bit channels; 16-bit pixels are opaque.
Rgba Unpack(PixelKind kind, DWORD p) {
    switch (kind) {
        case PixelKind::Rgb565: return {Expand(p >> 11 & 31, 5), Expand(p >> 5 & 63, 6), Expand(p & 31, 5), 255};
        case PixelKind::Rgb555: return {Expand(p >> 10 & 31, 5), Expand(p >> 5 & 31, 5), Expand(p & 31, 5), 255};
        default:
            return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF),
                    static_cast<int>(p >> 24)};
    }
}

// Fetches one texel and converts it to RGB. It does not clamp: x and y must already lie inside the
// texture, as a negative value would become a huge unsigned offset.
Rgba ReadTexel(const Memory& memory, const Texture& texture, int x, int y) {
    const auto ux = static_cast<DWORD>(x);
    const auto uy = static_cast<DWORD>(y);
    switch (texture.kind) {
        case PixelKind::Rgb565:
        case PixelKind::Rgb555:
            return Unpack(texture.kind, memory.Read(texture.base + uy * texture.pitch + ux * 2, 2));
        case PixelKind::Argb8888:
            return Unpack(texture.kind, memory.Read(texture.base + uy * texture.pitch + ux * 4, 4));
        case PixelKind::Yuy2: {
            // Two neighbouring pixels share one four-byte group of Y0, U, Y1, V. For x = 5 the
            // group starts at byte 8 of the row, and the luma comes from bits 16-23 because x is
            // odd.
            const DWORD pair = memory.Read(texture.base + uy * texture.pitch + (ux & ~1u) * 2, 4);
            const DWORD luma = ux & 1 ? pair >> 16 & 0xFF : pair & 0xFF;
            return YuvToRgb(static_cast<int>(luma), static_cast<int>(pair >> 8 & 0xFF),
                            static_cast<int>(pair >> 24));
        }
        case PixelKind::Planar420: {
            const DWORD luma = memory.Read(texture.base + uy * texture.pitch + ux, 1);
            // One chroma sample serves a 2 x 2 block of pixels: (5, 3) reads its luma at row 3,
            // byte 5, but its u and v at row 1, byte 2.
            const DWORD u = memory.Read(texture.uBase + uy / 2 * texture.uPitch + ux / 2, 1);
            const DWORD v = memory.Read(texture.vBase + uy / 2 * texture.vPitch + ux / 2, 1);
            return YuvToRgb(static_cast<int>(luma), static_cast<int>(u), static_cast<int>(v));
        }
        case PixelKind::None: break;
    }
    return {0, 0, 0, 0};
}

// Channels must already be 0-255, since nothing is masked here: in 565 a green of 256 would set
// the lowest bit of red. Low bits are cut off, not rounded.
DWORD Pack(PixelKind kind, Rgba c) {
    const auto r = static_cast<DWORD>(c.r), g = static_cast<DWORD>(c.g), b = static_cast<DWORD>(c.b);
    switch (kind) {
        case PixelKind::Rgb565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        // The single alpha bit is set from 128 up. Unpack ignores it and reports 255, so alpha
        // does not survive a round trip through this format.
        case PixelKind::Rgb555: return (c.a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        default: return static_cast<DWORD>(c.a) << 24 | r << 16 | g << 8 | b;
    }
}

// Used for textures and for the target. The codes are compared in place, without shifting, so the
// caller must have removed unrelated bits or the result is None.
PixelKind NewerKind(DWORD code) {
    switch (code) {
        case regs::FORMAT_565: return PixelKind::Rgb565;
        case regs::FORMAT_555: return PixelKind::Rgb555;
        case regs::FORMAT_8888: return PixelKind::Argb8888;
        case regs::FORMAT_YUY2: return PixelKind::Yuy2;
        default: return PixelKind::None;
    }
}

PixelKind OlderTextureKind(DWORD code) {
    switch (code) {
        case regs::FORMAT_565: return PixelKind::Rgb565;
        case regs::FORMAT_555: return PixelKind::Rgb555;
        case regs::FORMAT_8888: return PixelKind::Argb8888;
        case regs::OLDER_FORMAT_YUY2: return PixelKind::Yuy2;
        case regs::OLDER_FORMAT_420: return PixelKind::Planar420;
        default: return PixelKind::None;
    }
}

// Target codes are numbered apart from texture codes, hence the separate table. The three 32-bit
// codes are handled alike, so alpha is stored for each of them.
PixelKind OlderTargetKind(DWORD code) {
    switch (code) {
        case regs::OLDER_DST_555: return PixelKind::Rgb555;
        case regs::OLDER_DST_565: return PixelKind::Rgb565;
        case regs::OLDER_DST_8880:
        case regs::OLDER_DST_8888:
        case regs::OLDER_DST_VIDEO: return PixelKind::Argb8888;
        default: return PixelKind::None;
    }
}

// Clip word: first edge in bits 12-23, second (exclusive) in bits 0-11.
void ClipEdges(DWORD word, int* first, int* second) {
    *first = static_cast<int>(word >> 12 & 0xFFF);
    *second = static_cast<int>(word & 0xFFF);
}

// How the colour a triangle's pixel gets is made from its texels and the target.
struct Shading {
    // Copy writes unit 0's texel as it is, Fixed blends it with the pixel already in the target,
    // and Program combines the texels of units 0 and 1 using programConstant.
    enum class Kind { Copy, Fixed, Program } kind = Kind::Copy;
    FixedBlend fixed{};
    double programConstant = 0;
};

// A texture unit as the engine reads it, with its size for scaling u and v.
struct Unit {
    Texture texture;
    int width = 0, height = 0;
    bool filtered = false;
};

// Common end of both draw paths. At most two units fit the samplers array, and units and memory
// need to live only until the call returns, because the samplers that refer to them are local.
Fill Rasterise(const Vertex3D (&vertex)[3], ClipRect clip, double centre, const Unit* units, int unitCount,
               const Shading& shading, PixelKind target, DWORD targetBase, DWORD targetPitch, const Memory& memory) {
    Fill fill;
    if (target == PixelKind::None) return fill;
    SamplerSetup samplers[2];
    for (int k = 0; k < unitCount; ++k) {
        const Unit& unit = units[k];
        // Checked before the first pixel is drawn, so an unknown format in either unit leaves the
        // target untouched and the Fill empty.
        if (unit.texture.kind == PixelKind::None) return fill;
        samplers[k] = {unit.width, unit.height, unit.filtered, [&memory, &unit, &fill, k](int x, int y) {
                           // Only unit 0's reads are recorded. For a planar texture that means the
                           // luma plane, as BytesPer is 1 there.
                           if (k == 0) {
                               const auto texelBytes = static_cast<DWORD>(BytesPer(unit.texture.kind));
                               fill.read.Add(unit.texture.base + static_cast<DWORD>(y) * unit.texture.pitch +
                                                 static_cast<DWORD>(x) * texelBytes,
                                             texelBytes);
                           }
                           return ReadTexel(memory, unit.texture, x, y);
                       }};
    }
    const int bytes = BytesPer(target);
    DrawTriangle(vertex, clip, centre, samplers, unitCount, [&](int x, int y, const Rgba* texels) {
        // With 4-byte pixels and a pitch of 64, pixel (3, 2) lies at 2 * 64 + 3 * 4 = 140 bytes
        // from the base.
        const DWORD at = targetBase + static_cast<DWORD>(y) * targetPitch + static_cast<DWORD>(x * bytes);
        fill.written.Add(at, static_cast<DWORD>(bytes));
        Rgba colour = texels[0];
        // The old pixel has to be read before the write below replaces it.
        if (shading.kind == Shading::Kind::Fixed)
            colour = BlendFixed(shading.fixed, texels[0], Unpack(target, memory.Read(at, bytes)));
        else if (shading.kind == Shading::Kind::Program && unitCount > 1)
            colour = BlendProgram(shading.programConstant, texels[0], texels[1]);
        memory.Write(at, bytes, Pack(target, colour));
    });
    return fill;
}

float AsFloat(DWORD word) { return std::bit_cast<float>(word); }

}  // namespace

Fill DrawNewer(const std::map<DWORD, ParameterSpace>& spaces, const DWORD* words, size_t perVertex,
               float positionBias, VideoMemorySpan span) {
    // Only bit 1 is tested, so 2 and 3 select two units and 0 and 1 select one.
    const int unitCount = Reg(spaces, SPACE_STATE, regs::STATE_TEXTURE_UNITS) & 2 ? 2 : 1;
    // Four leading words plus u and v per unit make at least 6 words for one unit and 8 for two.
    // The test also keeps the subtraction below from wrapping. With 10 words and two units, unit 0
    // starts at word 6 and unit 1 at word 8, and the words between are skipped.
    if (perVertex < 4 + 2 * static_cast<size_t>(unitCount)) return {};
    // Each unit's u and v close the vertex, unit 0 first.
    const size_t firstUv = perVertex - 2 * static_cast<size_t>(unitCount);
    Vertex3D vertex[3];
    for (int i = 0; i < 3; ++i) {
        const DWORD* w = words + i * perVertex;
        // Positions arrive shifted by positionBias, which is taken off again so that they are in
        // the same pixel coordinates as the clip.
        vertex[i] = {AsFloat(w[0]) - positionBias, AsFloat(w[1]) - positionBias, {}, {}};
        for (int k = 0; k < unitCount; ++k) {
            vertex[i].u[k] = AsFloat(w[firstUv + 2 * static_cast<size_t>(k)]);
            vertex[i].v[k] = AsFloat(w[firstUv + 2 * static_cast<size_t>(k) + 1]);
        }
    }
    ClipRect clip{};
    // A word of 0x010020 gives edges 0x10 and 0x20. An unset register gives 0 and 0, an empty
    // range.
    ClipEdges(Reg(spaces, SPACE_STATE, 0x80), &clip.top, &clip.bottom);
    ClipEdges(Reg(spaces, SPACE_STATE, 0x81), &clip.left, &clip.right);
    // Format in bits 16-23, pitch in the low 16 bits in units of 32 bytes: 0x40 means 2048 bytes a
    // row. The base in 0x50 counts 256-byte units.
    const DWORD targetWord = Reg(spaces, SPACE_STATE, 0x52);
    const PixelKind target = NewerKind(targetWord & 0xFF0000);

    const DWORD textureSpaces[2] = {SPACE_TEXTURE, regs::SPACE_TEXTURE_UNIT1};
    const DWORD samplerSpaces[2] = {SPACE_SAMPLER, regs::SPACE_SAMPLER_UNIT1};
    Unit units[2];
    for (int k = 0; k < unitCount; ++k) {
        const DWORD size = Reg(spaces, textureSpaces[k], 0x20);
        Unit& unit = units[k];
        // Width in bits 0-11, height in bits 12-23: 0x1E0280 is 640 x 480.
        unit.width = static_cast<int>(size & 0xFFF);
        unit.height = static_cast<int>(size >> 12 & 0xFFF);
        unit.texture.kind = NewerKind(Reg(spaces, textureSpaces[k], 0x30));
        unit.texture.base = Reg(spaces, textureSpaces[k], 0x00) << 8;
        // No source pitch reaches the newer core: rows are the texture width apart.
        unit.texture.pitch = static_cast<DWORD>(unit.width * BytesPer(unit.texture.kind));
        // Comparing with the whole mask requires each of its bits to be set; a partial match
        // counts as unfiltered.
        unit.filtered = (Reg(spaces, samplerSpaces[k], 0x31) & regs::SAMPLER_FILTERED) == regs::SAMPLER_FILTERED;
    }

    Shading shading;
    // Blending takes precedence over the two-texture program. Unit 1 then has no effect on the
    // colour, though its format must still be a known one.
    if (Reg(spaces, SPACE_STATE, regs::STATE_ENABLES) & regs::ENABLE_BLENDING) {
        shading.kind = Shading::Kind::Fixed;
        const auto code = [&](DWORD reg, uint32_t (*field)(uint32_t)) {
            return static_cast<int>(field(Reg(spaces, SPACE_STATE, reg)));
        };
        // The constants are fixed-point numbers; dividing by the one value as a double keeps their
        // fraction, which an integer division would lose.
        shading.fixed = {code(regs::BLEND_COLOUR_SOURCE, regs::BlendColourSourceCode),
                         code(regs::BLEND_COLOUR_DESTINATION, regs::BlendColourDestinationCode),
                         code(regs::BLEND_ALPHA_SOURCE, regs::BlendAlphaSourceCode),
                         code(regs::BLEND_ALPHA_DESTINATION, regs::BlendAlphaDestinationCode),
                         regs::BlendConstantColour(Reg(spaces, SPACE_STATE, regs::BLEND_CONSTANT_COLOUR)) /
                             static_cast<double>(regs::BLEND_FIXED_ONE),
                         regs::BlendConstantAlpha(Reg(spaces, SPACE_STATE, regs::BLEND_CONSTANT_ALPHA)) /
                             static_cast<double>(regs::BLEND_FIXED_ONE)};
    } else if (unitCount > 1) {
        shading.kind = Shading::Kind::Program;
        auto constants = spaces.find(regs::SPACE_PROGRAM_CONSTANTS);
        // Without uploaded constants the program runs with 0.
        if (constants != spaces.end() && !constants->second.entries.empty())
            shading.programConstant = AsFloat(constants->second.entries[0]);
    }
    const double centre = Reg(spaces, SPACE_STATE, regs::STATE_RASTER) & regs::PIXEL_CENTRE_INTEGER_BITS
                              ? PIXEL_CENTRE_INTEGER
                              : PIXEL_CENTRE_HALF;
    return Rasterise(vertex, clip, centre, units, unitCount, shading, target, Reg(spaces, SPACE_STATE, 0x50) << 8,
                     (targetWord & 0xFFFF) << 5, Memory(span));
}

// Each vertex is five words: x and y in 0 and 1, u and v in 3 and 4, with word 2 unused. The
// caller must supply all 15 words, since no length is passed to check.
Fill DrawOlder(const std::map<DWORD, ParameterSpace>& spaces, const DWORD* words, VideoMemorySpan span) {
    Vertex3D vertex[3];
    for (int i = 0; i < 3; ++i) {
        const DWORD* w = words + i * 5;
        vertex[i] = {AsFloat(w[0]), AsFloat(w[1]), {AsFloat(w[3]), 0}, {AsFloat(w[4]), 0}};
    }
    ClipRect clip{};
    ClipEdges(Reg(spaces, SPACE_STATE, 0x70), &clip.top, &clip.bottom);
    ClipEdges(Reg(spaces, SPACE_STATE, 0x71), &clip.left, &clip.right);
    const DWORD targetWord = Reg(spaces, SPACE_STATE, 0x42);
    // The second register supplies the address bits from 24 up: 0x800000 with a high part of 1
    // gives 0x01800000. Here the base and pitch are plain bytes, unlike the scaled units of the
    // newer layout.
    const DWORD targetBase = Reg(spaces, SPACE_STATE, 0x40) | Reg(spaces, SPACE_STATE, 0x41) << 24;

    // One register holds the top address byte of all three planes: 0x030201 gives 1 to the first
    // plane, 2 to u and 3 to v.
    const DWORD high = Reg(spaces, SPACE_TEXTURE, 0x20);
    Texture texture;
    texture.kind = OlderTextureKind(Reg(spaces, SPACE_TEXTURE, 0x7B));
    texture.base = Reg(spaces, SPACE_TEXTURE, 0x00) | (high & 0xFF) << 24;
    texture.uBase = Reg(spaces, SPACE_TEXTURE, 0x01) | (high >> 8 & 0xFF) << 24;
    texture.vBase = Reg(spaces, SPACE_TEXTURE, 0x02) | (high >> 16 & 0xFF) << 24;
    texture.pitch = Reg(spaces, SPACE_TEXTURE, 0x2B) & 0x3FFF;
    texture.uPitch = Reg(spaces, SPACE_TEXTURE, 0x2C) & 0x3FFF;
    texture.vPitch = Reg(spaces, SPACE_TEXTURE, 0x2D) & 0x3FFF;
    // Sizes are stored as powers of two, so 9 means 512. The 5-bit field could hold up to 31,
    // which would shift into the sign bit of an int, so the exponent is capped at 15.
    const DWORD lw = Reg(spaces, SPACE_TEXTURE, 0x4B) & 0x1F;
    const DWORD lh = Reg(spaces, SPACE_TEXTURE, 0x51) & 0x1F;
    const Unit unit{texture, 1 << std::min<DWORD>(lw, 15), 1 << std::min<DWORD>(lh, 15),
                    (Reg(spaces, SPACE_TEXTURE, 0x78) & regs::SAMPLER_FILTERED) == regs::SAMPLER_FILTERED};
    // This path has one unit, no blending and half-pixel centres, so the default Shading copies
    // the texel.
    return Rasterise(vertex, clip, PIXEL_CENTRE_HALF, &unit, 1, Shading{}, OlderTargetKind(targetWord & 0xF0000),
                     targetBase, targetWord & 0xFFFF, Memory(span));
}

}  // namespace sim::engine3d
