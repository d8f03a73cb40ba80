// Puts the 2D engine of its generation on the boards whose chip has one.
#include <string_view>

#include "driver/2d/regs/older_engine2d_regs.h"
#include "sim/board.h"
#include "sim/engine2d/engine2d.h"
#include "sim/engine2d/older_engine2d.h"

namespace sim::engine2d {

namespace {

enum class Generation { Newer, Older };

struct EngineRow {
    const char* chip;
    Generation generation;
    DWORD busyBit;  // the older engine's share of the engine status
};

// RK30 and RK40 have no 2D engine the driver programs.
constexpr EngineRow kEngines[] = {
    {"RK10", Generation::Older, o2d::status::ENGINE_BUSY_RK20}, {"RK20", Generation::Older, o2d::status::ENGINE_BUSY_RK20},
    {"RK50", Generation::Older, o2d::status::ENGINE_BUSY_RK50}, {"RK60", Generation::Newer, 0},
    {"RK70", Generation::Newer, 0},                             {"RK80", Generation::Newer, 0},
};

}  // namespace

void InstallEngine2D(Board& board) {
    if (!board.Config().displayPresent) return;
    const std::string_view name = board.Chip().name;
    for (const EngineRow& row : kEngines) {
        if (name != row.chip) continue;
        if (row.generation == Generation::Newer)
            board.Attach<Engine2D>(board);
        else
            board.Attach<OlderEngine2D>(board, row.busyBit);
    }
}

}  // namespace sim::engine2d
