// A rotation chosen on the Rotate page across a machine reset: the registry
// image the board boots from, the picture the monitor shows after the
// restart, on a chip that rotates the picture itself and on one whose driver
// rotates it in software, and what the next start of the utility asks.
// Each boot before the last runs in a process of its own, which the reset ends.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "utility/tests/rotate_fixture.h"

namespace utility_test {
namespace {

constexpr WORD kHardwareRotation = 0x7122;  // RK80
constexpr WORD kSoftwareRotation = 0x3344;  // RK10

class RotateRestart : public RotateBoard {
protected:
    // The user's steps on the page: choose the orientation, apply it and,
    // when the restart dialog comes, press `button`; *offered says whether it came.
    static std::vector<Step> ChooseAndApply(DWORD orientation, int button, bool* offered) {
        return {
            [=] { Press(Radio(orientation)); },
            [=] {
                *offered = false;
                Press(On(kApply));
            },
            [=] {
                // In the dialog's own pump while it is open.
                HWND dialog = RestartDialogWindow();
                *offered = *offered || dialog != nullptr;
                if (dialog) Press(wt::FindChild(dialog, button));
            },
        };
    }
    bool ApplyAndAnswer(DWORD orientation, int button) {
        bool offered = false;
        RunOnRotatePage(ChooseAndApply(orientation, button, &offered));
        return offered;
    }
    static std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
    // WinMain as the user starts it again: the sheet, if it opens, is looked
    // at and closed. The orientation checked on the Rotate page (-2: no sheet).
    int StartAgain() {
        int checked = -2;
        bool shown = false;
        wt::SetIdleScript([&] {
            HWND sheet = Sheet();
            if (!sheet || wt::ActiveModal() != sheet || shown) return false;
            shown = true;
            ShowTab(u"Rotate");
            checked = Checked();
            return wt::PressCancel(sheet);
        });
        RunUtility();
        wt::SetIdleScript(nullptr);
        return checked;
    }
    static std::vector<char> HardDiskImage() {
        std::ifstream in(windowing::HostPath(u"\\Hard Disk\\wcereg"), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool AskedTheRestartQuestion() {
        const auto boxes = Boxes();
        return std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) {
            return b.rfind("Warning! / You must restart your computer for the settings\nchanged last time", 0) == 0;
        });
    }
    // The machine reset as the script's "restart" asks for it.
    static bool Restart() { return DeviceConfigClient.RestartSystem() && wt::PumpsHalted(); }
};

struct ChipCase {
    const char* name;
    WORD chip;
};
void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

class RestartNow : public RotateRestart, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(RestartNow, AppliesEveryPageThenResetsAndTheBoardComesUpTurned) {
    const ChipCase& c = GetParam();
    const int first = RunBootInOwnProcess([&] {
        Boot({.chipId = c.chip});
        // How often each page made so far had applied when the reset came.
        std::vector<long> appliedAtReset;
        long appliedBeforeRestartNow = -1;
        const auto applies = [](HWND page) {
            const auto trace = wt::MessageTrace(page);
            return std::count_if(trace.begin(), trace.end(), [](const wt::TracedMessage& m) {
                return m.msg == WM_NOTIFY && m.notifyCode == PSN_APPLY;
            });
        };
        Board().SetResetListener([&] {
            for (HWND page : wt::SheetPages(Sheet()))
                if (page) appliedAtReset.push_back(applies(page));
            wt::HaltPumps();
        });
        bool focusOnLater = false;
        RunOnRotatePage({
            [&] { ShowTab(u"Display"); },
            [&] { ShowTab(u"Info"); },
            [&] { ShowTab(u"Rotate"); },
            [&] { Press(Radio(3)); },
            [&] { Press(On(kApply)); },
            [&] {
                HWND dialog = RestartDialogWindow();
                ASSERT_NE(dialog, nullptr);
                focusOnLater = wt::HasFocus(wt::FindChild(dialog, kRestartLater));
                appliedBeforeRestartNow = 0;
                for (HWND page : wt::SheetPages(Sheet()))
                    if (page) appliedBeforeRestartNow += applies(page);
                Press(wt::FindChild(dialog, kRestartNow));
            },
        });
        EXPECT_TRUE(focusOnLater);
        EXPECT_EQ(appliedBeforeRestartNow, 0);
        EXPECT_EQ(appliedAtReset, (std::vector<long>{1, 1, 1})) << "Display, Info and Rotate each apply once";
        EXPECT_EQ(Board().MachineResets(), 1u);
        const auto writes = Board().Ports().WritesTo(0xCF9);
        EXPECT_TRUE(!writes.empty() && (writes.back().value & 0x6) == 0x6);
        EXPECT_EQ(Sent(32), (std::vector<std::vector<BYTE>>{Dwords({32, 0, 3})}));
        return HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(first, 0) << "the first boot failed or did not end in a machine reset";

    // The second boot has its own process too: a driver rotating in
    // software keeps drawing into the board's memory until the process ends.
    const int second = RunBootInOwnProcess([&] {
        BootAfterReset({.chipId = c.chip});
        // Both values came through the image alone.
        EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), 3u);
        EXPECT_EQ(Registry(kRotateKeyPath, u"OrientationStatus"), 3u);
        const auto picture = Board().Find<sim::scanout::Scanout>()->Pipe(0);
        EXPECT_EQ(picture.width, 640u);
        EXPECT_EQ(picture.height, 480u);
        EXPECT_EQ(TurnedSceneMismatches(3), 0);
        EXPECT_EQ(StartAgain(), 3);
        EXPECT_TRUE(Boxes().empty());
        return HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(second, 0) << "the boot after the reset did not show the choice (its failures are above)";
}

INSTANTIATE_TEST_SUITE_P(Chips, RestartNow,
                         ::testing::Values(ChipCase{"HardwareRotation", kHardwareRotation},
                                           ChipCase{"SoftwareRotation", kSoftwareRotation}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LaterCase {
    const char* name;
    int answer;           // to the next start's question
    DWORD afterRestart;   // the orientation the board then comes up with
};
void PrintTo(const LaterCase& c, std::ostream* os) { *os << c.name; }

class RestartLater : public RotateRestart, public ::testing::WithParamInterface<LaterCase> {};

// "Restart Later" leaves the choice waiting; the next start asks about it.
// No leaves it waiting for the next reset; Yes gives it up.
TEST_P(RestartLater, TheNextStartAsksAndTheAnswerDecidesTheNextBoot) {
    const LaterCase& c = GetParam();
    const int first = RunBootInOwnProcess([&] {
        Boot();
        EXPECT_TRUE(ApplyAndAnswer(3, kRestartLater));
        EXPECT_TRUE(Boxes().empty());
        wt::AnswerMessageBox(c.answer);
        EXPECT_EQ(StartAgain(), c.answer == IDYES ? 0 : -2);
        EXPECT_TRUE(AskedTheRestartQuestion());
        EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), c.afterRestart);
        EXPECT_TRUE(Restart());
        return HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(first, 0) << "the first boot failed or did not end in a machine reset";

    BootAfterReset();
    EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), c.afterRestart);
    EXPECT_EQ(TurnedSceneMismatches(c.afterRestart), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, RestartLater,
                         ::testing::Values(LaterCase{"NoKeepsItWaiting", IDNO, 3},
                                           LaterCase{"YesGivesItUp", IDYES, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Choosing again the orientation the screen has, while another one waits for
// the restart, tells the driver too: otherwise the restart would turn the
// screen to the choice the user took back.
TEST_F(RotateRestart, TakingBackAWaitingChoiceReachesTheDriverWithoutARestart) {
    const int first = RunBootInOwnProcess([&] {
        Boot();
        bool firstOffered = false, secondOffered = true;
        std::optional<DWORD> waiting;
        RunOnRotatePage(Then(ChooseAndApply(1, kRestartLater, &firstOffered),
                             Then({[&] { waiting = Registry(kDriverKeyPath, u"RotationDegree"); }},
                                  ChooseAndApply(0, kRestartNow, &secondOffered))));
        EXPECT_TRUE(firstOffered);
        EXPECT_EQ(waiting, 1u);
        EXPECT_FALSE(secondOffered) << "a restart was offered";
        EXPECT_EQ(Sent(32), (std::vector<std::vector<BYTE>>{Dwords({32, 0, 1}), Dwords({32, 0, 0})}));
        EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), 0u);
        EXPECT_EQ(Registry(kRotateKeyPath, u"OrientationStatus"), 0u);
        EXPECT_TRUE(Restart());
        return HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(first, 0) << "the first boot failed or did not end in a machine reset";

    BootAfterReset();
    EXPECT_EQ(TurnedSceneMismatches(0), 0);
    EXPECT_EQ(StartAgain(), 0);
    EXPECT_TRUE(Boxes().empty());
}

// The image copy on "\Hard Disk" cannot be written: it keeps what the last
// good flush put there, and the board comes up from that.
TEST_F(RotateRestart, AFailedImageCopyLeavesTheOldImageForTheNextBoot) {
    const int first = RunBootInOwnProcess([&] {
        Boot();
        bool offered = false;
        std::vector<char> before;
        const Step copyFailsFromNowOn = [&] {
            before = HardDiskImage();
            wt::SetRegCopyFileFails(true);
        };
        RunOnRotatePage(Then(ChooseAndApply(1, kRestartLater, &offered),
                             Then({copyFailsFromNowOn}, ChooseAndApply(0, kRestartLater, &offered))));
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(Registry(kRotateKeyPath, u"OrientationStatus"), 0u);
        EXPECT_TRUE(HardDiskImage() == before) << "the copy on \\Hard Disk changed";
        EXPECT_TRUE(Restart());
        return HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(first, 0) << "the first boot failed or did not end in a machine reset";

    BootAfterReset();
    EXPECT_EQ(Registry(kRotateKeyPath, u"OrientationStatus"), 1u);
    EXPECT_EQ(Registry(kDriverKeyPath, u"RotationDegree"), 1u);
    EXPECT_EQ(TurnedSceneMismatches(1), 0);
}

}  // namespace
}  // namespace utility_test
