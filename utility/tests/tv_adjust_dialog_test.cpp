// The adjustments dialog working on the simulated board through the real
// driver: each press and each released trackbar sends one request (the
// tap's log) and the encoder's registers change at once, the TV's picture
// taller after a size step; the colour trackbar at half scale; a size range
// of five steps; Cancel and OK against the saved values; "Default"; the
// panel's scaler behind an LCD's arrows.
#include <algorithm>

#include "platform/testing/eventually.h"
#include "platform/threads.h"
#include "utility/tests/tv_adjust_fixture.h"

namespace utility_test {
namespace {

using Words = std::vector<DWORD>;

// Where each encoder kind keeps what the dialog changes.
struct EffectRow {
    TvRow tv;
    DWORD brightness;       // register or field holding the brightness
    DWORD positionV;        // register or field of the vertical position
    int positionUpStep;     // its change when the picture goes up one step
    DWORD flicker;          // register holding the filter level (bits 0-1), or the field; 0: no filter
    DWORD colourHigh;       // colour register (high byte), or the field
    DWORD colourLow;        // low byte; 0: one field holds it
    DWORD sizeH;            // field of the embedded encoder's horizontal total; 0: an external encoder
    int sizeRightStep;      // its change for one size step (the vertical total's too)
};
void PrintTo(const EffectRow& row, std::ostream* os) { *os << row.tv.name; }

const EffectRow kEffectRows[] = {
    {kKind2, 0x0B, 0x09, 1, 0x03, 0x0D, 0x0A, 0, 0},
    {kKind3, 0x0B, 0x09, 1, 0x03, 0x0D, 0x0A, 0, 0},
    {kKind4, 0x0B, 0x09, 1, 0x03, 0x0D, 0x0A, 0, 0},
    {kTe10, 0x0B, 0x09, 1, 0x03, 0x0D, 0x0A, 0, 0},
    {kEmbeddedSd, 64, 54, -1, 23, 57, 0, 29, static_cast<int>(kSdInterval)},
    {kEmbeddedHd, 64, 54, -1, 0, 57, 0, 29, static_cast<int>(kHdInterval)},
};

// The embedded encoder's vertical total; the horizontal one is sizeH.
constexpr DWORD kEmbeddedVerticalTotal = 28;

class TvAdjustEffects : public TvAdjustBoard, public ::testing::WithParamInterface<EffectRow> {};

TEST_P(TvAdjustEffects, EachPressAndReleaseSendsOneRequestAndTheEncoderFollows) {
    const EffectRow& row = GetParam();
    const DWORD dev = row.tv.dev;
    BootTv(row.tv);
    RunDialog({
        [&] {
            TakeRequests();
            // Position up: one request, the picture one step up.
            const TvAdjustState::Arrows p = Dialog().current.position;
            const DWORD before = Held(row.positionV);
            Press(IDC_POSITION_UP);
            EXPECT_EQ(TakeRequests().size(), 1u);
            EXPECT_EQ(Held(row.positionV) & 0xFF, (before + row.positionUpStep) & 0xFF);
            EXPECT_EQ(Dialog().current.position.verticalValue, p.verticalValue - 1);
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(IDC_TV_APPLY)));
        },
        [&] {
            // Size up: the set, then the size read back.
            const TvAdjustState::Arrows s = Dialog().current.size;
            if (!wt::IsEffectivelyEnabled(Control(IDC_SIZE_UP))) return;
            const auto before = tv_->Received();
            ASSERT_TRUE(before.has_value()) << "the TV shows nothing";
            const DWORD totalBefore = row.sizeH ? Held(kEmbeddedVerticalTotal) : 0;
            Press(IDC_SIZE_UP);
            const auto after = tv_->Received();
            ASSERT_TRUE(after.has_value());
            if (row.sizeH) {
                // The embedded encoder's own vertical total grows by one interval.
                EXPECT_EQ(Held(kEmbeddedVerticalTotal), totalBefore + row.sizeRightStep);
            } else {
                // An external encoder's picture: the lines the pipe sends it change.
                EXPECT_NE(after->timing.vTotal, before->timing.vTotal);
            }
            const auto sent = TakeRequests();
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[0].words, (Words{38, dev, s.horizontalValue, s.verticalValue + 1}));
            EXPECT_EQ(sent[1].words[0], 37u);
            EXPECT_EQ(Dialog().current.size.verticalValue, s.verticalValue + 1);
        },
        [&] {
            if (!row.sizeH) return;
            const TvAdjustState::Arrows s = Dialog().current.size;
            const DWORD before = Held(row.sizeH);
            Press(IDC_SIZE_RIGHT);
            const auto sent = TakeRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].words, (Words{38, dev, s.horizontalValue + 1, s.verticalValue}));
            EXPECT_EQ(Held(row.sizeH), before + row.sizeRightStep);
        },
        [&] {
            if (!row.flicker) return;
            Press(IDC_FLICKER_FILTER);
            const auto on = TakeRequests();
            ASSERT_FALSE(on.empty());
            EXPECT_EQ(on[0].words, (Words{53, dev, 1, Dialog().current.filters.flickerValue}));
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(IDC_FILTER_TRACKBAR)));
            // A drag that ends at a new level: one request, at the release.
            const int level = Dialog().current.filters.flickerValue == 1 ? 0 : 1;
            Drag(IDC_FILTER_TRACKBAR, level);
            const auto sent = TakeRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].words, (Words{53, dev, 1, static_cast<DWORD>(level)}));
            EXPECT_EQ(Held(row.flicker) & 0x3, static_cast<DWORD>(level));
        },
        [&] {
            Drag(IDC_BRIGHTNESS_TRACKBAR, 100);
            auto sent = TakeRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].words, (Words{41, dev, 100}));
            EXPECT_EQ(Held(row.brightness), 100u);
            // The colour trackbar shows half the driver's value and sends twice its own.
            Drag(IDC_BRIGHTNESS_TRACKBAR + 2, 60);
            sent = TakeRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].words, (Words{47, dev, 120}));
            if (row.colourLow) {
                EXPECT_EQ(Held(row.colourHigh), 0u);
                EXPECT_EQ(Held(row.colourLow), 120u);
            } else {
                EXPECT_EQ(Held(row.colourHigh), 120u);
            }
        },
        [&] {
            if (!Control(IDC_DOT_CRAWL)) return;
            const DWORD was = Dialog().current.dotCrawl.value;
            Press(IDC_DOT_CRAWL);
            const auto sent = TakeRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].words, (Words{58, dev, was == 1 ? 0u : 1u}));
            EXPECT_EQ(wt::CheckState(Control(IDC_DOT_CRAWL)), was == 1 ? 0 : 1);
        },
        [&] {
            Press(IDC_TV_APPLY);
            EXPECT_TRUE(TakeRequests().empty());
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(IDC_TV_APPLY)));
            EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
        },
    });
    EXPECT_TRUE(TakeRequests().empty()) << "OK after APPLY sends nothing";
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Encoders, TvAdjustEffects, ::testing::ValuesIn(kEffectRows),
                         [](const auto& info) { return std::string(info.param.tv.name); });

// ---- Half-scale colour, a range of five steps ----

using TvAdjustKind3 = TvAdjustBoard;

TEST_F(TvAdjustKind3, ColourShowsHalfTheDriversValueAndSendsTwiceItsOwn) {
    BootTv(kKind3);
    Answer(46, 1, {101});
    RunDialog({[&] {
        EXPECT_EQ(wt::Trackbar(Control(IDC_BRIGHTNESS_TRACKBAR + 2)).position, 50);
        TakeRequests();
        Drag(IDC_BRIGHTNESS_TRACKBAR + 2, 49);
        Drag(IDC_BRIGHTNESS_TRACKBAR + 2, 50);
        const auto sent = TakeRequests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].words, (Words{47, kTv1, 100}));
        EXPECT_EQ(Held(0x0A), 100u);
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

TEST_F(TvAdjustKind3, AHorizontalSizeRangeOfFiveStepsEndsAtFour) {
    BootTv(kKind3);
    Answer(36, 1, {5, 3});
    Answer(37, 1, {3, 1});
    RunDialog({[&] {
        HWND right = Control(u"TV_Size_Right");
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(Dialog().current.size.horizontalMax, 4u);
        EXPECT_TRUE(wt::IsEffectivelyEnabled(right));
        TakeRequests();
        EXPECT_TRUE(wt::Click(right));
        EXPECT_EQ(TakeRequests().at(0).words, (Words{38, kTv1, 4, 1}));
        EXPECT_FALSE(wt::IsEffectivelyEnabled(right));
        EXPECT_FALSE(wt::Click(right));
        EXPECT_TRUE(TakeRequests().empty());
        EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(u"TV_Size_Left")));
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

// ---- Cancel and OK against the saved values ----

struct CloseCase {
    const char* name;
    bool cancel;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
class TvAdjustClose : public TvAdjustBoard, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TvAdjustClose, CancelSendsTheSavedBrightnessBackAndOkSendsNothing) {
    const bool cancel = GetParam().cancel;
    BootTv(kKind2);
    DWORD before = 0, saved = 0;
    RunDialog({[&] {
        before = Held(0x0B);
        saved = Dialog().saved.levels.level[0].value;
        const DWORD moved = saved == 150 ? 160 : 150;
        Drag(IDC_BRIGHTNESS_TRACKBAR, static_cast<int>(moved));
        EXPECT_EQ(Held(0x0B), moved);
        TakeRequests();
        EXPECT_TRUE(cancel ? wt::CaptionClose(DialogWindow()) : wt::CaptionOK(DialogWindow()));
    }});
    const auto sent = TakeRequests();
    if (cancel) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].words, (Words{41, kTv1, saved}));
        EXPECT_EQ(Held(0x0B), before);
    } else {
        EXPECT_TRUE(sent.empty());
        EXPECT_NE(Held(0x0B), before);
    }
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Closes, TvAdjustClose,
                         ::testing::Values(CloseCase{"Cancel", true}, CloseCase{"Ok", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Default ----

TEST_F(TvAdjustKind3, DefaultResetsEachGroupAndShowsWhatTheDriverReadsBack) {
    BootTv(kKind3);
    Words defaults;
    RunDialog({[&] {
        // Everything away from where it started, then back to the defaults.
        Press(IDC_POSITION_RIGHT);
        Press(IDC_SIZE_LEFT);
        Press(IDC_FLICKER_FILTER);
        Drag(IDC_BRIGHTNESS_TRACKBAR, 200);
        Drag(IDC_BRIGHTNESS_TRACKBAR + 3, 100);
        TakeRequests();
        Press(IDC_TV_DEFAULT);
        std::vector<DWORD> numbers;
        std::vector<Words> words;
        for (const SentRequest& r : TakeRequests()) numbers.push_back(r.words[0]), words.push_back(r.words);
        EXPECT_EQ(numbers, (Words{38, 37, 35, 58, 57, 53, 52, 56, 55, 41, 40, 44, 43, 47, 46, 50, 49}));
        const TvAdjustState& s = Dialog().current;
        EXPECT_EQ(words[0], (Words{38, kTv1, 0xFFFFFFFF, 0xFFFFFFFF}));
        EXPECT_EQ(words[2], (Words{35, kTv1, s.position.horizontalMax >> 1, s.position.verticalMax >> 1}));
        EXPECT_EQ(words[3], (Words{58, kTv1, 0xFFFFFFFF}));
        EXPECT_EQ(words[5], (Words{53, kTv1, 0xFFFFFFFF, 0xFFFFFFFF}));
        EXPECT_EQ(words[7], (Words{56, kTv1, s.filters.adaptiveOn, 0xFFFFFFFF}));
        EXPECT_EQ(words[9], (Words{41, kTv1, 0xFFFFFFFF}));
        // The controls show what the driver answered after its reset.
        DWORD on = 9, value = 9, h = 9, v = 9, level = 9;
        ASSERT_TRUE(TvAdjustClient.GetFlickerFilter(kTv1, &on, &value));
        EXPECT_EQ(wt::CheckState(Control(IDC_FLICKER_FILTER)), on == 1 ? 1 : 0);
        EXPECT_EQ(wt::CheckState(Control(IDC_FILTER_OFF)), on == 1 ? 0 : 1);
        ASSERT_TRUE(TvAdjustClient.GetTvSize(kTv1, &h, &v));
        EXPECT_EQ(s.size.horizontalValue, h);
        EXPECT_EQ(s.size.verticalValue, v);
        for (unsigned i = 0; i < 4; ++i) {
            ASSERT_TRUE(TvAdjustClient.GetTvLevel(static_cast<TvLevel>(i), kTv1, &level));
            EXPECT_EQ(wt::Trackbar(Control(IDC_BRIGHTNESS_TRACKBAR + static_cast<int>(i))).position,
                      static_cast<int>(i == 2 ? level / 2 : level))
                << "level " << i;
        }
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

// A TV with the plain flicker filter only: a reset that leaves it off shows
// "Off" and puts the filter's trackbar out of use, as with both filters.
using TvAdjustFlickerOnly = TvAdjustBoard;

TEST_F(TvAdjustFlickerOnly, DefaultThatTurnsTheFilterOffChecksOff) {
    BootTv(kKind2);
    Answer(30, 1, {TV_CAP_FLICKER_FILTER | TV_CAP_SIZE | TV_CAP_POSITION});
    RunDialog({[&] {
        ASSERT_EQ(Control(IDC_ADAPTIVE_FILTER), nullptr);
        Press(IDC_FLICKER_FILTER);
        EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(IDC_FILTER_TRACKBAR)));
        // The filter's default, as this driver would answer it: off.
        Answer(52, 1, {0, 1});
        Press(IDC_TV_DEFAULT);
        EXPECT_EQ(wt::CheckState(Control(IDC_FILTER_OFF)), 1);
        EXPECT_EQ(wt::CheckState(Control(IDC_FLICKER_FILTER)), 0);
        EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(IDC_FILTER_TRACKBAR)));
        EXPECT_EQ(Dialog().current.filters.flickerOn, 0u);
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

// ---- A panel ----

using TvAdjustLcd = TvAdjustBoard;

TEST_F(TvAdjustLcd, OffersSizeAndPositionWithoutAskingAndEachPressReachesTheScaler) {
    BootLcd();
    const auto picture = [&] {
        const auto received = panel_->Received();
        return received ? received->picture : sim::scanout::PipePicture{};
    };
    // The panel's picture once it differs from `was` (the scaler is set by the output thread).
    const auto changedFrom = [&](const sim::scanout::PipePicture& was) {
        return platform::testing::Eventually([&] { return picture().pixels != was.pixels; });
    };
    RunDialog({[&] {
        std::vector<DWORD> numbers = TakeNumbers();
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 30u), 0);
        EXPECT_EQ(Control(IDC_FILTER_OFF), nullptr);
        EXPECT_EQ(Control(IDC_BRIGHTNESS_TRACKBAR), nullptr);
        EXPECT_EQ(Control(IDC_TEST_PATTERN), nullptr);
        for (int id : {IDC_POSITION_RIGHT, IDC_POSITION_DOWN, IDC_SIZE_DOWN, IDC_SIZE_LEFT}) {
            const auto was = picture();
            if (!wt::IsEffectivelyEnabled(Control(id))) continue;
            Press(id);
            EXPECT_EQ(TakeRequests().at(0).result, 1) << id;
            EXPECT_TRUE(changedFrom(was)) << "the panel's picture stays as it was after " << id;
        }
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace utility_test
