/*
 * Delays a byte stream by keeping its last size_ bytes in a heap block that Resize sets up and
 * Process reads and refills.
 */
#include "audio/wave/delay_line.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

CDelayLine::~CDelayLine() { LocalFree(buffer_); }

BOOL CDelayLine::Resize(DWORD bytes) {
    if (bytes == size_) return TRUE;
    size_ = bytes;
    if (bytes == 0) return TRUE;  // the memory stays for a later delay
    if (buffer_ != nullptr && capacity_ > bytes) {
        std::memset(buffer_, 0, bytes);
        return TRUE;
    }
    LocalFree(buffer_);
    buffer_ = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes));
    if (buffer_ == nullptr) {
        size_ = capacity_ = 0;
        return FALSE;
    }
    std::memset(buffer_, 0, bytes);
    capacity_ = bytes;
    return TRUE;
}

void CDelayLine::Process(BYTE* out, const BYTE* in, DWORD bytes) {
    if (buffer_ == nullptr || size_ == 0) {
        std::memcpy(out, in, bytes);
        return;
    }
    // The line holds the last `size_` input bytes, oldest first.
    const DWORD d = std::min(size_, bytes);
    // The old bytes must leave before the line is refilled, and in and out must not overlap. With
    // a 1920-byte line, 4096 bytes in give 1920 old bytes and then the first 2176 new ones.
    std::memcpy(out, buffer_, d);
    if (bytes > size_) {
        std::memcpy(out + d, in, bytes - d);
        std::memcpy(buffer_, in + (bytes - size_), size_);
    } else {
        // Source and destination can overlap here, hence memmove.
        std::memmove(buffer_, buffer_ + d, size_ - d);
        std::memcpy(buffer_ + (size_ - d), in, d);
    }
}
