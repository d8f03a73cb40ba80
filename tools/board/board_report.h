// What the board program prints about the simulated board.
#pragma once

#include <cstdio>

#include "sim/board.h"

// Prints the lines of the debug log that were not printed yet.
class DebugEcho {
public:
    explicit DebugEcho(std::FILE* out) : out_(out) {}
    void Flush();

private:
    std::FILE* out_;
    size_t printed_ = 0;
};

// The PCI functions present and the memory the board carries.
void PrintBoard(std::FILE* out, sim::Board& board);
// What the chip was given by the driver: the command queues it latched and
// the state of the registers the start-up sets.
void PrintChipState(std::FILE* out, sim::Board& board);
