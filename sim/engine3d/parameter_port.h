// The engine's parameter port: register 0x43C selects a parameter space and
// each word written to the data port goes to that space. One model owns the
// offsets and hands every write to each reader that listens: the 3D engine
// keeps every space, the older core's command regulator takes its own space
// (0x00100000), and on the newer cores a read of 0x43C is the regulator's
// fetch address. The data port is 0x440; the older core (RK10, RK20) takes any
// address 0x440-0x6FC as the next word.
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"
#include "sim/board.h"

namespace sim::engine3d {

class ParameterPort : public Model {
public:
    // The board's port, attached by the first model that asks for it.
    static ParameterPort& On(Board& board);
    explicit ParameterPort(Board& board);

    void OnSpace(std::function<void(DWORD space)> reader);
    void OnData(std::function<void(DWORD offset, DWORD word)> reader);
    // What a read of 0x43C returns; without it, the last space written.
    void ReadSpaceAs(std::function<DWORD()> read);

private:
    std::vector<std::function<void(DWORD)>> spaceReaders_;
    std::vector<std::function<void(DWORD, DWORD)>> dataReaders_;
    std::function<DWORD()> readSpace_;
};

}  // namespace sim::engine3d
