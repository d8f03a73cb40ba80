// One row of each CPU pixel conversion: the scalar rules, and the SSE2 path
// of the 15/16-bit ones, which converts eight pixels a step and leaves the
// rest of the row to the scalar rule. Addresses need no alignment.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace cvt {

using RowFunction = void (*)(const BYTE* src, BYTE* dst, size_t pixels);

void Row16To32(const BYTE* src, BYTE* dst, size_t pixels);
void Row15To32(const BYTE* src, BYTE* dst, size_t pixels);
void Row16To15(const BYTE* src, BYTE* dst, size_t pixels);
void Row15To16(const BYTE* src, BYTE* dst, size_t pixels);
void Row24To32(const BYTE* src, BYTE* dst, size_t pixels);

void Row16To32Sse2(const BYTE* src, BYTE* dst, size_t pixels);
void Row15To32Sse2(const BYTE* src, BYTE* dst, size_t pixels);
void Row16To15Sse2(const BYTE* src, BYTE* dst, size_t pixels);
void Row15To16Sse2(const BYTE* src, BYTE* dst, size_t pixels);

}  // namespace cvt
