// The utility on the simulated board: the display driver loaded by name and
// started as the board starts it, the board's file system in a folder of its
// own, the windowing fresh, and the escape tap recording. A stall of a modal
// call or an unanswered message box fails the test instead of aborting.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/display/mode_table.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"
#include "sim/outputs/crt_monitor.h"
#include "tools/board/board_monitor.h"
#include "tools/board/default_edid.h"
#include "tools/board/machine_reset.h"
#include "utility/startup.h"

namespace utility_test {

namespace wt = windowing::testing;

inline HINSTANCE TestInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x4D0000)); }

// The first row of the driver's mode table of that size and depth, whatever
// its refresh rate: what a board maker writes to "DisplayModeNum".
inline DWORD ModeRow(DWORD width, DWORD height, DWORD bpp) {
    for (DWORD i = 0; i < CUSTOM_MODE_ROW; ++i) {
        const ModeTimingRow& row = ModeTimingTable[i];
        if (row.width == width && row.height == height && row.bpp == bpp) return i;
    }
    ADD_FAILURE() << "no mode " << width << "x" << height << "x" << bpp;
    return 0;
}

// The bytes of a request's or an answer's words.
inline std::vector<BYTE> Dwords(std::initializer_list<DWORD> words) {
    std::vector<BYTE> bytes(words.size() * 4);
    if (!bytes.empty()) std::memcpy(bytes.data(), std::data(words), bytes.size());
    return bytes;
}

struct RegistryDword {
    const char16_t* key;
    const char16_t* name;
    DWORD value;
};

struct BoardSetup {
    WORD chipId = 0x7122;
    DWORD width = 640, height = 480, bpp = 16;
    std::vector<RegistryDword> registry = {};  // also there before the driver starts
    // More sinks, plugged in after the board's analog monitor.
    std::function<void(sim::Board&)> sinks = nullptr;
    std::map<std::string, DWORD> options = {};  // the board's configuration options
};

class UtilityBoard : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/moncalo-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        windowing::SetFileRoot(root_);
    }
    // The driver stays loaded, as on the board: the process ends with the test.
    void TearDown() override {
        windowing::ResetWindowing();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // The registry as the board maker leaves it, then the first boot.
    void Boot(BoardSetup setup = {}) {
        platform::ResetRegistry();
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum",
                                   ModeRow(setup.width, setup.height, setup.bpp));
        for (const RegistryDword& d : setup.registry) platform::SetRegistryDword(d.key, d.name, d.value);
        Plan(setup);
        std::string error;
        ASSERT_TRUE(BootBoard(board_, plan_, &error)) << error;
        AfterBoot();
    }
    // The boot after a machine reset, from the image under "\Hard Disk".
    void BootAfterReset(BoardSetup setup = {}) {
        Plan(setup);
        std::string error;
        ASSERT_TRUE(BootFromImage(board_, plan_, &error)) << error;
        AfterBoot();
    }

    // WinMain as the board starts the program.
    int RunUtility() { return WinMain(TestInstance(), nullptr, nullptr, SW_SHOW); }

    // The sheet open now, or null.
    static HWND Sheet() { return FindWindowW(nullptr, kUtilityCaption); }

    using Step = std::function<void()>;

    // WinMain with the tab `title` chosen first (`beforeTab` runs right
    // before), then one step per idle turn (inside any dialog or box a step
    // opens); the sheet is cancelled when the steps are done and it is still
    // open. WinMain's result.
    int RunOnTab(std::u16string_view title, std::vector<Step> steps, Step beforeTab = nullptr) {
        steps.insert(steps.begin(), [title, beforeTab] {
            if (beforeTab) beforeTab();
            ShowTab(title);
        });
        size_t next = 0;
        wt::SetIdleScript([&] {
            if (next < steps.size()) {
                steps[next++]();
                return true;
            }
            HWND sheet = Sheet();
            return sheet && wt::ActiveModal() == sheet && wt::PressCancel(sheet);
        });
        const int result = RunUtility();
        wt::SetIdleScript(nullptr);
        return result;
    }
    static void ShowTab(std::u16string_view title) {
        const auto tabs = wt::SheetTabs(Sheet());
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == title) {
                ASSERT_TRUE(wt::ActivateTab(Sheet(), static_cast<int>(i)));
                return;
            }
        FAIL() << "no tab " << platform::Narrow(std::u16string(title));
    }
    // The page under the tab `title`, or null.
    static HWND PageOf(std::u16string_view title) {
        const auto tabs = wt::SheetTabs(Sheet());
        const auto pages = wt::SheetPages(Sheet());
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == title) return pages[i];
        return nullptr;
    }

    // Message boxes shown so far, as "caption / text".
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& box : wt::MessageBoxLog())
            out.push_back(platform::Narrow(box.caption) + " / " + platform::Narrow(box.text));
        return out;
    }

    sim::Board& Board() { return *board_; }
    const std::string& Root() const { return root_; }

    std::vector<std::string> failures;

private:
    void Plan(const BoardSetup& setup) {
        plan_.config = sim::BoardConfig{.chipId = setup.chipId};
        for (const auto& [name, value] : setup.options) plan_.config.options[name] = value;
        plan_.attach = [sinks = setup.sinks](sim::Board& board, std::string*) {
            // The board's own analog monitor, where the board plugs it in.
            board.Attach<sim::outputs::CrtMonitor>(board, CRT_DDC_PORT,
                                                   std::vector<BYTE>(DefaultEdid.begin(), DefaultEdid.end()));
            if (sinks) sinks(board);
            return true;
        };
    }
    void AfterBoot() {
        wt::SetFailureHandler([this](const std::string& why) {
            failures.push_back(why);
            ADD_FAILURE() << why;
        });
        gdi::SetEscapeRecording(true);
    }

    std::string root_;
    BootPlan plan_;
    std::optional<sim::Board> board_;
};

}  // namespace utility_test
