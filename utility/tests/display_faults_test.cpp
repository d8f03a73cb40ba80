// The Display page when the driver refuses or answers oddly, and the
// pending changes the page keeps: refused switches and settings go back to
// what the driver has, a pending panel expansion survives repaints, a
// TV's twelve standards all show, a missing or unterminated monitor name.
#include <new>
#include <string>

#include "sim/outputs/lcd_panel.h"
#include "utility/display/settings_windows.h"
#include "utility/registry_key.h"
#include "utility/tests/display_fixture.h"

namespace utility_test {
namespace {

constexpr int kExpandCheckbox = 293, kStandardList = 310, kConnectorList = 311;
// What the real driver is asked for at DetectSupportedDevices on this board,
// answered by the tap so that the driver writes no monitor name again.
constexpr DWORD kUsable = kCrt | kLcd | kTv | kDvi | kHdmi | kDvi2;

class DisplayFaults : public DisplayBoard {
protected:
    void SetUp() override {
        DisplayBoard::SetUp();
        Boot(AllSinks(kCrt | kLcd));
    }
    static bool Shows(const std::u16string& text) { return wt::FindByText(text) != nullptr; }
    std::optional<sim::outputs::PanelPicture> Panel() { return Board().Find<sim::outputs::LcdPanel>()->Received(); }
};

struct SwitchRefusal {
    const char* name;
    int result;
    std::vector<std::string> boxes;
};
void PrintTo(const SwitchRefusal& c, std::ostream* os) { *os << c.name; }

class RefusedSwitch : public DisplayFaults, public ::testing::WithParamInterface<SwitchRefusal> {};

TEST_P(RefusedSwitch, PutsTheCheckboxesBackAndSaysSo) {
    const SwitchRefusal& c = GetParam();
    RunOnDisplayPage({
        [] { Press(CheckboxOf(TV)); },
        [&] {
            EXPECT_FALSE(Checked(CheckboxOf(LCD)));
            Answer(14, c.result);
            for (size_t i = 0; i < c.boxes.size(); ++i) wt::AnswerMessageBox(IDOK);
            Press(Apply());
        },
        [] {
            EXPECT_TRUE(Checked(CheckboxOf(CRT)));
            EXPECT_TRUE(Checked(CheckboxOf(LCD)));
            EXPECT_FALSE(Checked(CheckboxOf(TV)));
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Apply()));
            // The next click starts from the active set again.
            Press(CheckboxOf(DVI));
            EXPECT_TRUE(Checked(CheckboxOf(CRT)));
            EXPECT_TRUE(Checked(CheckboxOf(DVI)));
            EXPECT_FALSE(Checked(CheckboxOf(LCD)));
        },
    });
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(platform::GetRegistryDword(kDisplayDriverKeyPath, u"DisplayDevice"), kCrt | kLcd);
    EXPECT_TRUE(Board().Find<sim::outputs::LcdPanel>()->Lit());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedSwitch,
    ::testing::Values(SwitchRefusal{"MinusOne", -1, {"Failed / Illegal Devices Setting."}},
                      SwitchRefusal{"Zero", 0, {"msg / Fail to call ExtEscape", "Failed / Illegal Devices Setting."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayFaults, ARefusedExpansionPutsTheCheckboxBack) {
    RunOnDisplayPage({
        [] { Press(PictureOf(LCD)); },
        [] {
            Press(SettingsControl(kExpandCheckbox));
            Answer(102, -1);
            wt::AnswerMessageBox(IDOK);
            Press(Apply());
        },
        [] {
            EXPECT_FALSE(Checked(SettingsControl(kExpandCheckbox)));
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Apply()));
        },
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Failed / Set LCD Expension Failed"}));
    ASSERT_TRUE(Panel());
    EXPECT_GT(Panel()->firstColumn, 0u) << "still centred";
}

TEST_F(DisplayFaults, ARefusedConnectorAndStandardShowWhatTheDriverHas) {
    RunOnDisplayPage({
        [] { Press(PictureOf(TV)); },
        [] {
            ASSERT_TRUE(wt::SelectCombo(SettingsControl(kStandardList), 1));
            ASSERT_TRUE(wt::SelectCombo(SettingsControl(kConnectorList), 1));
            Answer(85, -1);
            Answer(82, -1);
            wt::AnswerMessageBox(IDOK);
            wt::AnswerMessageBox(IDOK);
            Press(Apply());
        },
        [] {
            EXPECT_EQ(wt::ComboSelection(SettingsControl(kStandardList)), 0) << "NTSC, as the driver has it";
            EXPECT_EQ(wt::ComboSelection(SettingsControl(kConnectorList)), 0) << "Composite";
        },
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Failed / Set TV PORT Failed", "Failed / Set TV TYPE Failed"}));
    EXPECT_EQ(platform::GetRegistryDword(kDisplayDriverKeyPath, u"TVStandard"), 1u);
}

// A repaint of the list (a checkbox's change, a message box closing over the
// page) keeps the expansion the user chose; the driver's state is read again
// only when the panel's window comes back into view.
TEST_F(DisplayFaults, APendingExpansionOutlivesRepaintsAndIsReadAgainWhenShownAgain) {
    size_t mark = 0;
    RunOnDisplayPage({
        [] { Press(PictureOf(LCD)); },
        [] {
            Press(SettingsControl(kExpandCheckbox));
            // Another device pending and back: every picture is drawn again.
            Press(CheckboxOf(TV));
            Press(CheckboxOf(LCD));
            wt::AnswerMessageBox(IDOK);
            MessageBoxW(Page(), u"over the page", u"Note", MB_OK);
        },
        [&] {
            EXPECT_TRUE(Checked(SettingsControl(kExpandCheckbox)));
            EXPECT_TRUE(Checked(CheckboxOf(CRT)));
            EXPECT_TRUE(Checked(CheckboxOf(LCD)));
            mark = LogSize();
            Press(Apply());
        },
        [&] {
            EXPECT_EQ(Sets(mark), (std::vector<std::vector<DWORD>>{{102, kLcd, 2}}));
            ASSERT_TRUE(Panel());
            EXPECT_EQ(Panel()->firstColumn, 0u);
            // Unchecked again, then hidden and shown: the driver's expansion comes back.
            Press(SettingsControl(kExpandCheckbox));
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Apply()));
            Press(PictureOf(TV));
        },
        [] { Press(PictureOf(LCD)); },
        [] {
            EXPECT_TRUE(Checked(SettingsControl(kExpandCheckbox)));
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Apply()));
        },
    });
}

TEST_F(DisplayFaults, ATvReportingTwelveStandardsListsThemAllAndSelectsTheOneItRuns) {
    RunOnDisplayPage(
        {
            [] { Press(PictureOf(TV)); },
            [] {
                EXPECT_EQ(wt::ComboItems(SettingsControl(kStandardList)),
                          (std::vector<std::u16string>{u"NTSC", u"PAL", u"NTSC_JPN", u"PAL_M", u"PAL_D", u"PAL_I",
                                                       u"PAL_NC", u"480P", u"576P", u"720P", u"1080I", u"1080P"}));
                EXPECT_EQ(wt::ComboSelection(SettingsControl(kStandardList)), 10);
                ASSERT_TRUE(wt::SelectCombo(SettingsControl(kStandardList), 11));
                EXPECT_TRUE(wt::IsEffectivelyEnabled(Apply()));
                ASSERT_TRUE(wt::SelectCombo(SettingsControl(kStandardList), 10));
                EXPECT_FALSE(wt::IsEffectivelyEnabled(Apply()));
            },
        },
        [] {
            Answer(80, 1, {0x1F07F});
            Answer(81, 1, {0x8000});  // 1080I
        });
}

TEST_F(DisplayFaults, ADisplayPortWindowHasNothingToApply) {
    size_t mark = 0;
    RunOnDisplayPage(
        {
            [] { Press(PictureOf(DP)); },
            [&] {
                HWND dp = ShownSettings();
                ASSERT_NE(dp, nullptr);
                EXPECT_EQ(wt::ClassOf(dp), u"DVIWnd");
                EXPECT_EQ(wt::FindChild(dp, 321), nullptr) << "no picture";
                EXPECT_EQ(wt::FindChild(dp, 323), nullptr) << "no panel rows";
                Press(PictureOf(LCD));
            },
            [&] {
                Press(SettingsControl(kExpandCheckbox));
                mark = LogSize();
                Press(Apply());
            },
            [&] { EXPECT_EQ(Sets(mark), (std::vector<std::vector<DWORD>>{{102, kLcd, 2}})); },
        },
        // The DisplayPort output reported connected, usable and present.
        [] {
            Answer(11, 1, {kCrt | kLcd | kTv | kDvi | kHdmi | kDp | kDvi2});
            Answer(12, 1, {kUsable | kDp});
        });
}

// The run above cannot tell a window that starts with both expansions at
// centre from one that leaves them unset, since the allocator fills new
// memory with one byte. Built over memory whose words all differ, a
// DisplayPort window still has nothing to apply.
TEST(DisplayPortWindow, StartsWithNothingPendingWhateverItsMemoryHeld) {
    alignas(DVIWnd) unsigned char storage[sizeof(DVIWnd)];
    for (size_t i = 0; i < sizeof storage; ++i) storage[i] = static_cast<unsigned char>(i * 37 + 11);
    DVIWnd* window = new (storage) DVIWnd(kDp);
    EXPECT_FALSE(window->HasPendingChange());
    window->~DVIWnd();
}

TEST_F(DisplayFaults, NoPresentDeviceSaysSoTwiceAndOffersNoSettings) {
    RunOnDisplayPage(
        {
            [] {
                EXPECT_FALSE(wt::IsEffectivelyEnabled(List()));
                for (int id = 33; id <= 37; ++id) EXPECT_EQ(wt::FindChild(Page(), id), nullptr);
                EXPECT_EQ(wt::FindChild(List(), Picture(CRT)), nullptr);
                const auto log = wt::MessageBoxLog();
                ASSERT_EQ(log.size(), 2u);
                EXPECT_EQ(log[0].owner, List());
                EXPECT_EQ(log[1].owner, List());
            },
        },
        [] {
            Answer(10, 1, {0});
            Answer(10, 1, {0});
            wt::AnswerMessageBox(IDOK);
            wt::AnswerMessageBox(IDOK);
        });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Failed / No Device", "Failed / No Device"}));
}

// Some device this mode cannot drive: the note comes once, when the user
// first sees the page, with the list as its owner.
TEST_F(DisplayFaults, A640By480PanelOnlyCentresAndNeverAsksForExpansion) {
    size_t mark = 0;
    RunOnDisplayPage(
        {
            [] { Press(PictureOf(LCD)); },
            [&] {
                HWND lcd = ShownSettings();
                EXPECT_EQ(wt::GetText(wt::FindChild(lcd, 290)), u"Only Support Center");
                // The second note shares its id with "Advanced...", which this panel does not offer.
                EXPECT_EQ(wt::GetText(wt::FindChild(lcd, 294)), u"in 640x480 Panel Size");
                EXPECT_EQ(wt::FindChild(lcd, kExpandCheckbox), nullptr);
                EXPECT_EQ(wt::GetText(wt::FindChild(lcd, 292)), u"640 x 480 TFT");
                mark = LogSize();
                ASSERT_TRUE(wt::PressApply(Sheet()));
                EXPECT_TRUE(Sets(mark).empty());
            },
        },
        [] {
            const BYTE panel[6] = {0x80, 0x02, 0xE0, 0x01, 0x01, 0x00};  // 640, 480, TFT
            gdi::ArmEscapeAnswer(UtilityEscape, 100, 1, std::vector<BYTE>(panel, panel + 6));
        });
}

class DisplayNote : public DisplayBoard {};

TEST_F(DisplayNote, ComesOnceWhenThePageIsFirstShown) {
    BoardSetup setup = AllSinks(kCrt | kLcd);
    // The HDMI monitor's first format, 640 x 480, cannot carry 1024 x 768.
    setup.width = 1024, setup.height = 768;
    Boot(setup);
    wt::AnswerMessageBox(IDOK);
    HWND list = nullptr;
    RunOnDisplayPage({
        [&] { list = List(); },
        [] { ShowTab(u"Info"); },
        [] { ShowTab(u"Display"); },
        [] { EXPECT_FALSE(wt::IsEffectivelyEnabled(CheckboxOf(HDMI))) << "not usable at 1024 x 768"; },
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Note / Some device(s) can not be used in the current display mode"}));
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].owner, list);
}

struct NameCase {
    const char* name;
    std::optional<std::vector<BYTE>> value;  // none: the value is missing
    std::u16string shown;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

std::vector<BYTE> Unterminated() {
    std::vector<BYTE> bytes;
    for (int i = 0; i < 260; ++i) bytes.insert(bytes.end(), {'A', 0});
    return bytes;
}

class MonitorName : public DisplayFaults, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MonitorName, ShowsWhatTheDriverStoredWithinItsBuffer) {
    const NameCase& c = GetParam();
    RunOnDisplayPage({[&] { EXPECT_TRUE(Shows(c.shown)) << wt::DumpTree(); }},
                     [&] {
                         RegistryKey key;
                         key.SetKeyPath(kDisplayDriverKey);
                         key.DeleteValue(u"MonitorNameCrt");
                         if (c.value) platform::SetRegistryValue(kDisplayDriverKeyPath, u"MonitorNameCrt", REG_SZ, *c.value);
                         Answer(12, 1, {kUsable});
                     });
}

INSTANTIATE_TEST_SUITE_P(
    Values, MonitorName,
    ::testing::Values(NameCase{"Missing", std::nullopt, u"No settings for this device."},
                      NameCase{"CutAtItsBuffer", Unterminated(), u"Monitor Name:  " + std::u16string(259, u'A')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
