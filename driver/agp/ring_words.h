// Writing words into the ring. The ring is uncached, write-combining memory
// shared with the engine; the engine only reads what a kick handed over.
#pragma once

#include <cstring>

#include "platform/types.h"

inline void PutWord(BYTE*& p, DWORD word) {
    std::memcpy(p, &word, sizeof word);
    p += sizeof word;
}

inline void PutPair(BYTE*& p, const DWORD (&pair)[2]) {
    PutWord(p, pair[0]);
    PutWord(p, pair[1]);
}

// Offset of p from the ring start; the ring is page aligned, so alignment
// tests on it are tests on the address.
inline DWORD RingOffset(const BYTE* start, const BYTE* p) { return static_cast<DWORD>(p - start); }

// Fills with `word` until p is a multiple of `alignment` bytes from start.
inline void FillTo(BYTE*& p, const BYTE* start, DWORD alignment, DWORD word) {
    while (RingOffset(start, p) % alignment != 0) PutWord(p, word);
}
