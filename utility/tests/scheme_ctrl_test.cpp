// The scheme controls of the Gamma and the Overlay page, each hosted in a
// dialog of its own on the board: what the first run writes, which scheme a
// start-up selects, saving, deleting, the defaults and choosing a scheme,
// seen in the registry, in the controls and in what reached the driver.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "utility/pages/save_scheme_dialog.h"
#include "utility/pages/scheme_ctrl.h"
#include "utility/private_messages.h"
#include "utility/resources.h"
#include "utility/tests/gamma_helpers.h"
#include "utility/tests/ramp_reference.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

// One set of keys and strings for each control. The strings must be spelled exactly as the control
// writes them, because the tests compare them with stored bytes and with the text formatted from
// the live state.
struct Variant {
    const char* name;
    bool gamma;
    const char16_t* mainKey;
    const char16_t* schemesKey;
    // This is the registry value that holds the applied settings. The same text is the edited name
    // the tests expect when no scheme has been chosen.
    const char16_t* defaultValue;
    const char16_t* defaultString;
    // Differs from defaultString on purpose: Seed stores it as the applied settings, so a control
    // that loaded the built-in defaults instead would be noticed.
    const char16_t* schemeA;
    const char16_t* schemeB;
};
// GoogleTest finds this through the argument's namespace; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

const Variant kGamma{
    "Gamma",
    true,
    u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA",
    u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA\\Schemes",
    u"GammaDefault",
    u"GR:1.00 GG:1.00 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:3",
    u"GR:1.50 GG:1.00 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:2 Type:0",
    u"GR:0.80 GG:1.20 GB:1.00 BR:1.10 BG:1.00 BB:0.90 CR:1.00 CG:1.30 CB:1.00 Piv:256 Cali:0 Type:3",
};
const Variant kOverlay{
    "Overlay",
    false,
    u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\OVERLAY",
    u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\OVERLAY\\Schemes",
    u"DefaultScheme",
    u"HU:128 SA:128 BR:128 CO:128",
    u"HU:10 SA:20 BR:30 CO:40",
    u"HU:200 SA:100 BR:150 CO:60",
};

// A dialog with one scheme control, hearing what the control tells its page.
class SchemeHost : public WindowObject {
public:
    // Both states are initialised whichever control is made, so steps and helpers may touch either
    // one. Only the state that matches the control is handed to it later.
    explicit SchemeHost(bool gamma) {
        InitGammaState(&gammaState);
        InitOverlayState(&overlayState);
        if (gamma)
            control = std::make_unique<GammaSchemeCtrl>();
        else
            control = std::make_unique<OverlaySchemeCtrl>();
    }
    // The control can only be created once the dialog window exists, so that waits for
    // WM_INITDIALOG. The two counters record what the control reports to its parent, and tests
    // read them after the dialog has closed.
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_INITDIALOG) {
            window_ = hwnd;
            // Create receives an untyped pointer, so the block has to match the concrete control.
            // The cast asks the control itself instead of keeping a second flag that could
            // disagree with it.
            void* block = dynamic_cast<GammaSchemeCtrl*>(control.get()) ? static_cast<void*>(&gammaState)
                                                                         : static_cast<void*>(&overlayState);
            control->Create(hwnd, 145, 15, block);
            control->ShowObjectWindow(SW_SHOW);
            return 1;
        }
        if (msg == UM_SCHEME_APPLIED) ++schemeApplied;
        if (msg == UM_DISABLE_PAGE) ++disablePage;
        return 0;
    }

    GammaState gammaState{};
    OverlayState overlayState{};
    std::unique_ptr<SchemeCtrl> control;
    int schemeApplied = 0;
    int disablePage = 0;
};

class SchemeControls : public UtilityBoard, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override {
        UtilityBoard::SetUp();
        Boot();
        AppInstance = TestInstance();
        RegisterUtilityResources(TestInstance());
    }

    // Opens a host, runs the steps while it is open, then closes it.
    SchemeHost& Run(std::vector<std::function<void(SchemeHost&)>> steps) {
        // The fixture owns each host through a pointer, so the returned reference stays valid
        // after the dialog closes and also when a later Run makes the vector grow. StartUpSelects
        // calls Run four times in one test.
        SchemeHost& host = *hosts_.emplace_back(std::make_unique<SchemeHost>(GetParam().gamma));
        std::vector<std::function<void()>> idle;
        // Each step is copied into its idle function, while the host is captured by reference. The
        // closing step must come last: RunObjectDialog returns only when the dialog ends, and
        // steps after it would find no window.
        for (auto& step : steps) idle.push_back([&host, step] { step(host); });
        idle.push_back([&host] { EndDialog(host.Window(), 1); });
        wt::SetIdleSteps(idle);
        // The 1 is the value passed to EndDialog in the closing step, so this also shows that the
        // script ran to its end.
        EXPECT_EQ(RunObjectDialog(host, IDD_TV_ADJUSTMENTS, nullptr), 1);
        return host;
    }
    // The steps of "Save as..." with a typed name.
    static std::vector<std::function<void(SchemeHost&)>> SaveAs(std::u16string typed) {
        // Three separate steps, because the name dialog appears only as a result of the click. The
        // later two look up the active modal window when they run, not when the list is built.
        return {[](SchemeHost& h) { EXPECT_TRUE(wt::Click(wt::FindChild(h.control->Window(), kSaveAsId))); },
                [typed](SchemeHost&) { EXPECT_TRUE(wt::TypeText(wt::FindChild(wt::ActiveModal(), kSchemeNameEditId), typed)); },
                [](SchemeHost&) { EXPECT_TRUE(wt::CaptionOK(wt::ActiveModal())); }};
    }

    // Leaves a registry as after earlier use: schemeA is applied, Day holds schemeA and Night
    // holds schemeB. The selection is written as given, even if no such scheme exists. Call it
    // before Run, since the control reads these values when it starts.
    void Seed(std::u16string_view selection, const char16_t* defaultText = nullptr) {
        const Variant& v = GetParam();
        platform::SetRegistryString(v.mainKey, u"UserSelSchemeName", selection);
        platform::SetRegistryString(v.mainKey, v.defaultValue, defaultText ? defaultText : v.schemeA);
        // Day is written before Night, and the tests rely on that order: list index 0 is Day and
        // index 1 is Night.
        platform::SetRegistryString(v.schemesKey, u"Day", v.schemeA);
        platform::SetRegistryString(v.schemesKey, u"Night", v.schemeB);
    }

    static std::u16string Edited(SchemeHost& h) {
        if (GetParam().gamma) return FormatGammaScheme(h.gammaState.edited);
        // The formatter takes a pointer, so it gets a copy and reading the text cannot alter the
        // host's state.
        OverlayColor copy = h.overlayState.edited;
        return FormatOverlayScheme(&copy);
    }
    static std::u16string EditedName(SchemeHost& h) {
        return GetParam().gamma ? h.gammaState.editedName : h.overlayState.editedName;
    }
    static std::vector<std::u16string> Items(SchemeHost& h) { return wt::ComboItems(h.control->list); }
    static bool DeleteEnabled(SchemeHost& h) { return wt::IsEffectivelyEnabled(h.control->deleteButton); }
    // Tells only that the registry image file exists, not what it holds.
    static bool ImageSaved() { return std::filesystem::exists(windowing::HostPath(u"\\Hard Disk\\wcereg")); }
    // Counts both kinds of driver call, so a check for zero also catches a control that sends the
    // other page's kind.
    static size_t Sent() { return RampsSent().size() + OverlayColorsSent().size(); }

private:
    std::vector<std::unique_ptr<SchemeHost>> hosts_;
};

// The registry is not seeded here. The list and button are read inside the step because their
// windows are gone once Run returns; the host's own state outlives them. The starting values 99
// and true differ from the expected ones, so a step that never ran fails the test.
TEST_P(SchemeControls, FirstRunWritesTheDefaultsAndSelectsNothing) {
    const Variant& v = GetParam();
    size_t items = 99;
    int selection = 99;
    bool deleteEnabled = true;
    SchemeHost& host = Run({[&](SchemeHost& h) {
        items = Items(h).size();
        selection = wt::ComboSelection(h.control->list);
        deleteEnabled = DeleteEnabled(h);
    }});
    EXPECT_EQ(StoredBytes(v.mainKey, v.defaultValue), StringBytes(v.defaultString));
    EXPECT_EQ(StoredBytes(v.mainKey, u"UserSelSchemeName"), StringBytes(u""));
    EXPECT_EQ(items, 0u);
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(host.disablePage, 0);
    EXPECT_EQ(Edited(host), v.defaultString);
    EXPECT_EQ(EditedName(host), v.defaultValue);
    EXPECT_EQ(Sent(), 0u);
}

struct StartCase {
    const char16_t* selection;
    // Index in the list, or -1 when the stored name matches no scheme.
    int selected;  // in {"Day", "Night"}
    const char16_t* editedName;
};

// Night holds schemeB but the applied value holds schemeA, so selecting Night while the edited
// settings equal schemeA shows that the name only picks the list entry. Matching ignores case, yet
// the edited name keeps the stored spelling: "night" selects index 1 and stays "night".
TEST_P(SchemeControls, StartUpSelectsTheNamedSchemeButLoadsTheAppliedSettings) {
    const Variant& v = GetParam();
    const StartCase cases[] = {
        {u"", -1, v.defaultValue},
        {u"Night", 1, u"Night"},
        {u"night", 1, u"night"},
        // Deleted by hand from the registry: nothing to select, so nothing to delete.
        {u"Gone", -1, u"Gone"},
    };
    for (const StartCase& c : cases) {
        Seed(c.selection);
        int selection = 99;
        bool deleteEnabled = false;
        std::vector<std::u16string> items;
        SchemeHost& host = Run({[&](SchemeHost& h) {
            items = Items(h);
            selection = wt::ComboSelection(h.control->list);
            deleteEnabled = DeleteEnabled(h);
        }});
        const std::string name = platform::Narrow(c.selection);
        EXPECT_EQ(items, (std::vector<std::u16string>{u"Day", u"Night"})) << name;
        EXPECT_EQ(selection, c.selected) << name;
        EXPECT_EQ(deleteEnabled, c.selected >= 0) << name;
        EXPECT_EQ(EditedName(host), c.editedName) << name;
        EXPECT_EQ(Edited(host), v.schemeA) << name;
        EXPECT_EQ(host.disablePage, 0) << name;
    }
    EXPECT_EQ(Sent(), 0u);
}

TEST_P(SchemeControls, SaveAsStoresTheTypedNameOfAtMost31Characters) {
    const Variant& v = GetParam();
    Seed(u"");
    // 26 capitals and 14 small letters make 40 characters; the first 31 end at "e".
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    struct Typed {
        std::u16string typed, stored;
    } const names[] = {{u"  Morning ", u"  Morning "}, {forty, forty.substr(0, 31)}};
    std::vector<std::function<void(SchemeHost&)>> steps;
    std::vector<std::vector<std::u16string>> itemsAfter;
    std::vector<int> selectionAfter;
    for (const Typed& n : names) {
        // Three saving steps and one reading step per name, so entry i of the two result vectors
        // belongs to names[i]. All saves share one host, which is why the second name lands at
        // index 3, after Day, Night and the first name.
        for (auto& s : SaveAs(n.typed)) steps.push_back(s);
        steps.push_back([&](SchemeHost& h) {
            itemsAfter.push_back(Items(h));
            selectionAfter.push_back(wt::ComboSelection(h.control->list));
            EXPECT_TRUE(DeleteEnabled(h));
        });
    }
    // Spaces only: refused without a word, nothing stored.
    for (auto& s : SaveAs(u"   ")) steps.push_back(s);
    SchemeHost& host = Run(steps);

    for (const Typed& n : names)
        // Gamma stores the applied settings: the defaults the page would have copied.
        EXPECT_EQ(StoredBytes(v.schemesKey, n.stored), StringBytes(v.gamma ? v.defaultString : v.schemeA))
            << platform::Narrow(n.typed);
    EXPECT_FALSE(StoredBytes(v.schemesKey, u"   "));
    EXPECT_FALSE(StoredBytes(v.schemesKey, forty));
    ASSERT_EQ(itemsAfter.size(), 2u);
    EXPECT_EQ(itemsAfter[0], (std::vector<std::u16string>{u"Day", u"Night", u"  Morning "}));
    EXPECT_EQ(selectionAfter[0], 2);
    EXPECT_EQ(selectionAfter[1], 3);
    // Three saves were attempted; a count of two shows that the name made of spaces was not
    // reported to the page.
    EXPECT_EQ(host.schemeApplied, 2);
    EXPECT_TRUE(ImageSaved());
    EXPECT_EQ(EditedName(host), forty.substr(0, 31));
}

// Sets the edited settings apart from the applied ones, then saves. Both states are changed for
// either variant, but the control sees only the block it was created with.
TEST_P(SchemeControls, SaveAsStoresAppliedGammaButTheOverlayBeingEdited) {
    const Variant& v = GetParam();
    Seed(u"");
    std::vector<std::function<void(SchemeHost&)>> steps = {[&](SchemeHost& h) {
        // The settings on screen differ from the ones last applied.
        ParseGammaScheme(v.schemeB, &h.gammaState.edited);
        ParseOverlayScheme(v.schemeB, &h.overlayState.edited);
    }};
    for (auto& s : SaveAs(u"Dusk")) steps.push_back(s);
    Run(steps);
    // The gamma host's applied settings are the defaults its page would have copied.
    EXPECT_EQ(StoredBytes(v.schemesKey, u"Dusk"), StringBytes(v.gamma ? kGamma.defaultString : v.schemeB));
}

// Deleting clears the stored selection and moves the edited name back to the default, while the
// settings in use stay at schemeA and nothing goes to the driver.
TEST_P(SchemeControls, DeleteRemovesTheChosenSchemeAndKeepsTheSettings) {
    const Variant& v = GetParam();
    Seed(u"Night");
    std::vector<std::u16string> items;
    int selection = 99;
    bool deleteEnabled = true;
    SchemeHost& host = Run({[](SchemeHost& h) { EXPECT_TRUE(wt::Click(h.control->deleteButton)); },
                            [&](SchemeHost& h) {
                                items = Items(h);
                                selection = wt::ComboSelection(h.control->list);
                                deleteEnabled = DeleteEnabled(h);
                            }});
    EXPECT_FALSE(StoredBytes(v.schemesKey, u"Night"));
    EXPECT_TRUE(StoredBytes(v.schemesKey, u"Day"));
    EXPECT_EQ(StoredBytes(v.mainKey, u"UserSelSchemeName"), StringBytes(u""));
    EXPECT_EQ(items, std::vector<std::u16string>{u"Day"});
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(EditedName(host), v.defaultValue);
    EXPECT_EQ(Edited(host), v.schemeA);
    EXPECT_TRUE(ImageSaved());
    EXPECT_EQ(Sent(), 0u);
}

TEST_P(SchemeControls, DefaultSendsTheDefaultSettingsAndWritesNothing) {
    const Variant& v = GetParam();
    Seed(u"Night");
    int selection = 99;
    bool deleteEnabled = true;
    SchemeHost& host = Run({[](SchemeHost& h) {
                                // Seeding and start-up come before this point, so clearing the log
                                // here limits the later check to writes made from the click
                                // onwards.
                                platform::ClearRegistryWriteLog();
                                h.gammaState.picture = 5;  // the picture shown stays
                                EXPECT_TRUE(wt::Click(wt::FindChild(h.control->Window(), kDefaultId)));
                            },
                            [&](SchemeHost& h) {
                                selection = wt::ComboSelection(h.control->list);
                                deleteEnabled = DeleteEnabled(h);
                            }});
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(EditedName(host), v.defaultValue);
    EXPECT_EQ(host.schemeApplied, 1);
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
    if (v.gamma) {
        EXPECT_EQ(host.gammaState.edited.picture, 5);
        EXPECT_EQ(host.gammaState.edited.channel, 3);
        const auto ramps = RampsSent();
        // Stops the test here if the count is wrong, because the lines below index the first ramp.
        ASSERT_EQ(ramps.size(), 1u);
        EXPECT_EQ(ramps[0].flag, 0u);
        // With every factor at 1.00 the ramp is the identity: entry 128 is Packed(128, 128, 128).
        for (int i = 0; i < 256; ++i) ASSERT_EQ(ramps[0].entries[i], Packed(i, i, i)) << i;
    } else {
        EXPECT_EQ(Edited(host), v.defaultString);
        // The order is brightness, contrast, hue, saturation, so the default 128s are expected as
        // 750, 10000, 0 and 10000.
        EXPECT_EQ(OverlayColorsSent(), (std::vector<std::array<int32_t, 4>>{{750, 10000, 0, 10000}}));
    }
}

// Seeding leaves nothing selected, so choosing index 1 is a real change. It must load Night's
// settings, not just its name, and send them once without a separate apply.
TEST_P(SchemeControls, ChoosingASchemeLoadsItAndSendsIt) {
    const Variant& v = GetParam();
    Seed(u"");
    bool deleteEnabled = false;
    SchemeHost& host = Run({[](SchemeHost& h) { EXPECT_TRUE(wt::SelectCombo(h.control->list, 1)); },
                            [&](SchemeHost& h) { deleteEnabled = DeleteEnabled(h); }});
    EXPECT_EQ(Edited(host), v.schemeB);
    EXPECT_EQ(EditedName(host), u"Night");
    EXPECT_TRUE(deleteEnabled);
    EXPECT_EQ(host.schemeApplied, 1);
    if (v.gamma) {
        // The scheme text lists its factors by first letter, the reference by colour. GR:0.80,
        // BR:1.10 and CR:1.00 therefore form the first triple, and the G and B endings form the
        // second and third.
        const std::vector<Ramp> reference =
            ReferenceRamps({{0.8f, 1.1f, 1.0f}, {1.2f, 1.0f, 1.3f}, {1.0f, 0.9f, 1.0f}});
        ASSERT_EQ(reference.size(), 3u);
        const auto ramps = RampsSent();
        ASSERT_EQ(ramps.size(), 1u);
        EXPECT_EQ(ramps[0].flag, 0u);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(ramps[0].entries[i], Packed(reference[0][i], reference[1][i], reference[2][i])) << i;
    } else {
        // HU:200 SA:100 BR:150 CO:60 in driver units, sent as brightness, contrast, hue, saturation.
        EXPECT_EQ(OverlayColorsSent(), (std::vector<std::array<int32_t, 4>>{{2352, 4705, 102, 7843}}));
    }
}

// Runs each test above once per variant. GoogleTest requires the generated names to be unique and
// free of spaces, which matters when adding a variant.
INSTANTIATE_TEST_SUITE_P(Variants, SchemeControls, ::testing::Values(kGamma, kOverlay),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
