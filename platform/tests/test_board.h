// A board without a display function that decodes one small register window
// of a test model, as a device on the PCI bus would: the platform's register
// accessors and interrupt lines are exercised against it.
#pragma once

#include "sim/board.h"

namespace platform_test {

class TestBoard {
public:
    static constexpr DWORD kWindowBase = 0xFEBF0000;
    static constexpr DWORD kWindowSize = 0x4000;
    static constexpr DWORD kIrq = 11;
    // Writing bit 0 of LINE drives the interrupt line (from inside the
    // register write, as a model does); STATUS is what a handler reads.
    static constexpr DWORD kLine = 0x00;
    static constexpr DWORD kStatus = 0x24;

    TestBoard() : board({.displayPresent = false}), window("test window", kWindowSize, board.Lock()) {
        window.AddRegister({.name = "LINE",
                            .offset = kLine,
                            .write = [this](DWORD, DWORD now) { board.SetInterruptLine(kIrq, (now & 1) != 0); }});
        window.AddRegister({.name = "STATUS", .offset = kStatus, .reset = 0x12345678});
        board.DecodeWindow(kWindowBase, window);
        board.Install();
    }

    PHYSICAL_ADDRESS Base() const {
        PHYSICAL_ADDRESS base;
        base.QuadPart = kWindowBase;
        return base;
    }

    sim::Board board;
    sim::RegisterWindow window;
};

}  // namespace platform_test
