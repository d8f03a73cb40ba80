// The caller's side of an escape: a buffer and the size the escape names for
// it. The buffers come from another process as plain bytes, with no promise of
// alignment, so every access copies; each handler first asks Holds() for the
// bytes it will touch and refuses the escape otherwise.
#pragma once

#include <cstring>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/types.h"

class EscapeBuffer {
public:
    EscapeBuffer(PVOID data, ULONG size) : data_(static_cast<BYTE*>(data)), size_(data ? size : 0) {}

    bool Holds(ULONG bytes) const { return data_ && size_ >= bytes; }
    bool HoldsWords(ULONG words) const { return Holds(words * sizeof(DWORD)); }
    ULONG Size() const { return size_; }
    PVOID Data() const { return data_; }

    // Accessors past the checked size are a fault of the handler: they are
    // reported and touch nothing.
    DWORD Word(ULONG index) const {
        DWORD value = 0;
        Get(index * sizeof(DWORD), &value, sizeof value);
        return value;
    }
    BYTE Byte(ULONG offset) const {
        BYTE value = 0;
        Get(offset, &value, sizeof value);
        return value;
    }
    void PutWord(ULONG index, DWORD value) { Put(index * sizeof(DWORD), &value, sizeof value); }
    void PutByte(ULONG offset, BYTE value) { Put(offset, &value, sizeof value); }
    void Get(ULONG offset, void* to, ULONG bytes) const {
        if (Fits(offset, bytes)) std::memcpy(to, data_ + offset, bytes);
    }
    void Put(ULONG offset, const void* from, ULONG bytes) {
        if (Fits(offset, bytes)) std::memcpy(data_ + offset, from, bytes);
    }
    void Fill(BYTE value, ULONG bytes) {
        if (Fits(0, bytes)) std::memset(data_, value, bytes);
    }

private:
    bool Fits(ULONG offset, ULONG bytes) const {
        const bool fits = data_ && offset <= size_ && bytes <= size_ - offset;
        DEBUGCHK(fits);
        return fits;
    }

    BYTE* data_;
    ULONG size_;
};

// The answer to a caller's mistake: -1 with last error 87.
inline int RefuseEscape() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
}
