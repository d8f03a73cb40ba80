/*
 * Boots a simulated board in steps that each rely on the one before, and runs such a boot in a
 * forked process. A boot puts a new board in the caller's optional, attaches its monitors, loads
 * the display driver, then sets a mode and draws a scene for each monitor. The first step that
 * fails ends the boot with a reason in the error string.
 */
#include "tools/board/machine_reset.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"
#include "tools/board/test_scene.h"

void HaltPumpsOnReset(sim::Board& board) { board.SetResetListener([] { windowing::testing::HaltPumps(); }); }

bool BootBoard(std::optional<sim::Board>& board, const BootPlan& plan, std::string* error) {
    // A driver still loaded from an earlier boot goes first: its threads
    // read the board it was started on.
    gdi::StopDisplay();
    board.emplace(plan.config);
    board->Install();
    if (plan.attach && !plan.attach(*board, error)) return false;
    // The listener belongs to one board object, so each newly built board needs it again.
    HaltPumpsOnReset(*board);

    if (!gdi::LoadDisplayDriver(u"Orvasta.dll", plan.monitors)) {
        *error = "the display driver did not load";
        return false;
    }
    for (ULONG monitor = 0; monitor < plan.monitors; ++monitor) {
        if (!gdi::EnableDevice(monitor)) {
            *error = "monitor " + std::to_string(monitor) + " has no device";
            return false;
        }
        const std::vector<GPEMode> modes = gdi::Modes(monitor);
        // The empty check comes first because front() on an empty vector is undefined.
        if (modes.empty() || !gdi::SetDisplayMode(monitor, static_cast<ULONG>(modes.front().modeId))) {
            *error = "monitor " + std::to_string(monitor) + ": the mode set failed";
            return false;
        }
        SIZE desktop{};
        if (!DrawTestScene(monitor == 0 ? u"DISPLAY1" : u"DISPLAY2", &desktop)) {
            *error = "the test scene could not be drawn on monitor " + std::to_string(monitor);
            return false;
        }
    }
    return true;
}

bool LoadRegistryFromHardDisk(std::string* error) {
    platform::ResetRegistry();
    const std::string image = windowing::HostPath(u"\\Hard Disk\\wcereg");
    std::error_code missing;
    // With the error_code overload an absent file answers false instead of throwing, and the
    // registry stays empty.
    if (!image.empty() && std::filesystem::is_regular_file(image, missing)) {
        std::string why;
        if (!platform::LoadRegistryImage(image, &why)) {
            *error = "the registry image does not load: " + why;
            return false;
        }
    }
    return true;
}

bool BootFromImage(std::optional<sim::Board>& board, const BootPlan& plan, std::string* error) {
    // A damaged image stops here, before BootBoard stops the driver or replaces the board.
    return LoadRegistryFromHardDisk(error) && BootBoard(board, plan, error);
}

int RunBootInOwnProcess(const std::function<int()>& boot) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The child works on a copy of memory, so what boot changes never reaches the caller; only
        // the exit status does.
        const int status = boot();
        std::fflush(nullptr);
        // The boot's driver and threads end with its process, as at a reset.
        _exit(status);
    }
    int status = 0;
    // A child killed by a signal gives -1. An exit status keeps just its low 8 bits, so 256 would
    // read as 0.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
