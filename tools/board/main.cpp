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
#include "tools/board/board_monitor.h"
#include "tools/board/board_options.h"
#include "tools/board/board_report.h"
#include "tools/board/default_registry.h"
#include "tools/board/driver_key.h"
#include "tools/board/output_report.h"
#include "tools/board/start_mode_row.h"
#include "tools/board/test_scene.h"
#include "tools/board/window_demo.h"

namespace {

// A board with a panel is a mobile one that names its panel's row.
void SetPanelRegistry(const BoardOptions& options) {
    if (!options.lcdRow) return;
    platform::SetRegistryDword(DriverKey, u"IsMobile", 1);
    platform::SetRegistryDword(DriverKey, u"LCD1PanelSizeIndex", *options.lcdRow);
}

// What the board maker's registry holds before the driver starts: the
// fragments given, the driver's own key (where the driver keeps what it
// learns, such as the monitors' names) and the start mode asked for.
bool PrepareRegistry(const BoardOptions& options, const sim::ChipRow& chip) {
    std::string error;
    if (options.defaultRegistry && !platform::LoadRegText(DefaultRegistryText, DefaultRegistryName, &error)) {
        std::fprintf(stderr, "board: %s\n", error.c_str());
        return false;
    }
    for (const std::string& file : options.regFiles) {
        if (!platform::LoadRegFile(file, &error)) {
            std::fprintf(stderr, "board: %s\n", error.c_str());
            return false;
        }
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
    SetPanelRegistry(options);
    // The outputs with a monitor (the panel, beside the CRT when its monitor is
    // there) are the ones the board maker switches on, unless a fragment chose.
    if (!platform::GetRegistryDword(DriverKey, u"DisplayDevice"))
        platform::SetRegistryDword(DriverKey, u"DisplayDevice", OutputsWithMonitors(options, chip));
    if (!options.mode) return true;
    const ModeChoice& mode = *options.mode;
    const std::optional<DWORD> row = StartModeRow(mode);
    if (!row) {
        std::fprintf(stderr, "board: the driver has no mode %ux%u at %u bpp and 60 Hz\n", mode.width, mode.height,
                     mode.bpp);
        return false;
    }
    platform::SetRegistryDword(DriverKey, u"DisplayModeNum", *row);
    return true;
}

// Enables the monitor's device and sets the one mode the driver offers.
bool StartMonitor(DWORD monitor, DebugEcho& echo) {
    std::printf("enabling monitor %u:\n", monitor);
    const BOOL enabled = gdi::EnableDevice(monitor);
    echo.Flush();
    std::printf("  %s\n", enabled ? "device ready" : "no device");
    if (!enabled) return false;
    const std::vector<GPEMode> modes = gdi::Modes(monitor);
    if (modes.empty()) {
        std::printf("  the driver offers no mode\n");
        return false;
    }
    const GPEMode& mode = modes.front();
    const BOOL set = gdi::SetDisplayMode(monitor, static_cast<ULONG>(mode.modeId));
    echo.Flush();
    if (set)
        std::printf("  mode %d: %dx%d %d bpp %d Hz\n", mode.modeId, mode.width, mode.height, mode.Bpp,
                    mode.frequency);
    else std::printf("  mode %d: the mode set failed\n", mode.modeId);
    return set;
}

}  // namespace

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
    if (!PrepareRegistry(*options, *chip)) return 1;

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
    if (!AttachCrtMonitor(*board, options->crt, &error) || !AttachDviMonitor(*board, options->dvi, &error) ||
        !AttachHdmiMonitor(*board, options->hdmi, &error)) {
        std::fprintf(stderr, "board: %s\n", error.c_str());
        return 1;
    }
    AttachLcdPanel(*board, *options);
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
    bool modeSet = true;
    for (DWORD monitor = 0; monitor < options->monitors; ++monitor) {
        if (!StartMonitor(monitor, echo)) {
            modeSet = false;
            result = 1;
            continue;
        }
        SIZE desktop{};
        const bool drawn = DrawTestScene(monitor == 0 ? u"DISPLAY1" : u"DISPLAY2", &desktop);
        echo.Flush();
        if (drawn) {
            std::printf("  test scene drawn on the %dx%d desktop\n", desktop.cx, desktop.cy);
        } else {
            std::printf("  the test scene could not be drawn on monitor %u\n", monitor);
            result = 1;
        }
    }
    // The demo's dialog stays on the screen after it closes: nothing pumps
    // again, so the monitor's picture shows it over the scene.
    if (options->windowDemo && result == 0 && !RunWindowDemo(stdout, options->outDir)) result = 1;
    PrintChipState(stdout, *board);
    OutputContext outputs;
    outputs.outDir = options->outDir;
    if (options->crt.kind == MonitorChoice::File) outputs.crtEdidFile = options->crt.edidFile;
    outputs.modeSet = modeSet;
    outputs.desktops = options->monitors;
    if (!ReportOutputs(stdout, *board, outputs)) result = 1;
    // The driver stays loaded to the end, as the graphics subsystem never
    // unloads a display driver.
    return result;
}
