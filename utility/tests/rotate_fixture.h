// The Rotate page on the simulated board: WinMain run with the user's steps
// once the sheet shows its Rotate tab, and what the driver was sent and the
// monitor shows.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/eventually.h"
#include "sim/scanout/scanout.h"
#include "tools/board/test_scene.h"
#include "utility/escape/escape_client.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {

constexpr const char16_t* kRotateKeyPath = u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\Rotate";
constexpr const char16_t* kDriverKeyPath = u"Drivers\\Display\\Tamber";
constexpr int kRadio0 = 2048, kApply = 2052, kClockwise = 2054, kAnticlockwise = 2055, kSample = 2056;
constexpr int kRestartNow = 848, kRestartLater = 849;


// GetRotationRequest answered by the tap: {orientation, restart flag}.
inline void ArmRotationAnswer(int result, DWORD orientation, DWORD restartFlag) {
    gdi::ArmEscapeAnswer(UtilityEscape, 31, result, Dwords({orientation, restartFlag}));
}

class RotateBoard : public UtilityBoard {
protected:
    // `beforePage` runs right before the page is made.
    int RunOnRotatePage(std::vector<Step> steps, Step beforePage = nullptr) {
        return RunOnTab(u"Rotate", std::move(steps), std::move(beforePage));
    }
    static HWND Page() { return PageOf(u"Rotate"); }
    static HWND On(int id) { return wt::FindChild(Page(), id); }
    static HWND Radio(DWORD orientation) { return On(kRadio0 + static_cast<int>(orientation)); }
    static HWND RestartDialogWindow() { return FindWindowW(nullptr, u"Restart Message"); }
    // The orientation whose radio is checked; -1 when none is.
    static int Checked() {
        for (int i = 0; i < 4; ++i)
            if (wt::CheckState(Radio(static_cast<DWORD>(i))) == BST_CHECKED) return i;
        return -1;
    }
    // Clicks and expects the click taken.
    static void Press(HWND control) { ASSERT_TRUE(wt::Click(control)); }

    // The inputs of the UtilityEscape requests with this number, in order.
    static std::vector<std::vector<BYTE>> Sent(DWORD request) {
        std::vector<std::vector<BYTE>> out;
        for (const auto& call : gdi::EscapeLog()) {
            DWORD number = 0;
            if (call.code == static_cast<int>(UtilityEscape) && call.input.size() >= 4)
                std::memcpy(&number, call.input.data(), 4);
            if (call.code == static_cast<int>(UtilityEscape) && number == request) out.push_back(call.input);
        }
        return out;
    }

    static std::optional<DWORD> Registry(const char16_t* key, const char16_t* name) {
        return platform::GetRegistryDword(key, name);
    }

    // Probe points of the board's test scene, drawn on the desktop as the
    // driver presents it, that the monitor does not show turned by
    // `rotation` quarter turns clockwise; -1 while the pipe sends nothing.
    // Software rotation reaches the monitor through the driver's refresh
    // thread, so the picture is looked at until it agrees or time is up.
    int TurnedSceneMismatches(DWORD rotation) {
        auto* scanout = Board().Find<sim::scanout::Scanout>();
        if (!scanout) return -1;
        int wrong = -1;
        platform::testing::Eventually([&] { return (wrong = Mismatches(scanout->Pipe(0), rotation)) == 0; });
        return wrong;
    }

private:
    static int Mismatches(const sim::scanout::PipePicture& picture, DWORD rotation) {
        const bool across = rotation % 2 == 1;
        const int pw = static_cast<int>(picture.width), ph = static_cast<int>(picture.height);
        const int w = across ? ph : pw, h = across ? pw : ph;  // the desktop's size
        if (picture.pixels.empty()) return -1;
        int wrong = 0;
        for (const SceneProbe& p : SceneProbes(w, h)) {
            // Where a desktop pixel lands on the monitor, turned clockwise.
            int x = p.x, y = p.y;
            switch (rotation) {
                case 1: x = h - 1 - p.y, y = p.x; break;
                case 2: x = w - 1 - p.x, y = h - 1 - p.y; break;
                case 3: x = p.y, y = w - 1 - p.x; break;
                default: break;
            }
            const sim::scanout::Rgb got = picture.At(static_cast<DWORD>(x), static_cast<DWORD>(y));
            const auto near = [](int a, int b) { return std::abs(a - b) < 8; };
            if (!near(got.red, GetRValue(p.color)) || !near(got.green, GetGValue(p.color)) ||
                !near(got.blue, GetBValue(p.color)))
                ++wrong;
        }
        return wrong;
    }
};

}  // namespace utility_test
