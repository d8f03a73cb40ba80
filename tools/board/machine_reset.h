// A machine reset on the simulated board, as a program on it lives through
// it: the reset port ends the program's work (every pump halts, its calls
// return), and the board boots again from the registry image the program
// saved under "\Hard Disk".
//
// The display driver is never unloaded on the board (its output poll thread
// runs for good), so each boot runs in a process of its own: the process of
// a boot ends with the reset, and the next boot starts from nothing but the
// files of the board. The board program and the tests boot the same way.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sim/board.h"

// What a boot builds: the chip and its monitors, the desktops.
struct BootPlan {
    sim::BoardConfig config;
    // Attaches the monitors to the installed board; false with *error.
    std::function<bool(sim::Board&, std::string*)> attach;
    ULONG monitors = 1;
};

// From now on a write of the reset bits to port 0xCF9 halts every pump.
void HaltPumpsOnReset(sim::Board& board);

// A boot on the registry as it stands: a new board of the plan, the driver
// loaded with each desktop's first mode set and the test scene drawn on it,
// the reset port listened to. False with the reason in *error.
bool BootBoard(std::optional<sim::Board>& board, const BootPlan& plan, std::string* error);

// The registry after a reset: emptied and loaded from "\Hard Disk\wcereg"
// (left empty when there is none). False with *error when the image is damaged.
bool LoadRegistryFromHardDisk(std::string* error);

// The boot after a reset: LoadRegistryFromHardDisk, then BootBoard.
bool BootFromImage(std::optional<sim::Board>& board, const BootPlan& plan, std::string* error);

// Runs one boot's work in a process of its own and answers its exit status
// (-1 when it could not run or did not exit). The work returns the status;
// what it printed is flushed first.
int RunBootInOwnProcess(const std::function<int()>& boot);
