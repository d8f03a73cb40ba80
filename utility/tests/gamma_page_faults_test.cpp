// The Gamma page when things go wrong: the driver refusing a ramp, a GAMMA
// key that cannot be written, a saved scheme string that does not parse;
// and its settings across a machine reset.
#include <string>
#include <vector>

#include "utility/escape/escape_client.h"
#include "utility/tests/gamma_session.h"

namespace utility_test {
namespace {

// Each test boots the simulated machine, seeds or blocks the GAMMA key, and hands RunGammaPage a
// list of steps to carry out while the page is open. The steps copy what they see into locals
// captured by reference, and the checks follow once the page has closed. The registry, the log of
// sent ramps and the message box log outlive a single page run, so tests that look at them first
// reset them or note their size. The last test splits its work over two boots, with only the
// stored settings linking them.
constexpr const char16_t* kGammaKeyPath = u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA";
// Three different gammas, so the linked result shows its source: 1.40, the largest. Type:2 opens
// the page on blue, whose 1.10 puts the trackbar at 110.
constexpr const char16_t* kThreeGammas =
    u"GR:0.80 GG:1.40 GB:1.10 BR:1.00 BG:0.90 BB:1.20 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:2";

struct LinkCase {
    const char* name;
    bool armed;  // the tap answers in place of the driver
    int result;
    // Expected boxes in order, each as "caption / text"; empty when the case must stay silent.
    std::vector<std::string> boxes;
    int gammaShown;  // the gamma trackbar afterwards
};

TEST_F(GammaSession, LinkRgbShowsTheLinkedValuesOnlyWhenTheDriverTookTheRamp) {
    // Only a positive answer moves the bar to 140. Both -1 and 0 leave it at blue's 110, and 0
    // also raises a box.
    const LinkCase cases[] = {
        {"driver", false, 1, {}, 140},
        {"refused", true, -1, {}, 110},
        {"failed", true, 0, {"msg / Fail to call ExtEscape"}, 110},
    };
    BootAt(32);
    for (const LinkCase& c : cases) {
        // All cases share one boot, so the settings are written again to give each the same start.
        platform::SetRegistryString(kGammaKeyPath, u"UserSelSchemeName", u"");
        platform::SetRegistryString(kGammaKeyPath, u"GammaDefault", kThreeGammas);
        // Both logs keep growing across the cases; these sizes mark where this case's entries
        // begin.
        const size_t boxesBefore = wt::MessageBoxLog().size();
        const size_t rampsBefore = RampsSent().size();
        int before = 0, after = 0;
        float linked[3] = {};
        RunGammaPage({[&] {
                          before = Position(kGammaTrackbarId);  // blue's 1.10
                          // The answers for the escape and the box must be in place before the
                          // selection, because selecting Link RGB is what sends the ramp.
                          if (c.armed) gdi::ArmEscapeAnswer(static_cast<int>(GammaEscape), 2, c.result, {});
                          if (c.result == 0) wt::AnswerMessageBox(IDOK);
                          EXPECT_TRUE(wt::SelectCombo(Control(kChannelListId), 3));
                      },
                      [&] {
                          after = Position(kGammaTrackbarId);
                          for (int k = 0; k < 3; ++k) linked[k] = State().edited.gamma[k];
                          // Disarmed while the page is still open, so later sends and the next
                          // case get the driver's own answer.
                          gdi::DisarmEscapeAnswers();
                      }});
        EXPECT_EQ(before, 110) << c.name;
        EXPECT_EQ(after, c.gammaShown) << c.name;
        // The edited gammas become 1.4 even when the ramp is not taken; only the trackbar tells
        // the cases apart.
        for (float g : linked) EXPECT_EQ(g, 1.4f) << c.name;
        const auto sent = RampsSent();
        // Guards the indexing below, which looks at the first ramp this case sent.
        ASSERT_GT(sent.size(), rampsBefore) << c.name;
        EXPECT_EQ(sent[rampsBefore].flag, 0u) << c.name;
        EXPECT_EQ(sent[rampsBefore].result, c.result) << c.name;
        std::vector<std::string> boxes;
        const auto log = wt::MessageBoxLog();
        for (size_t i = boxesBefore; i < log.size(); ++i)
            boxes.push_back(platform::Narrow(log[i].caption) + " / " + platform::Narrow(log[i].text));
        EXPECT_EQ(boxes, c.boxes) << c.name;
    }
}

TEST_F(GammaSession, AnUnwritableGammaKeyDisablesTheSchemesAndThePageAndCancelSendsNothing) {
    BootAt(32);
    platform::SetRegistryWriteFault(u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA");
    // Cleared after the boot, so the log holds only writes made from here on.
    platform::ClearRegistryWriteLog();
    // Each starts at the opposite of its expected value, so a step that never ran fails the test.
    bool schemesEnabled = true, pageEnabled = true;
    int enabledFlag = 1;
    RunGammaPage({[&] {
        schemesEnabled = wt::IsEffectivelyEnabled(Control(kSchemeCtrlId));
        pageEnabled = wt::IsEffectivelyEnabled(Page());
        enabledFlag = PageObject().enabled;
    }});
    EXPECT_FALSE(schemesEnabled);
    EXPECT_FALSE(pageEnabled);
    EXPECT_EQ(enabledFlag, 0);
    EXPECT_TRUE(RampsSent().empty());
    for (const auto& w : platform::RegistryWriteLog())
        EXPECT_EQ(w.key.find(u"Quarn"), std::u16string::npos) << platform::Narrow(w.key);
    EXPECT_FALSE(platform::RegistryKeyExists(kGammaKeyPath));
}

TEST_F(GammaSession, ASavedStringThatDoesNotParseLeavesTheDefaults) {
    BootAt(16);
    platform::SetRegistryString(kGammaKeyPath, u"UserSelSchemeName", u"");
    platform::SetRegistryString(kGammaKeyPath, u"GammaDefault", u"GR:abc");
    std::u16string edited;
    bool pageEnabled = false;
    RunGammaPage({[&] {
        // Formatting the settings checks every field in one comparison, including Type:3, the Link
        // RGB channel.
        edited = FormatGammaScheme(State().edited);
        pageEnabled = wt::IsEffectivelyEnabled(Page());
    }});
    EXPECT_EQ(edited, u"GR:1.00 GG:1.00 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:3");
    EXPECT_TRUE(pageEnabled);
}

// The first boot applies "Night" and restarts the machine from the utility;
// the second finds the ramp on the display before the utility runs and the
// page as it was left.
TEST_F(GammaSession, AppliedSettingsSurviveAMachineReset) {
    // What the steps below should store: channel 1 gives Type:1, and green's bar at 150 gives
    // GG:1.50.
    const std::u16string night =
        u"GR:1.00 GG:1.50 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:1";
    const Ramp green = ReferenceRamp({1.5f, 1.0f, 1.0f});
    // The first boot reports back only through its return value, so failures in its steps are
    // folded into it.
    const int first = RunBootInOwnProcess([this] {
        BootAt(32);
        RunGammaPage({[] { wt::SelectCombo(Control(kChannelListId), 1); },
                      [] { wt::DragTrackbar(Control(kGammaTrackbarId), 150); },
                      [] { wt::Click(Control(kSaveAsId)); },
                      [] { wt::TypeText(wt::FindChild(wt::ActiveModal(), kSchemeNameEditId), u"Night"); },
                      [] { wt::CaptionOK(wt::ActiveModal()); },
                      [] { wt::Click(Control(kGammaApplyButtonId)); },
                      [] { DeviceConfigClient.RestartSystem(); }},
                     false);
        return Board().MachineResets() == 1 && failures.empty() ? 0 : 1;
    });
    ASSERT_EQ(first, 0) << "the first boot did not end in a machine reset";

    BootAfterReset();
    // Read before the page opens, so these are the bytes that survived the reset and not ones the
    // page wrote again.
    EXPECT_EQ(StoredBytes(kGammaMain, u"GammaDefault"), StringBytes(night));
    EXPECT_EQ(StoredBytes(kGammaMain, u"UserSelSchemeName"), StringBytes(u"Night"));
    EXPECT_EQ(StoredBytes(kGammaSchemes, u"Night"), StringBytes(night));
    PaintDesktop();
    ExpectOnDisplay(Identity(), green, Identity(), "after the reset, before the utility");

    int selection = -1, channel = -1, gamma = 0;
    bool applyEnabled = true;
    RunGammaPage({[&] {
        selection = wt::ComboSelection(Control(kSchemeListId));
        channel = wt::ComboSelection(Control(kChannelListId));
        gamma = Position(kGammaTrackbarId);
        applyEnabled = wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId));
    }});
    // Night is the only saved scheme, hence index 0.
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(gamma, 150);
    EXPECT_FALSE(applyEnabled);
}

}  // namespace
}  // namespace utility_test
