// The SSE2 row path of the 15/16-bit conversions: eight source pixels a
// step, split into channels by the lane masks, widened or narrowed per lane
// by the scalar rules' shifts, and stored unaligned. What is left of a row
// after the last whole block goes through the scalar rule, so no load reads
// past the row.
#include <emmintrin.h>

#include "driver/2d/cpu_conversion_rows.h"

namespace cvt {
namespace {

// Eight 16-bit lanes of each channel mask; 5-6-5 red is the x-5-5-5 red
// mask shifted left by one.
alignas(16) constexpr WORD RED_555[8] = {0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00};
alignas(16) constexpr WORD GREEN_555[8] = {0x03E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0};
alignas(16) constexpr WORD BLUE[8] = {0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F, 0x001F};
alignas(16) constexpr WORD GREEN_565[8] = {0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0};

__m128i Lanes(const WORD (&mask)[8]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(mask)); }

__m128i LoadBlock(const BYTE* src) {
    _mm_prefetch(reinterpret_cast<const char*>(src), _MM_HINT_NTA);
    _mm_prefetch(reinterpret_cast<const char*>(src + 32), _MM_HINT_NTA);
    _mm_prefetch(reinterpret_cast<const char*>(src + 64), _MM_HINT_NTA);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}

// Eight pixels from 8-bit channels in 16-bit lanes: blue and green packed to
// bytes and interleaved (blue low), then interleaved with the red lanes,
// whose high byte is 0, so bits 24-31 of every pixel are 0.
void Store32x8(BYTE* dst, __m128i r8, __m128i g8, __m128i b8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b8, zero), _mm_packus_epi16(g8, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, r8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, r8));
}

__m128i Widen5Low(__m128i v) {
    const __m128i b = _mm_and_si128(v, Lanes(BLUE));
    return _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
}

void Block16To32(const BYTE* src, BYTE* dst) {
    const __m128i v = LoadBlock(src);
    const __m128i red = _mm_and_si128(v, _mm_slli_epi16(Lanes(RED_555), 1));
    const __m128i green = _mm_and_si128(v, Lanes(GREEN_565));
    Store32x8(dst, _mm_or_si128(_mm_srli_epi16(red, 8), _mm_srli_epi16(red, 13)),
              _mm_or_si128(_mm_srli_epi16(green, 3), _mm_srli_epi16(green, 9)), Widen5Low(v));
}

void Block15To32(const BYTE* src, BYTE* dst) {
    const __m128i v = LoadBlock(src);
    const __m128i red = _mm_and_si128(v, Lanes(RED_555));
    const __m128i green = _mm_and_si128(v, Lanes(GREEN_555));
    Store32x8(dst, _mm_or_si128(_mm_srli_epi16(red, 7), _mm_srli_epi16(red, 12)),
              _mm_or_si128(_mm_srli_epi16(green, 2), _mm_srli_epi16(green, 7)), Widen5Low(v));
}

// Red and blue keep their bits; green's top bit is repeated below it.
void Block15To16(const BYTE* src, BYTE* dst) {
    const __m128i v = LoadBlock(src);
    const __m128i red = _mm_slli_epi16(_mm_and_si128(v, Lanes(RED_555)), 1);
    const __m128i green = _mm_and_si128(v, Lanes(GREEN_555));
    const __m128i green6 =
        _mm_and_si128(_mm_or_si128(_mm_slli_epi16(green, 1), _mm_srli_epi16(green, 4)), Lanes(GREEN_565));
    const __m128i out = _mm_or_si128(_mm_or_si128(red, green6), _mm_and_si128(v, Lanes(BLUE)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
}

// Green loses its lowest bit; bit 15 comes out 0.
void Block16To15(const BYTE* src, BYTE* dst) {
    const __m128i v = LoadBlock(src);
    const __m128i red = _mm_srli_epi16(_mm_and_si128(v, _mm_slli_epi16(Lanes(RED_555), 1)), 1);
    const __m128i green = _mm_and_si128(_mm_srli_epi16(v, 1), Lanes(GREEN_555));
    const __m128i out = _mm_or_si128(_mm_or_si128(red, green), _mm_and_si128(v, Lanes(BLUE)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
}

template <void (*Block)(const BYTE*, BYTE*), RowFunction Scalar, size_t DstBytes>
void Row(const BYTE* src, BYTE* dst, size_t pixels) {
    const size_t blocks = pixels / 8, rest = pixels % 8;
    for (size_t i = 0; i < blocks; ++i) Block(src + 16 * i, dst + 8 * DstBytes * i);
    Scalar(src + 16 * blocks, dst + 8 * DstBytes * blocks, rest);
}

}  // namespace

void Row16To32Sse2(const BYTE* src, BYTE* dst, size_t pixels) { Row<Block16To32, Row16To32, 4>(src, dst, pixels); }
void Row15To32Sse2(const BYTE* src, BYTE* dst, size_t pixels) { Row<Block15To32, Row15To32, 4>(src, dst, pixels); }
void Row16To15Sse2(const BYTE* src, BYTE* dst, size_t pixels) { Row<Block16To15, Row16To15, 2>(src, dst, pixels); }
void Row15To16Sse2(const BYTE* src, BYTE* dst, size_t pixels) { Row<Block15To16, Row15To16, 2>(src, dst, pixels); }

}  // namespace cvt
