// Host data: rows of a source the CPU reads, packed into the 32-bit words the
// 2D engine takes after a host-data command, least significant byte first,
// and the builds of the two routine-table entries that push them. The direct
// builds and the one-run command-run builds are the ones both engine
// generations install; RK80 frames its command-run data in runs of its own.
//
// Command-run builds open their FE01 run without the lock, inside the
// two-phase sequence the calling routine began with its set-up run, and close
// it with a flush, which hands both runs to the engine and leaves the lock.
#pragma once

#include <cstring>

#include "platform/types.h"

namespace host_data {

constexpr DWORD WordsPerRow(DWORD rowBytes) { return (rowBytes + 3) / 4; }

// The words of one row of `rowBytes` raw bytes: the whole words as they are
// stored, then the last 1-3 bytes in the low lanes of one more word (0 above),
// so that no byte past the row is read.
template <class Put>
void PackRow(const BYTE* row, DWORD rowBytes, Put&& put) {
    const DWORD whole = rowBytes / 4;
    for (DWORD k = 0; k < whole; ++k) {
        DWORD word;
        std::memcpy(&word, row + 4 * k, sizeof word);
        put(word);
    }
    const DWORD tail = rowBytes % 4;
    if (!tail) return;
    DWORD word = 0;
    for (DWORD i = 0; i < tail; ++i) word |= static_cast<DWORD>(row[4 * whole + i]) << (8 * i);
    put(word);
}

// The words of one row of 8-bit pixels, each replaced by its lookup entry:
// `rowBytes` bytes of destination pixels of `bytesPerPixel` (1, 2 or 4) bytes,
// the first pixel in the lowest lane; entries are OR-ed in as they are.
// Reads rowBytes / bytesPerPixel source bytes; other pixel sizes give nothing.
template <class Put>
void PackTranslatedRow(const BYTE* row, DWORD rowBytes, DWORD bytesPerPixel, const ULONG* lookup, Put&& put) {
    if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4) return;
    const DWORD pixels = rowBytes / bytesPerPixel;
    const DWORD perWord = 4 / bytesPerPixel;
    for (DWORD first = 0; first < pixels; first += perWord) {
        const DWORD n = pixels - first < perWord ? pixels - first : perWord;
        DWORD word = 0;
        for (DWORD i = 0; i < n; ++i) word |= static_cast<DWORD>(lookup[row[first + i]]) << (8 * bytesPerPixel * i);
        put(word);
    }
}

}  // namespace host_data

// vImageTransfer: (source, stride, row bytes, rows, framing). Every word to
// the first address of the host-data window; the framing is not read.
void vImageTransferDirect(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD framing);
// One FE01 run holding every row back to back (RK50, RK60, RK70).
void vImageTransferRun(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD framing);
// RK20: one run of its own host-data form, at most 0xFFFF words (its callers
// guard the size); a filler word ends data that stop off an 8-byte boundary.
void vImageTransferRunRK20(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD framing);
// RK80: framing 1 one FE01 run per row, framing 2 one 32-byte run per word.
void vImageTransferRunRK80(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD framing);

// v8BppImageTransfer: (source, stride, row bytes, rows, destination bytes per
// pixel, lookup), packed as PackTranslatedRow; transported as the
// vImageTransfer of the same build (RK80: one run per row).
void v8BppImageTransferDirect(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                              const ULONG* lookup);
void v8BppImageTransferRun(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                           const ULONG* lookup);
void v8BppImageTransferRunRK20(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                               const ULONG* lookup);
void v8BppImageTransferRunRK80(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                               const ULONG* lookup);
