// What the chip reports about itself at start-up besides its PCI header: the
// revision register SR3B and the strap register SR43 (bit 7: the board wires
// the chip's embedded TV encoder). Both are read-only to software.
//
// Board options (BoardConfig::options):
//   "sr3bRevision"     value of SR3B (default: the display function's revision)
//   "embeddedTvStrap"  1 sets SR43 bit 7 (default 0)
#pragma once

namespace sim {

class Board;

void InstallChipStraps(Board& board);

}  // namespace sim
