// The scalar rules. Narrow channels widen by repeating their top bits, so
// full intensity stays full (31 becomes 255) and black stays 0; 6-bit green
// narrows to 5 bits by dropping its lowest bit. Pixels are moved with memcpy
// because rows of a system-memory surface may start at any byte.
#include <cstring>

#include "driver/2d/cpu_conversion_rows.h"

namespace cvt {
namespace {

WORD Load16(const BYTE* p) {
    WORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void Store16(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof v); }
void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

DWORD Widen5(DWORD c) { return c << 3 | c >> 2; }
DWORD Widen6(DWORD c) { return c << 2 | c >> 4; }

DWORD Pixel16To32(DWORD s) {
    const DWORD r = s >> 11 & 0x1F, g = s >> 5 & 0x3F, b = s & 0x1F;
    return Widen5(r) << 16 | Widen6(g) << 8 | Widen5(b);
}
DWORD Pixel15To32(DWORD s) {
    const DWORD r = s >> 10 & 0x1F, g = s >> 5 & 0x1F, b = s & 0x1F;
    return Widen5(r) << 16 | Widen5(g) << 8 | Widen5(b);
}
WORD Pixel15To16(DWORD s) {
    const DWORD g5 = s >> 5 & 0x1F;
    return static_cast<WORD>((s & 0x7C00) << 1 | (g5 << 1 | g5 >> 4) << 5 | (s & 0x1F));
}
WORD Pixel16To15(DWORD s) { return static_cast<WORD>((s & 0xF800) >> 1 | (s & 0x07C0) >> 1 | (s & 0x1F)); }

}  // namespace

void Row16To32(const BYTE* src, BYTE* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) Store32(dst + 4 * i, Pixel16To32(Load16(src + 2 * i)));
}
void Row15To32(const BYTE* src, BYTE* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) Store32(dst + 4 * i, Pixel15To32(Load16(src + 2 * i)));
}
void Row16To15(const BYTE* src, BYTE* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) Store16(dst + 2 * i, Pixel16To15(Load16(src + 2 * i)));
}
void Row15To16(const BYTE* src, BYTE* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) Store16(dst + 2 * i, Pixel15To16(Load16(src + 2 * i)));
}

// Every pixel but the last is read as one 32-bit word and masked; the last
// is read byte by byte, so that nothing past the row is touched.
void Row24To32(const BYTE* src, BYTE* dst, size_t pixels) {
    if (pixels == 0) return;
    for (size_t i = 0; i + 1 < pixels; ++i) {
        DWORD v;
        std::memcpy(&v, src + 3 * i, sizeof v);
        Store32(dst + 4 * i, v & 0xFFFFFF);
    }
    const BYTE* last = src + 3 * (pixels - 1);
    Store32(dst + 4 * (pixels - 1), DWORD{last[0]} | DWORD{last[1]} << 8 | DWORD{last[2]} << 16);
}

}  // namespace cvt
