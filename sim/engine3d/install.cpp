// Puts the 3D engine on every board whose chip has one.
#include "sim/board.h"
#include "sim/engine3d/engine3d.h"

namespace sim::engine3d {

void InstallEngine3D(Board& board) {
    if (!board.Config().displayPresent) return;
    const Engine3DHardware hardware = Engine3DHardwareOf(board.Chip());
    if (hardware.present) board.Attach<Engine3D>(board, hardware);
}

}  // namespace sim::engine3d
