// Pictures in simulated video memory and pixman's reading of them: the
// outside reference for what the 3D engine drew.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/types.h"

namespace blt3d_test {

// Class library pixel formats the copies take.
enum : DWORD { F565 = 4, F1555 = 5, F0555 = 7, F8880 = 8, F8888 = 9 };

inline pixman_format_code_t PixmanFormat(DWORD format) {
    switch (format) {
        case F565: return PIXMAN_r5g6b5;
        case F1555: return PIXMAN_a1r5g5b5;
        case F0555: return PIXMAN_x1r5g5b5;
        case F8880: return PIXMAN_x8r8g8b8;
        default: return PIXMAN_a8r8g8b8;
    }
}
inline int BytesOf(DWORD format) { return format >= F8880 ? 4 : 2; }

// A picture of w x h pixels at `offset` in video memory, rows `pitch` apart.
struct Picture {
    BYTE* video;
    DWORD offset;
    DWORD pitch;
    DWORD format;
    int width, height;

    BYTE* Row(int y) const { return video + offset + static_cast<DWORD>(y) * pitch; }
    DWORD Get(int x, int y) const {
        DWORD v = 0;
        std::memcpy(&v, Row(y) + x * BytesOf(format), static_cast<size_t>(BytesOf(format)));
        return v;
    }
    void Set(int x, int y, DWORD v) const {
        std::memcpy(Row(y) + x * BytesOf(format), &v, static_cast<size_t>(BytesOf(format)));
    }
    void FillRandom(uint32_t seed) const {
        std::mt19937 random(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, static_cast<DWORD>(random()));
    }
};

// An a8r8g8b8 image held by the test.
struct Argb {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    Argb() = default;
    Argb(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    pixman_image_t* Image() {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels.data(), width * 4);
    }
};

// Composites `source` (already set up with any transform and filter) into a
// fresh w x h a8r8g8b8 image with pixman's SRC operator.
inline Argb Render(pixman_image_t* source, int w, int h) {
    Argb out(w, h);
    pixman_image_t* target = out.Image();
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(target);
    return out;
}

// A rectangle of a picture in memory, read by pixman into a8r8g8b8.
inline Argb Read(const Picture& p, int left, int top, int w, int h) {
    pixman_image_t* source = pixman_image_create_bits(PixmanFormat(p.format), p.width, p.height,
                                                      reinterpret_cast<uint32_t*>(p.Row(0)), static_cast<int>(p.pitch));
    Argb out(w, h);
    pixman_image_t* target = out.Image();
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, left, top, 0, 0, 0, 0, w, h);
    pixman_image_unref(target);
    pixman_image_unref(source);
    return out;
}

// `in` stored in `format` and read back: what a destination of that format
// can hold of it.
inline Argb Through(Argb in, DWORD format) {
    const int pitch = ((in.width * BytesOf(format)) + 3) & ~3;
    std::vector<uint32_t> bits(static_cast<size_t>(pitch / 4 * in.height));
    pixman_image_t* source = in.Image();
    pixman_image_t* stored = pixman_image_create_bits(PixmanFormat(format), in.width, in.height, bits.data(), pitch);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, stored, 0, 0, 0, 0, 0, 0, in.width, in.height);
    Argb out = Render(stored, in.width, in.height);
    pixman_image_unref(stored);
    pixman_image_unref(source);
    return out;
}

// The picture turned clockwise by `rotation` quarter turns, then mirrored
// top to bottom when asked.
inline Argb Turn(const Argb& in, unsigned rotation, bool mirror) {
    Argb m = in;
    if (mirror)
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) m.At(x, y) = in.At(x, in.height - 1 - y);
    const bool across = rotation % 2 == 1;
    Argb out(across ? in.height : in.width, across ? in.width : in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int dx = x, dy = y;
            switch (rotation & 3) {
                case 1: dx = in.height - 1 - y; dy = x; break;
                case 2: dx = in.width - 1 - x; dy = in.height - 1 - y; break;
                case 3: dx = y; dy = in.width - 1 - x; break;
                default: break;
            }
            out.At(dx, dy) = m.At(x, y);
        }
    return out;
}

// pixman's bilinear resampling of `in` to w x h, destination pixel centre c
// reading source position scale * c + offset on each axis; edges padded.
inline Argb Bilinear(Argb in, int w, int h, double scaleX, double scaleY, double offsetX, double offsetY) {
    pixman_image_t* source = in.Image();
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(scaleX);
    t.matrix[0][2] = pixman_double_to_fixed(offsetX);
    t.matrix[1][1] = pixman_double_to_fixed(scaleY);
    t.matrix[1][2] = pixman_double_to_fixed(offsetY);
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    Argb out = Render(source, w, h);
    pixman_image_unref(source);
    return out;
}

inline int Channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

// The largest per-channel difference of two a8r8g8b8 pixels over the
// channels in `mask`.
inline int Difference(uint32_t a, uint32_t b, uint32_t mask) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        if (mask >> shift & 0xFF) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

}  // namespace blt3d_test
