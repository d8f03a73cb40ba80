// board: the package's main program on the simulated board.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "platform/windowing/windowing.h"
#include "sim/board.h"
#include "sim/chips.h"
#include "sim/engine3d/engine3d.h"
#include "tools/board/board_audio.h"
#include "tools/board/board_monitor.h"
#include "tools/board/board_options.h"
#include "tools/board/board_report.h"
#include "tools/board/default_registry.h"
#include "tools/board/driver_key.h"
#include "tools/board/output_report.h"
#include "tools/board/start_mode_row.h"
#include "tools/board/test_scene.h"
#include "tools/board/machine_reset.h"
#include "tools/board/utility_session.h"
#include "tools/board/window_demo.h"

namespace {

// A board with a panel is a mobile one that names its panel's row.
void SetPanelRegistry(const BoardOptions& options) {
    if (!options.lcdRow) return;
    platform::SetRegistryDword(DriverKey, u"IsMobile", 1);
    platform::SetRegistryDword(DriverKey, u"LCD1PanelSizeIndex", *options.lcdRow);
}

// A board with a TV names its standard and a composite signal, for an
// external and for the embedded encoder, unless a fragment did.
void SetTvRegistry(const BoardOptions& options) {
    if (!options.tvStandard) return;
    for (const char16_t* name : {u"TVStandard", u"EmbTVStandard"})
        if (!platform::GetRegistryDword(DriverKey, name)) platform::SetRegistryDword(DriverKey, name, *options.tvStandard);
    for (const char16_t* name : {u"TVSignalType", u"EmbTVSignalType"})
        if (!platform::GetRegistryDword(DriverKey, name)) platform::SetRegistryDword(DriverKey, name, 1);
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
    SetTvRegistry(options);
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

// What a boot does with the board once the scene is drawn: the utility's
// script, or nothing. A session that ends in a machine reset gives kRebooted.
using BootSession = std::function<int(sim::Board&)>;

// A monitor fed by a copy that a thread of the driver makes on the 3D engine
// (the shrink refresh) shows what was drawn only after that thread's next
// pass. When the engine is drawing, the pictures are taken once it has drawn
// two more quads: the second began after the drawing ended.
void WaitForCopyPasses(sim::Board& board) {
    const auto* engine = board.Find<sim::engine3d::Engine3D>();
    if (!engine) return;
    constexpr unsigned TRIANGLES_OF_TWO_QUADS = 4;
    const unsigned mark = engine->Draws();
    const auto start = std::chrono::steady_clock::now();
    const auto quiet = start + std::chrono::milliseconds(500);
    const auto deadline = start + std::chrono::seconds(10);
    for (auto now = start; now < deadline; now = std::chrono::steady_clock::now()) {
        const unsigned drawn = engine->Draws() - mark;
        if (drawn >= TRIANGLES_OF_TWO_QUADS || (drawn == 0 && now >= quiet)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
constexpr int kRebooted = 75;

// One boot of the board: the registry (the board maker's at the first boot,
// the image in "\Hard Disk" after a reset), the chip and its monitors, the
// driver with each desktop's mode and the test scene, then the session and
// what each output shows.
int RunBoard(const BoardOptions& options, const sim::ChipRow& chip, const BootSession& session, bool afterReset) {
    std::string error;
    if (afterReset) {
        if (!LoadRegistryFromHardDisk(&error)) {
            std::fprintf(stderr, "board: %s\n", error.c_str());
            return 1;
        }
    } else if (!PrepareRegistry(options, chip)) {
        return 1;
    }
    // The audio file is read before anything starts, so that one the board
    // cannot read stops the run at once.
    std::optional<BoardAudio> audio;
    if (!options.playFile.empty() || !options.recordFile.empty()) {
        audio = BoardAudio::Prepare(options, &error);
        if (!audio) {
            std::fprintf(stderr, "board: %s\n", error.c_str());
            return 1;
        }
    }

    sim::BoardConfig config;
    config.chipId = chip.deviceId;
    config.videoMemory = options.videoMemoryMb << 20;
    // An RK20 with a TV wires its embedded encoder, as its strap says.
    if (options.tvStandard && HasEmbeddedTv(chip)) config.options["embeddedTvStrap"] = 1;
    // The machine stays on until the process ends: the driver is never
    // unloaded, and its threads (the shrink and rotation refreshes) run on
    // until its module's exit-time stop. The board, made before the driver is
    // loaded, goes only after that stop.
    static std::optional<sim::Board> board;
    try {
        board.emplace(config);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "board: %s\n", e.what());
        return 1;
    }
    if (audio) audio->Attach(*board);
    board->Install();
    if (!AttachCrtMonitor(*board, options.crt, &error) || !AttachDviMonitor(*board, options.dvi, &error) ||
        !AttachHdmiMonitor(*board, options.hdmi, &error) || !AttachDpMonitor(*board, options.dp, &error)) {
        std::fprintf(stderr, "board: %s\n", error.c_str());
        return 1;
    }
    AttachLcdPanel(*board, options);
    AttachTv(*board, options);
    HaltPumpsOnReset(*board);
    PrintBoard(stdout, *board);

    // The driver's start-up traces, so that its report line shows.
    platform::SetDebugZoneMask("DDI Driver", 0x20);
    DebugEcho echo(stdout);
    // Audio runs before the display driver is loaded: its streams move on
    // the board's clock, which the display driver's polling threads would
    // otherwise move with every sleep.
    const bool audioDone = !audio || audio->Run(stdout, options.outDir);
    echo.Flush();
    std::printf("loading Orvasta for %u monitor(s):\n", options.monitors);
    const BOOL loaded = gdi::LoadDisplayDriver(u"Orvasta.dll", options.monitors);
    echo.Flush();
    if (!loaded) {
        std::fprintf(stderr, "board: the display driver did not load\n");
        return 1;
    }
    int result = audioDone ? 0 : 1;
    bool modeSet = true;
    for (DWORD monitor = 0; monitor < options.monitors; ++monitor) {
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
    if (options.windowDemo && result == 0 && !RunWindowDemo(stdout, options.outDir)) result = 1;
    if (session && result == 0) {
        // The driver's traces of the session's drawing are left unprinted.
        const int ended = session(*board);
        // The machine is gone: nothing of this boot is left to report.
        if (ended == kRebooted) return kRebooted;
        if (ended != 0) result = 1;
    }
    WaitForCopyPasses(*board);
    PrintChipState(stdout, *board);
    OutputContext outputs;
    outputs.outDir = options.outDir;
    if (options.crt.kind == MonitorChoice::File) outputs.crtEdidFile = options.crt.edidFile;
    outputs.modeSet = modeSet;
    outputs.desktops = options.monitors;
    if (!ReportOutputs(stdout, *board, outputs)) result = 1;
    // The driver stays loaded to the end, as the graphics subsystem never
    // unloads a display driver.
    return result;
}

// The utility worked by a script. Each boot runs in a process of its own; a
// machine reset ends it, and the next boot goes on with the script's next line.
int RunUtilityBoard(const BoardOptions& options, const sim::ChipRow& chip) {
    std::vector<ScriptLine> lines;
    std::string error;
    if (!ParseUtilityScript(options.utilityScript, &lines, &error)) {
        std::fprintf(stderr, "board: %s\n", error.c_str());
        return 2;
    }
    // The board's files ("\Temp", "\Hard Disk") live beside the pictures; a
    // new session starts with no registry image of an earlier one.
    const std::filesystem::path files = std::filesystem::path(options.outDir) / "board-files";
    windowing::SetFileRoot(files.string());
    std::error_code failed;
    for (const char16_t* image : {u"\\Temp\\wcereg", u"\\Hard Disk\\wcereg"})
        std::filesystem::remove(windowing::HostPath(image), failed);

    constexpr int kMostBoots = 16;
    size_t from = 0;
    bool failedBefore = false;
    for (int boot = 0; boot < kMostBoots; ++boot) {
        int channel[2];
        if (pipe(channel) != 0) {
            std::fprintf(stderr, "board: cannot start the boot\n");
            return 1;
        }
        const int status = RunBootInOwnProcess([&] {
            close(channel[0]);
            const BootSession session = [&](sim::Board& board) {
                OutputContext context;
                context.outDir = options.outDir;
                if (options.crt.kind == MonitorChoice::File) context.crtEdidFile = options.crt.edidFile;
                context.desktops = options.monitors;
                const SessionEnd end = RunUtilityScript(stdout, board, lines, from, context);
                if (!end.reset) return end.ok ? 0 : 1;
                const std::string next = std::to_string(end.next) + (end.ok ? " ok" : " failed");
                if (write(channel[1], next.data(), next.size()) != static_cast<ssize_t>(next.size())) return 1;
                return kRebooted;
            };
            const int result = RunBoard(options, chip, session, boot > 0);
            close(channel[1]);
            return result;
        });
        close(channel[1]);
        char text[64] = {};
        const ssize_t got = read(channel[0], text, sizeof text - 1);
        close(channel[0]);
        if (status != kRebooted) return status != 0 || failedBefore ? 1 : 0;
        unsigned long next = 0;
        char verdict[16] = {};
        if (got <= 0 || std::sscanf(text, "%lu %15s", &next, verdict) != 2) return 1;
        // A failed expect fails the run, and the script still goes on.
        if (std::string(verdict) != "ok") failedBefore = true;
        from = next;
        std::printf("board: machine reset; booting again from the registry image in \\Hard Disk\n");
    }
    std::fprintf(stderr, "board: the script reset the machine %d times\n", kMostBoots);
    return 1;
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
    if (!options->utilityScript.empty()) return RunUtilityBoard(*options, *chip);
    return RunBoard(*options, *chip, nullptr, false);
}
