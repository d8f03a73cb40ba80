// A board installed as the platform's hardware, with its register window
// mapped the way the driver maps it: reserved without access, then
// VirtualCopy'd from BAR1 with the physical address divided by 256.
#pragma once

#include <gtest/gtest.h>

#include "platform/ddk.h"
#include "platform/memory.h"
#include "sim/board.h"

namespace sim::testing {

class MappedBoard {
public:
    explicit MappedBoard(BoardConfig config = {}) : board(std::move(config)) {
        board.Install();
        window = static_cast<PUCHAR>(VirtualAlloc(nullptr, Board::kWindowSize, MEM_RESERVE, PAGE_NOACCESS));
        const DWORD bar1 = board.DisplayFunction()->Peek(kPciBar0 + 4) & ~0xFu;
        mapped = window && VirtualCopy(window, reinterpret_cast<LPVOID>(uintptr_t{bar1 >> 8}), Board::kWindowSize,
                                       PAGE_PHYSICAL | PAGE_NOCACHE | PAGE_READWRITE);
    }
    ~MappedBoard() { VirtualFree(window, 0, MEM_RELEASE); }

    // The driver's view of the VGA port image.
    PUCHAR Port(WORD port) const { return window + Board::kPortImage + port; }
    BYTE InByte(WORD port) const { return READ_REGISTER_UCHAR(Port(port)); }
    void OutByte(WORD port, BYTE value) const { WRITE_REGISTER_UCHAR(Port(port), value); }
    WORD InWord(WORD port) const { return READ_REGISTER_USHORT(reinterpret_cast<PUSHORT>(Port(port))); }
    void OutWord(WORD port, WORD value) const { WRITE_REGISTER_USHORT(reinterpret_cast<PUSHORT>(Port(port)), value); }
    DWORD InDword(DWORD offset) const { return READ_REGISTER_ULONG(reinterpret_cast<PULONG>(window + offset)); }
    void OutDword(DWORD offset, DWORD value) const {
        WRITE_REGISTER_ULONG(reinterpret_cast<PULONG>(window + offset), value);
    }

    Board board;
    PUCHAR window = nullptr;
    bool mapped = false;
};

}  // namespace sim::testing
