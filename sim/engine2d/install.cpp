// Puts the newer 2D engine on the boards whose chip has it.
#include <string_view>

#include "sim/board.h"
#include "sim/engine2d/engine2d.h"

namespace sim::engine2d {

namespace {

// RK10, RK20 and RK50 have the older engine (another register map); RK30 and
// RK40 have no 2D engine the driver programs.
bool HasNewerEngine(const ChipRow& chip) {
    const std::string_view name = chip.name;
    return name == "RK60" || name == "RK70" || name == "RK80";
}

}  // namespace

void InstallEngine2D(Board& board) {
    if (board.Config().displayPresent && HasNewerEngine(board.Chip())) board.Attach<Engine2D>(board);
}

}  // namespace sim::engine2d
