// What a triangle of the 3D engine moved through video memory, so that a
// reader of the board can tell where a picture was copied from.
#pragma once

#include <algorithm>
#include <compare>

#include "platform/types.h"

namespace sim::engine3d {

// Byte offsets into video memory, the end exclusive.
struct Extent {
    DWORD first = 0;
    DWORD end = 0;
    bool Empty() const { return end <= first; }
    void Add(DWORD offset, DWORD bytes) {
        if (Empty()) *this = {offset, offset + bytes};
        else *this = {std::min(first, offset), std::max(end, offset + bytes)};
    }
    auto operator<=>(const Extent&) const = default;
};

// What one triangle moved: the texels its first texture unit read (the first
// plane of a planar texture) and the pixels it wrote. Both are empty when it
// drew nothing.
struct Fill {
    Extent read;
    Extent written;
    auto operator<=>(const Fill&) const = default;
};

}  // namespace sim::engine3d
