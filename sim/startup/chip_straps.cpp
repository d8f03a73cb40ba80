#include "sim/startup/chip_straps.h"

#include "sim/board.h"

namespace sim {

namespace {
constexpr BYTE kRevision = 0x3B;
constexpr BYTE kStraps = 0x43;
constexpr BYTE kEmbeddedTvStrap = 0x80;
}  // namespace

void InstallChipStraps(Board& board) {
    auto& sequencer = board.Vga().Sequencer();
    sequencer.Set(kRevision, static_cast<BYTE>(board.Option("sr3bRevision", board.Config().revision)));
    sequencer.Set(kStraps, board.Option("embeddedTvStrap", 0) ? kEmbeddedTvStrap : 0);
    // Straps and revision are wired: writes do not change them.
    sequencer.OnWrite(kRevision, [](BYTE, BYTE old, BYTE) { return old; });
    sequencer.OnWrite(kStraps, [](BYTE, BYTE old, BYTE) { return old; });
}

}  // namespace sim
