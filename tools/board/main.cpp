// board: the package's main program on the simulated board.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/chips.h"
#include "tools/board/board_options.h"
#include "tools/board/board_report.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseBoardOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "board: %s\n\n%s", error.c_str(), BoardUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(BoardUsage, stdout);
        return 0;
    }
    const sim::ChipRow* chip = sim::FindChip(options->chip);
    if (!chip) {
        std::fprintf(stderr, "board: unknown chip %s (RK10 to RK80)\n", options->chip.c_str());
        return 2;
    }
    for (const std::string& file : options->regFiles) {
        if (!platform::LoadRegFile(file, &error)) {
            std::fprintf(stderr, "board: %s\n", error.c_str());
            return 1;
        }
    }

    sim::BoardConfig config;
    config.chipId = chip->deviceId;
    config.videoMemory = options->videoMemoryMb << 20;
    std::optional<sim::Board> board;
    try {
        board.emplace(config);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "board: %s\n", e.what());
        return 1;
    }
    board->Install();
    PrintBoard(stdout, *board);

    // The driver's start-up traces, so that its report line shows.
    platform::SetDebugZoneMask("DDI Driver", 0x20);
    DebugEcho echo(stdout);
    std::printf("loading Orvasta for %u monitor(s):\n", options->monitors);
    const BOOL loaded = gdi::LoadDisplayDriver(u"Orvasta.dll", options->monitors);
    echo.Flush();
    if (!loaded) {
        std::fprintf(stderr, "board: the display driver did not load\n");
        return 1;
    }
    int result = 0;
    for (DWORD monitor = 0; monitor < options->monitors; ++monitor) {
        std::printf("enabling monitor %u:\n", monitor);
        const BOOL enabled = gdi::EnableDevice(monitor);
        echo.Flush();
        std::printf("  %s\n", enabled ? "device ready" : "no device");
        if (!enabled) result = 1;
    }
    PrintChipState(stdout, *board);
    // The driver stays loaded to the end, as the graphics subsystem never
    // unloads a display driver.
    return result;
}
