/*
 * Draws a line by stepping an error term once per pixel, moving on past clipped and out-of-range
 * pixels so that later ones keep their place.
 */
#include "sim/engine2d/line_walk.h"

#include <cstring>

namespace sim::engine2d {

bool WalkLine(const LineWalk& l, VideoMemory memory) {
    const bool readD = ((l.rop >> 1) ^ l.rop) & 0x55;
    const DWORD keep = l.bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * l.bytes)) - 1u;
    long long x = l.x, y = l.y, e = l.error;
    bool inside = true;
    for (DWORD i = 0; i < l.pixels; ++i) {
        if (x >= l.clipLeft && x <= l.clipRight && y >= l.clipTop && y <= l.clipBottom) {
            const long long at = static_cast<long long>(l.base) + y * l.pitch + x * l.bytes;
            if (at < 0 || at + l.bytes > memory.size) {
                inside = false;
            } else {
                DWORD d = 0;
                if (readD) std::memcpy(&d, memory.bytes + at, l.bytes);
                const DWORD v = Rop3(l.rop, l.color, 0, d) & keep;
                std::memcpy(memory.bytes + at, &v, l.bytes);
            }
        }
        // The sign is taken before the error changes. With k1 = 4, k2 = -4 and error 0, the first
        // step is diagonal (error -4), the second straight (error 0), giving a slope of one half.
        const bool minor = e >= 0;
        e += minor ? l.k2 : l.k1;
        if (l.yMajor) {
            y += l.stepY;
            if (minor) x += l.stepX;
        } else {
            x += l.stepX;
            if (minor) y += l.stepY;
        }
    }
    return inside;
}

}  // namespace sim::engine2d
