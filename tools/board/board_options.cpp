#include "tools/board/board_options.h"

#include <cstdlib>

const char BoardUsage[] =
    "usage: board [--chip RK10..RK80] [--memory MB] [--monitors 1|2] [--monitor crt=FILE.bin|none]\n"
    "             [--mode WxHxBPP] [--reg FILE.reg]... [--out DIR] [--window-demo] [--help]\n"
    "\n"
    "Boots a simulated board with the chosen display chip and an analog monitor on\n"
    "its DAC, loads the display driver Orvasta on it as the graphics subsystem\n"
    "would, sets the mode, draws a test scene through the driver and writes what\n"
    "each monitor shows as a PNG. It prints the PCI functions, the memory size,\n"
    "the driver's debug output, what the chip was given and, for each output, the\n"
    "monitor the driver found and the timing the monitor receives.\n"
    "\n"
    "  --chip NAME     display chip (default RK80)\n"
    "  --memory MB     video memory behind the frame-buffer BAR (default 32)\n"
    "  --monitors N    monitors the graphics subsystem announces (default 1)\n"
    "  --monitor M     the analog monitor: crt=FILE.bin (its EDID), or none;\n"
    "                  default a built-in 1024x768 monitor \"BOARD CRT\"\n"
    "  --mode WxHxBPP  start mode, e.g. 1024x768x16 (60 Hz); default: the\n"
    "                  driver's own choice\n"
    "  --reg FILE      a registry fragment (.reg text) loaded before the start;\n"
    "                  may be given more than once\n"
    "  --out DIR       folder for the pictures, e.g. DIR/crt1.png (default shots)\n"
    "  --window-demo   once the scene is drawn, opens a small dialog over it,\n"
    "                  clicks its checkbox, moves its trackbar, writes the\n"
    "                  dialog alone to DIR/demo-window.png and closes it; the\n"
    "                  monitor's picture then shows the dialog over the scene\n"
    "  --help          this text\n";

namespace {

// Decimal only: a user's "010" is ten, not octal eight.
bool ParseNumber(const std::string& text, DWORD* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    if (*end != 0 || parsed > 0xFFFFFFFFul) return false;
    *value = static_cast<DWORD>(parsed);
    return true;
}

// "1024x768x16": three decimal numbers joined by 'x'.
bool ParseMode(const std::string& text, ModeChoice* mode) {
    DWORD* fields[] = {&mode->width, &mode->height, &mode->bpp};
    size_t from = 0;
    for (size_t i = 0; i < 3; ++i) {
        const size_t to = i < 2 ? text.find('x', from) : text.size();
        if (to == std::string::npos || to == from) return false;
        const std::string digits = text.substr(from, to - from);
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        *fields[i] = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
        if (*fields[i] == 0) return false;
        from = to + 1;
    }
    return true;
}

bool ParseMonitor(const std::string& text, MonitorChoice* monitor) {
    if (text == "none") {
        monitor->kind = MonitorChoice::None;
        return true;
    }
    if (text.rfind("crt=", 0) != 0 || text.size() == 4) return false;
    monitor->kind = MonitorChoice::File;
    monitor->edidFile = text.substr(4);
    return true;
}

bool TakesValue(const std::string& arg) {
    for (const char* name : {"--chip", "--memory", "--monitors", "--monitor", "--mode", "--reg", "--out"})
        if (arg == name) return true;
    return false;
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
        if (arg == "--window-demo") {
            options.windowDemo = true;
            continue;
        }
        if (!TakesValue(arg)) {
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
        } else if (arg == "--out") {
            options.outDir = value;
        } else if (arg == "--monitor") {
            if (!ParseMonitor(value, &options.crt)) {
                *error = "--monitor takes crt=FILE.bin or none";
                return std::nullopt;
            }
        } else if (arg == "--mode") {
            ModeChoice mode;
            if (!ParseMode(value, &mode)) {
                *error = "--mode takes WIDTHxHEIGHTxBPP, e.g. 1024x768x16";
                return std::nullopt;
            }
            options.mode = mode;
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
