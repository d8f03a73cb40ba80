// The adjustments dialog when the driver says no (the tap answers for it):
// a TV without adjustments closes the dialog at once and, as the object
// starts with nothing to send back, its Cancel sends nothing; a refused set
// request shows its message with the dialog as owner and leaves the value
// and the control as they were; a refused read at start disables its control.
#include <array>
#include <cstring>
#include <new>

#include "utility/tests/tv_adjust_fixture.h"

namespace utility_test {
namespace {

using Words = std::vector<DWORD>;

// ---- A TV without adjustments ----

struct CapsCase {
    const char* name;
    int result;
    Words answer;
    const char* box;
};
void PrintTo(const CapsCase& c, std::ostream* os) { *os << c.name; }

class TvAdjustNoCaps : public TvAdjustBoard, public ::testing::WithParamInterface<CapsCase> {};

// The object is built over memory full of leftovers, as a heap block may be:
// the dialog ends inside its start-up, before it has read anything.
TEST_P(TvAdjustNoCaps, ClosesAtOnceAndSendsNothingElse) {
    const CapsCase& c = GetParam();
    BootTv(kKind2);
    HWND owner = MakeOwner();
    alignas(TvAdjustDialog) std::array<unsigned char, sizeof(TvAdjustDialog)> memory;
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i * 7 + 1);
    auto* dialog = new (memory.data()) TvAdjustDialog(kTv1);
    TakeRequests();
    Answer(30, c.result, c.answer);
    wt::AnswerMessageBox(IDOK);
    EXPECT_EQ(dialog->RunTvAdjustDialog(owner), 1);
    EXPECT_EQ(TakeNumbers(), Words{30});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], c.box);
    EXPECT_NE(wt::MessageBoxLog()[0].owner, nullptr);
    EXPECT_EQ(wt::MessageBoxLog()[0].owner, dialog->Window());
    EXPECT_EQ(FindWindowW(nullptr, u"Advanced Adjustments"), nullptr);
    dialog->~TvAdjustDialog();
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TvAdjustNoCaps,
    ::testing::Values(CapsCase{"Refused", -1, {}, "Failed / Don't support TV adjust"},
                      CapsCase{"None", 1, {0}, "No Supported / Don't support any advanced adjustments."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Refused set requests ----

// A click moves the focus; nothing else may change.
std::string TreeWithoutFocus() {
    std::string tree = wt::DumpTree();
    for (size_t at; (at = tree.find(" focus")) != std::string::npos;) tree.erase(at, 6);
    return tree;
}

struct RefusedSet {
    const char* name;
    DWORD request;
    std::function<void(TvAdjustBoard&)> before;  // real requests first
    int control;
    int target;   // the trackbar's new position; -1: a press
    const char* box;  // "" for none
};
void PrintTo(const RefusedSet& c, std::ostream* os) { *os << c.name; }

class TvAdjustRefusedSet : public TvAdjustBoard, public ::testing::WithParamInterface<RefusedSet> {
public:
    using TvAdjustBoard::Press;
};

TEST_P(TvAdjustRefusedSet, ShowsItsMessageAndLeavesValueAndControl) {
    const RefusedSet& c = GetParam();
    BootTv(kKind2);
    RunDialog({[&] {
        if (c.before) c.before(*this);
        const TvAdjustState was = Dialog().current;
        const std::string tree = TreeWithoutFocus();
        TakeRequests();
        Answer(c.request, -1);
        if (*c.box) wt::AnswerMessageBox(IDOK);
        if (c.target < 0) Press(c.control); else Drag(c.control, c.target);
        const auto sent = TakeRequests();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().words[0], c.request);
        EXPECT_EQ(sent.back().result, -1);
        EXPECT_EQ(sent.size(), 1u) << "nothing is read back after a refusal";
        // Values, controls (checks, trackbar positions, arrows) and APPLY as they were.
        EXPECT_EQ(std::memcmp(&was, &Dialog().current, sizeof was), 0);
        EXPECT_EQ(TreeWithoutFocus(), tree);
        if (*c.box) {
            ASSERT_EQ(Boxes(), std::vector<std::string>{std::string("Failed / ") + c.box});
            EXPECT_EQ(wt::MessageBoxLog()[0].owner, DialogWindow());
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

const RefusedSet kRefusedSets[] = {
    {"PositionRight", 35, {}, IDC_POSITION_RIGHT, -1, ""},
    {"PositionCentre", 35, {}, IDC_POSITION_CENTER, -1, ""},
    {"SizeUp", 38, {}, IDC_SIZE_UP, -1, ""},
    {"DotCrawl", 58, {}, IDC_DOT_CRAWL, -1, "Set Dot Crawl Failed"},
    // The radio the user clicked goes back to the filter the driver still runs.
    {"FlickerFilterOn", 53, {}, IDC_FLICKER_FILTER, -1, ""},
    {"AdaptiveFilterOn", 56, {}, IDC_ADAPTIVE_FILTER, -1, ""},
    {"FlickerLevel", 53, [](TvAdjustBoard& b) { static_cast<TvAdjustRefusedSet&>(b).Press(IDC_FLICKER_FILTER); },
     IDC_FILTER_TRACKBAR, 1, "Change FF Value Failed"},
    {"Brightness", 41, {}, IDC_BRIGHTNESS_TRACKBAR, 100, "Change Brightness Value Failed"},
    {"Contrast", 44, {}, IDC_BRIGHTNESS_TRACKBAR + 1, 100, "Change Contrast Value Failed"},
    {"Colour", 47, {}, IDC_BRIGHTNESS_TRACKBAR + 2, 100, "Change Color Value Failed"},
    {"Tint", 50, {}, IDC_BRIGHTNESS_TRACKBAR + 3, 100, "Change Tint Value Failed"},
};

INSTANTIATE_TEST_SUITE_P(Requests, TvAdjustRefusedSet, ::testing::ValuesIn(kRefusedSets),
                         [](const auto& info) { return std::string(info.param.name); });

using TvAdjustRefusedReset = TvAdjustBoard;

TEST_F(TvAdjustRefusedReset, ASizeResetRefusedSaysSoWithoutOwner) {
    BootTv(kEmbeddedSd);
    RunDialog({[&] {
        Press(IDC_SIZE_RIGHT);
        const TvAdjustState::Arrows was = Dialog().current.size;
        TakeRequests();
        Answer(38, -1);
        wt::AnswerMessageBox(IDOK);
        Press(IDC_SIZE_CENTER);
        EXPECT_EQ(TakeRequests().at(0).words, (Words{38, kTv1, 0xFFFFFFFF, 0xFFFFFFFF}));
        ASSERT_EQ(Boxes(), std::vector<std::string>{"msg / Fail to Set Size"});
        EXPECT_EQ(wt::MessageBoxLog()[0].owner, nullptr);
        EXPECT_EQ(Dialog().current.size.horizontalValue, was.horizontalValue);
        EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(IDC_TV_APPLY)));
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(failures.empty());
}

// ---- Refused reads at start ----

struct RefusedRead {
    const char* name;
    Words requests;
    std::vector<int> disabled;
};
void PrintTo(const RefusedRead& c, std::ostream* os) { *os << c.name; }

class TvAdjustRefusedRead : public TvAdjustBoard, public ::testing::WithParamInterface<RefusedRead> {};

TEST_P(TvAdjustRefusedRead, DisablesTheControlConcerned) {
    const RefusedRead& c = GetParam();
    BootTv(kKind2);
    for (DWORD request : c.requests) Answer(request, -1);
    RunDialog({[&] {
        for (int id : c.disabled) {
            ASSERT_NE(Control(id), nullptr) << id;
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(id))) << id;
        }
        // The other groups work as ever.
        EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(IDC_TV_DEFAULT)));
        EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(IDC_BRIGHTNESS_TRACKBAR + 3)));
        EXPECT_TRUE(wt::CaptionOK(DialogWindow()));
    }});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(failures.empty());
}

const RefusedRead kRefusedReads[] = {
    {"SizeRange", {36}, {IDC_SIZE_UP, IDC_SIZE_DOWN, IDC_SIZE_LEFT, IDC_SIZE_RIGHT, IDC_SIZE_CENTER}},
    {"Size", {37}, {IDC_SIZE_UP, IDC_SIZE_DOWN, IDC_SIZE_LEFT, IDC_SIZE_RIGHT, IDC_SIZE_CENTER}},
    {"PositionRange",
     {33},
     {IDC_POSITION_UP, IDC_POSITION_DOWN, IDC_POSITION_LEFT, IDC_POSITION_RIGHT, IDC_POSITION_CENTER}},
    {"DotCrawl", {57}, {IDC_DOT_CRAWL}},
    {"BrightnessRange", {39}, {IDC_BRIGHTNESS_TRACKBAR}},
    {"Brightness", {40}, {IDC_BRIGHTNESS_TRACKBAR}},
    {"ColourRange", {45}, {IDC_BRIGHTNESS_TRACKBAR + 2}},
    {"FlickerFilter", {52}, {IDC_FLICKER_FILTER}},
    {"AdaptiveFilter", {55}, {IDC_ADAPTIVE_FILTER}},
    {"BothFilters", {52, 55}, {IDC_FILTER_OFF, IDC_FLICKER_FILTER, IDC_ADAPTIVE_FILTER, IDC_FILTER_TRACKBAR}},
};

INSTANTIATE_TEST_SUITE_P(Requests, TvAdjustRefusedRead, ::testing::ValuesIn(kRefusedReads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
