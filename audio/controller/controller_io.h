// Reads and writes of the controller's registers through the platform's
// register accessors, typed by the layouts of audio/regs: the width of each
// access is the width the register declares.
#pragma once

#include <type_traits>

#include "audio/regs/controller_regs.h"
#include "platform/ddk.h"
#include "platform/types.h"

class ControllerIo {
public:
    explicit ControllerIo(PBYTE base = nullptr) : base_(base) {}

    template <typename R>
    typename R::Value Read() const {
        return ReadAt<typename R::Value>(R::kOffset);
    }
    template <typename R>
    void Write(typename R::Value value) const {
        WriteAt<typename R::Value>(R::kOffset, value);
    }
    // Registers of stream descriptor n.
    template <typename R>
    typename R::Value ReadStream(unsigned n) const {
        return ReadAt<typename R::Value>(hda::StreamDescriptors::At<R>(n));
    }
    template <typename R>
    void WriteStream(unsigned n, typename R::Value value) const {
        WriteAt<typename R::Value>(hda::StreamDescriptors::At<R>(n), value);
    }

    // Only the low byte of a wider stream register (SDnLVI: the index).
    template <typename R>
    void WriteStreamLowByte(unsigned n, uint8_t value) const {
        WriteAt<uint8_t>(hda::StreamDescriptors::At<R>(n), value);
    }

private:
    template <typename V>
    V ReadAt(DWORD offset) const {
        if constexpr (std::is_same_v<V, uint8_t>)
            return READ_REGISTER_UCHAR(base_ + offset);
        else if constexpr (std::is_same_v<V, uint16_t>)
            return READ_REGISTER_USHORT(reinterpret_cast<volatile const USHORT*>(base_ + offset));
        else
            return READ_REGISTER_ULONG(reinterpret_cast<volatile const ULONG*>(base_ + offset));
    }
    template <typename V>
    void WriteAt(DWORD offset, V value) const {
        if constexpr (std::is_same_v<V, uint8_t>)
            WRITE_REGISTER_UCHAR(base_ + offset, value);
        else if constexpr (std::is_same_v<V, uint16_t>)
            WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(base_ + offset), value);
        else
            WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(base_ + offset), value);
    }

    PBYTE base_;
};
