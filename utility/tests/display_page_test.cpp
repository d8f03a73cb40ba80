// The Display page through the real driver on a board with every kind of
// sink: the outputs each apply lights, the requests it sends and nothing
// more, what the registry keeps, and the same outputs and settings after
// the board boots again from the saved image.
#include <optional>

#include "sim/outputs/crt_monitor.h"
#include "sim/outputs/hdmi_monitor.h"
#include "sim/outputs/lcd_panel.h"
#include "sim/outputs/tv_set.h"
#include "tools/board/machine_reset.h"
#include "utility/tests/display_fixture.h"

namespace utility_test {
namespace {

// Applies one change after another on the Display page and checks each from three sides: the set
// requests in the escape log, the picture the simulated outputs receive, and the values in the
// driver's registry key. The page is driven in one boot; a second boot, in a process of its own,
// starts from the image the first one saved and must come back with the same outputs and settings.
// The second therefore means something only when the first succeeded. Within a boot every step
// builds on the state the one before it left.
constexpr int kExpandCheckbox = 293, kStandardList = 310, kConnectorList = 311, kAdvanced = 307;
// These are values sent to the driver, not list positions: item 1 of the TV type list sends 0x2,
// item 1 of the HDMI mode list 0x1000. kPal and kSVideo are equal, and the request number, 82 or
// 85, tells them apart.
constexpr DWORD kPal = 0x2, kSVideo = 0x2, k480P = 0x1000;

// Which outputs show a picture.
struct Lit {
    bool crt, lcd, tv, hdmi;
    bool operator==(const Lit&) const = default;
};
// GoogleTest finds this by the argument's namespace, so it must stay beside Lit; without it a
// failed comparison would print raw bytes.
void PrintTo(const Lit& l, std::ostream* os) {
    *os << "{crt " << l.crt << ", lcd " << l.lcd << ", tv " << l.tv << ", hdmi " << l.hdmi << "}";
}

class DisplayApply : public DisplayBoard {
protected:
    // A panel, TV or HDMI monitor that is not on the board counts as dark. The CRT is read without
    // that test, so the board must have one.
    Lit Outputs() {
        auto* lcd = Board().Find<sim::outputs::LcdPanel>();
        auto* tv = Board().Find<sim::outputs::TvSet>();
        auto* hdmi = Board().Find<sim::outputs::HdmiMonitor>();
        return {Board().Find<sim::outputs::CrtMonitor>()->Received().has_value(), lcd && lcd->Lit(),
                tv && tv->Received().has_value(), hdmi && hdmi->Received().has_value()};
    }
    std::optional<sim::outputs::PanelPicture> Panel() { return Board().Find<sim::outputs::LcdPanel>()->Received(); }
    static std::optional<DWORD> Saved(const char16_t* name) {
        return platform::GetRegistryDword(kDisplayDriverKeyPath, name);
    }
    // Looks in the settings window that is shown, so the device's picture must have been pressed
    // first: the TV and HDMI windows both have a list 310.
    static void Choose(int list, int index) { ASSERT_TRUE(wt::SelectCombo(SettingsControl(list), index)); }
};

TEST_F(DisplayApply, EachApplySendsWhatChangedAndTheBoardShowsIt) {
    const int first = RunBootInOwnProcess([&] {
        Boot(AllSinks(kCrt | kLcd));
        // The log position just before an apply. It lives outside the steps because the press
        // happens in one step and the check in the next.
        size_t mark = 0;
        RunOnDisplayPage({
            [&] {
                EXPECT_EQ(Outputs(), (Lit{true, true, false, false}));
                ASSERT_TRUE(Panel());
                // Centred, 640 columns on a 1024 panel would leave (1024 - 640) / 2 = 192 on each
                // side; the check asks only for more than 0.
                EXPECT_GT(Panel()->firstColumn, 0u) << "the 640 x 480 desktop starts centred on the panel";
                Press(PictureOf(LCD));
            },
            [&] {
                EXPECT_FALSE(Checked(SettingsControl(kExpandCheckbox)));
                Press(SettingsControl(kExpandCheckbox));
                EXPECT_TRUE(wt::IsEffectivelyEnabled(Apply()));
                mark = LogSize();
                Press(Apply());
            },
            [&] {
                EXPECT_EQ(Sets(mark), (std::vector<std::vector<DWORD>>{{102, kLcd, 2}}));
                ASSERT_TRUE(Panel());
                EXPECT_EQ(Panel()->firstColumn, 0u) << "expanded, the picture fills the panel";
                EXPECT_FALSE(wt::IsEffectivelyEnabled(Apply()));
                // TV joins the CRT; the panel drops out.
                Press(CheckboxOf(TV));
                EXPECT_FALSE(Checked(CheckboxOf(LCD)));
                EXPECT_TRUE(Checked(CheckboxOf(TV)));
                Press(PictureOf(TV));
            },
            [&] {
                mark = LogSize();
                Press(Apply());
            },
            [&] {
                // Only the device set goes out, 0x1 + 0x4 = 0x5: the TV's standard and connector
                // were not touched, so neither 82 nor 85 is sent.
                EXPECT_EQ(Sets(mark), (std::vector<std::vector<DWORD>>{{14, kCrt | kTv}}));
                EXPECT_TRUE(wt::IsEffectivelyEnabled(wt::FindChild(SettingsOf(TV), kAdvanced))) << "the TV is active";
                EXPECT_EQ(Outputs(), (Lit{true, false, true, false}));
                EXPECT_EQ(Saved(u"DisplayDevice"), kCrt | kTv);
                const auto ntsc = Board().Find<sim::outputs::TvSet>()->Received();
                ASSERT_TRUE(ntsc);
                EXPECT_EQ(ntsc->timing.vActive, 480u) << "NTSC's lines";
                Choose(kStandardList, 1);
                Choose(kConnectorList, 1);
                mark = LogSize();
                Press(Apply());
            },
            [&] {
                // The order counts in this comparison: the connector goes before the standard. The
                // active devices are unchanged, so there is no request 14.
                EXPECT_EQ(Sets(mark), (std::vector<std::vector<DWORD>>{{85, kTv, kSVideo}, {82, kTv, kPal}}));
                // The new standard flashes the wait cursor.
                const std::vector<WORD> cursors = windowing::CursorLog();
                // Guards the end() - 2 below, which needs at least two entries.
                ASSERT_GE(cursors.size(), 2u);
                EXPECT_EQ(std::vector<WORD>(cursors.end() - 2, cursors.end()), (std::vector<WORD>{32514, 32512}));
                const auto pal = Board().Find<sim::outputs::TvSet>()->Received();
                ASSERT_TRUE(pal);
                EXPECT_EQ(pal->timing.vActive, 576u) << "PAL's lines";
                EXPECT_EQ(pal->pixelClockHz, 0.0) << "the encoder clocks the pipe, not the PLL the panel left";
                EXPECT_EQ(Saved(u"TVStandard"), kPal);
                EXPECT_EQ(Saved(u"TVSignalType"), kSVideo);
                Press(CheckboxOf(HDMI));
                Press(PictureOf(HDMI));
            },
            [&] {
                EXPECT_EQ(wt::ComboItems(SettingsControl(kStandardList))[1], u"480P");
                Choose(kStandardList, 1);
                mark = LogSize();
                Press(Apply());
            },
            [&] {
                // The outputs are switched before the mode is set on the new one. CRT and HDMI
                // make 0x1 + 0x10 = 0x11, so the TV has dropped out.
                EXPECT_EQ(Sets(mark), (std::vector<std::vector<DWORD>>{{14, kCrt | kHdmi}, {82, kHdmi, k480P}}));
                EXPECT_EQ(Outputs(), (Lit{true, false, false, true}));
                EXPECT_EQ(Saved(u"DisplayDevice"), kCrt | kHdmi);
                EXPECT_TRUE(wt::IsEffectivelyEnabled(wt::FindChild(SettingsOf(HDMI), kAdvanced)));
                EXPECT_FALSE(wt::IsEffectivelyEnabled(wt::FindChild(SettingsOf(TV), kAdvanced)));
                const auto hdmi = Board().Find<sim::outputs::HdmiMonitor>()->Received();
                ASSERT_TRUE(hdmi);
                EXPECT_EQ(hdmi->picture.timing.hActive, 720u);
                EXPECT_EQ(hdmi->picture.timing.vActive, 480u);
                // Another mode, then the applied one again: nothing to apply.
                Choose(kStandardList, 2);
                EXPECT_TRUE(wt::IsEffectivelyEnabled(Apply()));
                Choose(kStandardList, 1);
                EXPECT_FALSE(wt::IsEffectivelyEnabled(Apply()));
                mark = LogSize();
                // This is the sheet's own Apply, not the page's APPLY button, which is disabled by
                // now; it must not send a set request either.
                ASSERT_TRUE(wt::PressApply(Sheet()));
                EXPECT_TRUE(Sets(mark).empty());
            },
        });
        EXPECT_TRUE(Boxes().empty());
        // Failures recorded in another process are unknown to this one, so the result is handed
        // over as the exit code.
        return HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(first, 0) << "the first boot failed (its failures are above)";

    const int second = RunBootInOwnProcess([&] {
        // The setup passes 0 for DisplayDevice and 1 for the TV's standard and connector, so the
        // CRT with HDMI, PAL and S-Video expected below are what the first boot left.
        BootAfterReset(AllSinks(0));
        EXPECT_EQ(Saved(u"DisplayDevice"), kCrt | kHdmi);
        EXPECT_EQ(Outputs(), (Lit{true, false, false, true}));
        const auto hdmi = Board().Find<sim::outputs::HdmiMonitor>()->Received();
        EXPECT_TRUE(hdmi && hdmi->picture.timing.hActive == 720u);
        RunOnDisplayPage({
            [] {
                EXPECT_TRUE(Checked(CheckboxOf(CRT)));
                EXPECT_TRUE(Checked(CheckboxOf(HDMI)));
                EXPECT_FALSE(Checked(CheckboxOf(TV)));
                Press(PictureOf(HDMI));
            },
            [] {
                EXPECT_EQ(wt::ComboSelection(SettingsControl(kStandardList)), 1);
                Press(PictureOf(TV));
            },
            [] {
                // The TV was off at the end of the first boot, yet its settings must survive, and
                // so must the panel's expansion checked last.
                EXPECT_EQ(wt::ComboSelection(SettingsControl(kStandardList)), 1) << "PAL";
                EXPECT_EQ(wt::ComboSelection(SettingsControl(kConnectorList)), 1) << "S-Video";
                Press(PictureOf(LCD));
            },
            [] { EXPECT_TRUE(Checked(SettingsControl(kExpandCheckbox))); },
        });
        return HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(second, 0) << "the boot from the saved image did not come back as applied (its failures are above)";
}

}  // namespace
}  // namespace utility_test
