// Puts the direct-access windows on the boards whose chip rotates the
// desktop in hardware.
#include <string_view>

#include "sim/board.h"
#include "sim/direct_access/direct_windows.h"

namespace sim::direct_access {
namespace {

bool RotatesInHardware(const ChipRow& chip) {
    const std::string_view name = chip.name;
    return name == "RK20" || name == "RK60" || name == "RK70" || name == "RK80";
}

}  // namespace

void InstallDirectWindows(Board& board) {
    if (board.Config().displayPresent && RotatesInHardware(board.Chip())) board.Attach<DirectWindows>(board);
}

}  // namespace sim::direct_access
