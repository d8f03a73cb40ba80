// The command line of the board program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

struct BoardOptions {
    std::string chip = "RK80";
    DWORD videoMemoryMb = 32;
    DWORD monitors = 1;
    std::vector<std::string> regFiles;  // loaded in order, before anything starts
    bool help = false;
};

// The options, or nothing with the reason in *error.
std::optional<BoardOptions> ParseBoardOptions(const std::vector<std::string>& args, std::string* error);

extern const char BoardUsage[];
