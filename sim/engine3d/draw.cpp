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

enum class PixelKind { Rgb565, Rgb555, Argb8888, Yuy2, Planar420, None };

int BytesPer(PixelKind kind) {
    switch (kind) {
        case PixelKind::Argb8888: return 4;
        case PixelKind::Planar420: return 1;
        case PixelKind::None: return 0;
        default: return 2;
    }
}

DWORD Reg(const std::map<DWORD, ParameterSpace>& spaces, DWORD space, DWORD reg) {
    auto it = spaces.find(space);
    if (it == spaces.end()) return 0;
    auto r = it->second.registers.find(reg);
    return r == it->second.registers.end() ? 0 : r->second;
}

int Expand(DWORD value, int bits) {
    const int v = static_cast<int>(value);
    return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4);
}

class Memory {
public:
    explicit Memory(VideoMemorySpan span) : span_(span) {}
    DWORD Read(DWORD offset, int bytes) const {
        DWORD value = 0;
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
    DWORD uBase = 0, uPitch = 0, vBase = 0, vPitch = 0;
};

Rgba ReadTexel(const Memory& memory, const Texture& texture, int x, int y) {
    const auto ux = static_cast<DWORD>(x);
    const auto uy = static_cast<DWORD>(y);
    switch (texture.kind) {
        case PixelKind::Rgb565: {
            const DWORD p = memory.Read(texture.base + uy * texture.pitch + ux * 2, 2);
            return {Expand(p >> 11 & 31, 5), Expand(p >> 5 & 63, 6), Expand(p & 31, 5), 255};
        }
        case PixelKind::Rgb555: {
            const DWORD p = memory.Read(texture.base + uy * texture.pitch + ux * 2, 2);
            return {Expand(p >> 10 & 31, 5), Expand(p >> 5 & 31, 5), Expand(p & 31, 5), 255};
        }
        case PixelKind::Argb8888: {
            const DWORD p = memory.Read(texture.base + uy * texture.pitch + ux * 4, 4);
            return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF),
                    static_cast<int>(p >> 24)};
        }
        case PixelKind::Yuy2: {
            const DWORD pair = memory.Read(texture.base + uy * texture.pitch + (ux & ~1u) * 2, 4);
            const DWORD luma = ux & 1 ? pair >> 16 & 0xFF : pair & 0xFF;
            return YuvToRgb(static_cast<int>(luma), static_cast<int>(pair >> 8 & 0xFF),
                            static_cast<int>(pair >> 24));
        }
        case PixelKind::Planar420: {
            const DWORD luma = memory.Read(texture.base + uy * texture.pitch + ux, 1);
            const DWORD u = memory.Read(texture.uBase + uy / 2 * texture.uPitch + ux / 2, 1);
            const DWORD v = memory.Read(texture.vBase + uy / 2 * texture.vPitch + ux / 2, 1);
            return YuvToRgb(static_cast<int>(luma), static_cast<int>(u), static_cast<int>(v));
        }
        case PixelKind::None: break;
    }
    return {0, 0, 0, 0};
}

DWORD Pack(PixelKind kind, Rgba c) {
    const auto r = static_cast<DWORD>(c.r), g = static_cast<DWORD>(c.g), b = static_cast<DWORD>(c.b);
    switch (kind) {
        case PixelKind::Rgb565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        case PixelKind::Rgb555: return (c.a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        default: return static_cast<DWORD>(c.a) << 24 | r << 16 | g << 8 | b;
    }
}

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

void Rasterise(const Vertex3D (&vertex)[3], ClipRect clip, const Texture& texture, int width, int height,
               bool filtered, PixelKind target, DWORD targetBase, DWORD targetPitch, const Memory& memory) {
    if (texture.kind == PixelKind::None || target == PixelKind::None) return;
    SamplerSetup sampler{width, height, filtered,
                         [&](int x, int y) { return ReadTexel(memory, texture, x, y); }};
    const int bytes = BytesPer(target);
    DrawTriangle(vertex, clip, sampler, [&](int x, int y, Rgba colour) {
        memory.Write(targetBase + static_cast<DWORD>(y) * targetPitch + static_cast<DWORD>(x * bytes), bytes,
                     Pack(target, colour));
    });
}

float AsFloat(DWORD word) { return std::bit_cast<float>(word); }

}  // namespace

void DrawNewer(const std::map<DWORD, ParameterSpace>& spaces, const DWORD* words, size_t perVertex,
               float positionBias, VideoMemorySpan span) {
    Vertex3D vertex[3];
    for (int i = 0; i < 3; ++i) {
        const DWORD* w = words + i * perVertex;
        vertex[i] = {AsFloat(w[0]) - positionBias, AsFloat(w[1]) - positionBias, AsFloat(w[perVertex - 2]),
                     AsFloat(w[perVertex - 1])};
    }
    ClipRect clip{};
    ClipEdges(Reg(spaces, SPACE_STATE, 0x80), &clip.top, &clip.bottom);
    ClipEdges(Reg(spaces, SPACE_STATE, 0x81), &clip.left, &clip.right);
    const DWORD targetWord = Reg(spaces, SPACE_STATE, 0x52);
    const PixelKind target = NewerKind(targetWord & 0xFF0000);

    const DWORD size = Reg(spaces, SPACE_TEXTURE, 0x20);
    const int width = static_cast<int>(size & 0xFFF);
    const int height = static_cast<int>(size >> 12 & 0xFFF);
    Texture texture;
    texture.kind = NewerKind(Reg(spaces, SPACE_TEXTURE, 0x30));
    texture.base = Reg(spaces, SPACE_TEXTURE, 0x00) << 8;
    // No source pitch reaches the newer core: rows are the texture width apart.
    texture.pitch = static_cast<DWORD>(width * BytesPer(texture.kind));
    const bool filtered =
        (Reg(spaces, SPACE_SAMPLER, 0x31) & regs::SAMPLER_FILTERED) == regs::SAMPLER_FILTERED;
    Rasterise(vertex, clip, texture, width, height, filtered, target, Reg(spaces, SPACE_STATE, 0x50) << 8,
              (targetWord & 0xFFFF) << 5, Memory(span));
}

void DrawOlder(const std::map<DWORD, ParameterSpace>& spaces, const DWORD* words, VideoMemorySpan span) {
    Vertex3D vertex[3];
    for (int i = 0; i < 3; ++i) {
        const DWORD* w = words + i * 5;
        vertex[i] = {AsFloat(w[0]), AsFloat(w[1]), AsFloat(w[3]), AsFloat(w[4])};
    }
    ClipRect clip{};
    ClipEdges(Reg(spaces, SPACE_STATE, 0x70), &clip.top, &clip.bottom);
    ClipEdges(Reg(spaces, SPACE_STATE, 0x71), &clip.left, &clip.right);
    const DWORD targetWord = Reg(spaces, SPACE_STATE, 0x42);
    const DWORD targetBase = Reg(spaces, SPACE_STATE, 0x40) | Reg(spaces, SPACE_STATE, 0x41) << 24;

    const DWORD high = Reg(spaces, SPACE_TEXTURE, 0x20);
    Texture texture;
    texture.kind = OlderTextureKind(Reg(spaces, SPACE_TEXTURE, 0x7B));
    texture.base = Reg(spaces, SPACE_TEXTURE, 0x00) | (high & 0xFF) << 24;
    texture.uBase = Reg(spaces, SPACE_TEXTURE, 0x01) | (high >> 8 & 0xFF) << 24;
    texture.vBase = Reg(spaces, SPACE_TEXTURE, 0x02) | (high >> 16 & 0xFF) << 24;
    texture.pitch = Reg(spaces, SPACE_TEXTURE, 0x2B) & 0x3FFF;
    texture.uPitch = Reg(spaces, SPACE_TEXTURE, 0x2C) & 0x3FFF;
    texture.vPitch = Reg(spaces, SPACE_TEXTURE, 0x2D) & 0x3FFF;
    const DWORD lw = Reg(spaces, SPACE_TEXTURE, 0x4B) & 0x1F;
    const DWORD lh = Reg(spaces, SPACE_TEXTURE, 0x51) & 0x1F;
    const bool filtered = (Reg(spaces, SPACE_TEXTURE, 0x78) & regs::SAMPLER_FILTERED) == regs::SAMPLER_FILTERED;
    Rasterise(vertex, clip, texture, 1 << std::min<DWORD>(lw, 15), 1 << std::min<DWORD>(lh, 15), filtered,
              OlderTargetKind(targetWord & 0xF0000), targetBase, targetWord & 0xFFFF, Memory(span));
}

}  // namespace sim::engine3d
