#include "tools/board/board_options.h"

#include <cstdlib>

const char BoardUsage[] =
    "usage: board [--chip RK10..RK80] [--memory MB] [--monitors 1|2] [--reg FILE.reg]... [--help]\n"
    "\n"
    "Boots a simulated board with the chosen display chip, loads the display\n"
    "driver Orvasta on it as the graphics subsystem would, and prints the PCI\n"
    "functions, the memory size, the driver's debug output (its banner and what\n"
    "start-up found) and what the chip was given.\n"
    "\n"
    "  --chip NAME     display chip (default RK80)\n"
    "  --memory MB     video memory behind the frame-buffer BAR (default 32)\n"
    "  --monitors N    monitors the graphics subsystem announces (default 1)\n"
    "  --reg FILE      a registry fragment (.reg text) loaded before the start;\n"
    "                  may be given more than once\n"
    "  --help          this text\n";

namespace {

bool ParseNumber(const std::string& text, DWORD* value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != 0 || parsed > 0xFFFFFFFFul) return false;
    *value = static_cast<DWORD>(parsed);
    return true;
}

}  // namespace

std::optional<BoardOptions> ParseBoardOptions(const std::vector<std::string>& args, std::string* error) {
    BoardOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg != "--chip" && arg != "--memory" && arg != "--monitors" && arg != "--reg") {
            *error = "unknown option " + arg;
            return std::nullopt;
        }
        if (i + 1 == args.size()) {
            *error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (arg == "--chip") {
            options.chip = value;
        } else if (arg == "--reg") {
            options.regFiles.push_back(value);
        } else if (arg == "--memory") {
            if (!ParseNumber(value, &options.videoMemoryMb) || options.videoMemoryMb == 0 ||
                options.videoMemoryMb > 512) {
                *error = "--memory takes a size in MB from 1 to 512";
                return std::nullopt;
            }
        } else if (!ParseNumber(value, &options.monitors) || options.monitors < 1 || options.monitors > 2) {
            *error = "--monitors takes 1 or 2";
            return std::nullopt;
        }
    }
    return options;
}
