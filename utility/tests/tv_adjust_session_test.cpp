// The adjustments dialog as a user reaches it, on each encoder kind with
// adjustments: WinMain, the Display tab, the TV's picture button and its
// settings window's "Advanced..."; the changes the TV offers, the test
// patterns stepped through, APPLY, one more change that Cancel takes back
// (seen again when the dialog opens a second time), then "Default".
#include "utility/display/settings_windows.h"
#include "utility/pages/display_page.h"
#include "utility/tests/tv_adjust_fixture.h"
#include "utility/utility_app.h"

namespace utility_test {
namespace {

using Words = std::vector<DWORD>;

constexpr int kDeviceListId = 2304;
// Picture buttons of the device list: 1 + the record (CRT, LCD, TV, HDTV,
// DVI, HDMI, DP, then the second instances).
constexpr int kTvPicture = 3, kTv2Picture = 10;
// The same records without the 1 added, as the display page's Settings takes them: the TV is
// record 2 here and picture button 3 above.
constexpr int kTvRecord = 2, kTv2Record = 9;

// The helpers look their windows up afresh on every call, because the steps run in separate idle
// turns and the dialog is closed and opened again between them.
class TvAdjustSession : public TvAdjustBoard, public ::testing::WithParamInterface<TvRow> {
protected:
    static HWND DisplayPage() {
        // Tabs and pages are matched by index, so the page of the tab found at i is pages[i].
        const auto tabs = wt::SheetTabs(Sheet());
        const auto pages = wt::SheetPages(Sheet());
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == u"Display") return pages[i];
        return nullptr;
    }
    // Returns void because ASSERT_TRUE and FAIL need it; they leave only this helper, and the step
    // that called it goes on.
    static void ShowDisplayTab() {
        const auto tabs = wt::SheetTabs(Sheet());
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == u"Display") {
                ASSERT_TRUE(wt::ActivateTab(Sheet(), static_cast<int>(i)));
                return;
            }
        FAIL() << "no Display tab";
    }
    HWND AdvancedButton() const {
        // Null as long as the sheet, its display page or the TV's settings window is missing, so a
        // step can assert on the button before clicking it.
        DeviceSettingsWnd* s = SheetApp && SheetApp->displayPage
                                   ? SheetApp->displayPage->Settings(row_.dev == kTv2 ? kTv2Record : kTvRecord)
                                   : nullptr;
        return s ? wt::FindChild(s->Window(), IDC_TV_ADVANCED) : nullptr;
    }
    // Found by caption, so null also serves as the sign that the dialog has closed.
    static HWND Open() { return FindWindowW(nullptr, u"Advanced Adjustments"); }
    static HWND In(int id) { return wt::FindChild(Open(), id); }
    // A row with an encoder id is read at 0x0B, one whose id is zero at 64.
    DWORD BrightnessHeld() const { return Held(row_.encoderId ? 0x0B : 64); }
};

TEST_P(TvAdjustSession, FromTheDisplayTabThroughEveryChangeTheTvOffers) {
    const TvRow& row = GetParam();
    BootTv(row);
    // The steps capture this by reference; it stays valid because RunUtility runs them all before
    // the test body ends.
    const DWORD dev = row.dev;
    std::vector<std::function<void()>> steps = {
        [&] { ShowDisplayTab(); },
        [&] {
            HWND list = wt::FindChild(DisplayPage(), kDeviceListId);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(wt::Click(wt::FindChild(list, dev == kTv2 ? kTv2Picture : kTvPicture)));
        },
        [&] {
            ASSERT_NE(AdvancedButton(), nullptr);
            // Empties the record, so that the first number taken in the next step comes from
            // opening the dialog.
            TakeRequests();
            ASSERT_TRUE(wt::Click(AdvancedButton()));
        },
        [&] {
            ASSERT_NE(Open(), nullptr);
            const auto numbers = TakeNumbers();
            ASSERT_FALSE(numbers.empty());
            EXPECT_EQ(numbers[0], 30u);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(In(IDC_TV_APPLY)));
            // Size: wider where the TV has horizontal sizes, else taller.
            const int size = wt::IsEffectivelyEnabled(In(IDC_SIZE_RIGHT)) ? IDC_SIZE_RIGHT : IDC_SIZE_UP;
            ASSERT_TRUE(wt::Click(In(size)));
            auto sent = TakeRequests();
            // A size change may send several requests and only the first is checked, while the
            // position press below must send exactly one.
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent[0].words[0], 38u);
            EXPECT_EQ(sent[0].result, 1);
            ASSERT_TRUE(wt::Click(In(IDC_POSITION_UP)));
            sent = TakeRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].words[0], 35u);
            EXPECT_EQ(sent[0].result, 1);
        },
        [&] {
            // An encoder whose dialog lacks this control passes the step with nothing checked.
            if (!In(IDC_FLICKER_FILTER)) return;
            ASSERT_TRUE(wt::Click(In(IDC_FLICKER_FILTER)));
            TakeRequests();
            // The target always differs from the present position: from 1 it drags to 0, from
            // anything else to 1, and the last word sent must be that target.
            const int now = wt::Trackbar(In(IDC_FILTER_TRACKBAR)).position;
            ASSERT_TRUE(wt::DragTrackbar(In(IDC_FILTER_TRACKBAR), now == 1 ? 0 : 1));
            EXPECT_EQ(TakeRequests().at(0).words, (Words{53, dev, 1, now == 1 ? 0u : 1u}));
        },
        [&] {
            ASSERT_TRUE(wt::DragTrackbar(In(IDC_BRIGHTNESS_TRACKBAR), 100));
            ASSERT_TRUE(wt::DragTrackbar(In(IDC_BRIGHTNESS_TRACKBAR + 2), 60));
            const auto sent = TakeRequests();
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[0].words, (Words{41, dev, 100}));
            // This trackbar's position is doubled on its way out, 60 becoming 120, whereas
            // brightness is sent as it stands.
            EXPECT_EQ(sent[1].words, (Words{47, dev, 120}));
            EXPECT_EQ(BrightnessHeld(), 100u);
            if (In(IDC_DOT_CRAWL)) {
                ASSERT_TRUE(wt::Click(In(IDC_DOT_CRAWL)));
                EXPECT_EQ(TakeRequests().at(0).words[0], 58u);
            }
            EXPECT_TRUE(wt::IsEffectivelyEnabled(In(IDC_TV_APPLY)));
        },
    };
    // Seven presses: the six patterns in turn, then the window hidden.
    for (int press = 0; press < 7; ++press)
        steps.push_back([&, press] {
            // press is captured by value, since the loop has ended by the time the step runs.
            ASSERT_TRUE(wt::Click(In(IDC_TEST_PATTERN)));
            HWND patterns = FindWindowW(u"TVTestWindow", nullptr);
            // Holds on the seventh press too: the window is hidden then, not destroyed.
            ASSERT_NE(patterns, nullptr);
            EXPECT_EQ(wt::IsEffectivelyVisible(patterns), press < 6) << "press " << press + 1;
        });
    const std::vector<std::function<void()>> closing = {
        [&] {
            ASSERT_TRUE(wt::Click(In(IDC_TV_APPLY)));
            EXPECT_FALSE(wt::IsEffectivelyEnabled(In(IDC_TV_APPLY)));
            ASSERT_TRUE(wt::DragTrackbar(In(IDC_BRIGHTNESS_TRACKBAR), 150));
            EXPECT_EQ(BrightnessHeld(), 150u);
            // Drops the request for 150, so that the first one seen in the next step is what
            // Cancel sends.
            TakeRequests();
            ASSERT_TRUE(wt::CaptionClose(Open()));
        },
        [&] {
            EXPECT_EQ(Open(), nullptr);
            EXPECT_EQ(FindWindowW(u"TVTestWindow", nullptr), nullptr);
            // Cancel goes back to the applied 100, not to the value the dialog first opened with.
            EXPECT_EQ(TakeRequests().at(0).words, (Words{41, dev, 100}));
            EXPECT_EQ(BrightnessHeld(), 100u);
            ASSERT_TRUE(wt::Click(AdvancedButton()));
        },
        [&] {
            // The reopened dialog must start from the applied 100, not the abandoned 150.
            EXPECT_EQ(wt::Trackbar(In(IDC_BRIGHTNESS_TRACKBAR)).position, 100);
            TakeRequests();
            ASSERT_TRUE(wt::Click(In(IDC_TV_DEFAULT)));
            // Taking the requests here also empties the record, so whatever the next step finds
            // would come from OK.
            for (const SentRequest& r : TakeRequests()) EXPECT_EQ(r.result, 1) << "request " << r.words[0];
            ASSERT_TRUE(wt::CaptionOK(Open()));
        },
        [&] {
            EXPECT_EQ(Open(), nullptr);
            EXPECT_TRUE(TakeRequests().empty()) << "OK sends nothing";
            // Ends the sheet, and with it RunUtility.
            ASSERT_TRUE(wt::PressCancel(Sheet()));
        },
    };
    steps.insert(steps.end(), closing.begin(), closing.end());
    // Set before the program starts, because RunUtility returns only once the sheet has closed.
    wt::SetIdleSteps(steps);
    RunUtility();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(failures.empty());
}

// Each row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Encoders, TvAdjustSession,
                         ::testing::Values(kKind2, kKind3, kKind4, kTe10, kEmbeddedSd, kEmbeddedHd),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
