// Fails the running test when its board took a register write that no model
// declares. Such a write lands in a plain latch and nothing reads it again:
// a driver write to a wrong offset would otherwise pass unseen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/board.h"

namespace sim::testing {
namespace {

void CheckUndeclaredWrites(Board& board) {
    for (RegisterWindow* window : board.RegisterWindows()) {
        std::string offsets;
        for (DWORD offset : window->UndeclaredWrites()) {
            char text[16];
            std::snprintf(text, sizeof text, " 0x%X", offset);
            offsets += text;
        }
        if (!offsets.empty())
            ADD_FAILURE() << board.Chip().name << " " << window->Name()
                          << ": written at offsets no model declares:" << offsets;
    }
}

bool Install() {
    Board::SetTeardownCheck(&CheckUndeclaredWrites);
    return true;
}

}  // namespace
}  // namespace sim::testing

// Referenced from the link line so that this object is always linked in.
extern "C" {
extern const bool orvasta_sim_testing_anchor;
const bool orvasta_sim_testing_anchor = sim::testing::Install();
}
