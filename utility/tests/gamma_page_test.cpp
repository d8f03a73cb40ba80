// The Gamma page through the real driver: a session of channel, trackbar,
// "Save as...", APPLY, "Default", a chosen scheme and Cancel, each step seen
// in the controls, the registry and the DAC's gamma palette at 16 and 32 bpp.
#include <ostream>
#include <string>
#include <vector>

#include "utility/tests/gamma_session.h"

namespace utility_test {
namespace {

// Drives the Gamma page through steps that RunGammaPage runs one per idle turn: a step that
// clicks, drags or chooses does so last, and the next step checks what came of it. RampsSent grows
// over the whole run, so the parameterised session measures it against a running count shared by
// its steps. That session starts with nothing saved, while the second test starts from a stored
// scheme and follows what turns APPLY on and off. Both end with the sheet's Cancel.
class GammaPageSession : public GammaSession, public ::testing::WithParamInterface<DWORD> {};

TEST_P(GammaPageSession, EveryStepReachesTheDisplayAndTheRegistry) {
    BootAt(GetParam());
    // ExpectOnDisplay compares the monitor's pixel at (2, 2) with the ramps' entries for kDesktop,
    // so the desktop must have that colour before the first check.
    PaintDesktop();
    // The drag goes from position 100 to 150, so its half-way message stands at 125, which is
    // gamma 1.25. Each triple is gamma, brightness, contrast.
    const std::vector<Ramp> rows = ReferenceRamps({{1.25f, 1.0f, 1.0f}, {1.5f, 1.0f, 1.0f}});
    ASSERT_EQ(rows.size(), 2u);
    const Ramp one = Identity(), halfway = rows[0], green = rows[1];
    // Cali holds the picture and Type the channel list's selection, so Type:1 records that the
    // green channel was chosen when APPLY was pressed.
    const std::u16string night =
        u"GR:1.00 GG:1.50 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:1";
    // Ramps counted up to the last check. The steps capture it by reference, and the checks after
    // RunGammaPage still read it.
    size_t ramps = 0;
    RunGammaPage({
        [&] {
            // Start-up with nothing saved: the defaults, nothing sent.
            EXPECT_EQ(wt::ComboSelection(Control(kPictureListId)), 0);
            EXPECT_EQ(wt::ComboSelection(Control(kChannelListId)), 3);
            for (int id : {kGammaTrackbarId, kBrightnessTrackbarId, kContrastTrackbarId}) EXPECT_EQ(Position(id), 100);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)));
            EXPECT_EQ(RampsSent().size(), 0u);
            EXPECT_TRUE(wt::SelectCombo(Control(kChannelListId), 1));
        },
        [&] {
            EXPECT_EQ(RampsSent().size(), 0u);  // a single channel chosen sends nothing
            EXPECT_TRUE(wt::DragTrackbar(Control(kGammaTrackbarId), 150));
        },
        [&] {
            // One ramp per scroll message: half-way, at the target, at the release.
            const auto sent = RampsSent();
            // A failed ASSERT leaves only this step: the later steps still run, but without the
            // "Save as..." dialog that the click below opens.
            ASSERT_EQ(sent.size(), 3u);
            for (const auto& s : sent) EXPECT_EQ(s.flag, 0u);
            for (int i = 0; i < 256; ++i) {
                // Packed takes red, green, blue. Only green may bend, since channel 1 alone was
                // chosen; red and blue stay the identity.
                ASSERT_EQ(sent[0].entries[i], Packed(i, halfway[i], i)) << i;
                ASSERT_EQ(sent[2].entries[i], Packed(i, green[i], i)) << i;
            }
            ramps = sent.size();
            const GammaState& s = State();
            EXPECT_EQ(s.edited.gamma[0], 1.0f);
            EXPECT_EQ(s.edited.gamma[1], 1.5f);
            EXPECT_EQ(s.edited.gamma[2], 1.0f);
            // A change by hand belongs to no saved scheme, so the edited name is the general one
            // and the scheme list has no selection.
            EXPECT_EQ(std::u16string(s.editedName), u"GammaDefault");
            EXPECT_EQ(wt::ComboSelection(Control(kSchemeListId)), -1);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(kDeleteId)));
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)));
            ExpectOnDisplay(one, green, one, "after the drag");
            EXPECT_TRUE(wt::Click(Control(kSaveAsId)));
        },
        [] { EXPECT_TRUE(wt::TypeText(wt::FindChild(wt::ActiveModal(), kSchemeNameEditId), u"Night")); },
        [] { EXPECT_TRUE(wt::CaptionOK(wt::ActiveModal())); },
        [&] {
            // Saved before APPLY: the settings last applied, the defaults.
            EXPECT_EQ(StoredBytes(kGammaSchemes, u"Night"),
                      StringBytes(u"GR:1.00 GG:1.00 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 "
                                  u"Piv:256 Cali:0 Type:3"));
            EXPECT_EQ(wt::ComboItems(Control(kSchemeListId)), std::vector<std::u16string>{u"Night"});
            EXPECT_EQ(wt::ComboSelection(Control(kSchemeListId)), 0);
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(kDeleteId)));
            EXPECT_EQ(Position(kGammaTrackbarId), 150);  // the page shows what is edited
            EXPECT_EQ(RampsSent().size(), ramps);
            EXPECT_TRUE(wt::Click(Control(kGammaApplyButtonId)));
        },
        [&] {
            // Despite its name this value holds the settings last applied. APPLY also rewrites the
            // selected scheme, which until now held the defaults.
            EXPECT_EQ(StoredBytes(kGammaMain, u"GammaDefault"), StringBytes(night));
            EXPECT_EQ(StoredBytes(kGammaMain, u"UserSelSchemeName"), StringBytes(u"Night"));
            EXPECT_EQ(StoredBytes(kGammaSchemes, u"Night"), StringBytes(night));
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)));
            // The drag has already put these ramps on the display, so APPLY only stores them and
            // the count stays at 3.
            EXPECT_EQ(RampsSent().size(), ramps);
            EXPECT_TRUE(wt::Click(Control(kDefaultId)));
        },
        [&] {
            const auto sent = RampsSent();
            ASSERT_EQ(sent.size(), ramps + 1);
            EXPECT_EQ(sent.back().flag, 0u);
            ramps = sent.size();
            ExpectOnDisplay(one, one, one, "after Default");
            EXPECT_EQ(wt::ComboSelection(Control(kSchemeListId)), -1);
            EXPECT_EQ(wt::ComboSelection(Control(kChannelListId)), 3);
            EXPECT_EQ(Position(kGammaTrackbarId), 100);
            // The defaults now differ from the applied settings, which are Night's, so APPLY is on
            // again.
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)));
            EXPECT_TRUE(wt::SelectCombo(Control(kSchemeListId), 0));
        },
        [&] {
            const auto sent = RampsSent();
            ASSERT_EQ(sent.size(), ramps + 1);
            EXPECT_EQ(sent.back().flag, 0u);
            ramps = sent.size();
            ExpectOnDisplay(one, green, one, "with Night chosen");
            // The scheme's Type:1 brings the green channel back, and with it the trackbar position
            // of GG:1.50.
            EXPECT_EQ(wt::ComboSelection(Control(kChannelListId)), 1);
            EXPECT_EQ(Position(kGammaTrackbarId), 150);
            // Choosing Night makes the edited settings equal to the applied ones again, so nothing
            // is left to apply.
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)));
            // Back to the defaults on screen, so that Cancel has something to restore.
            EXPECT_TRUE(wt::Click(Control(kDefaultId)));
        },
    });
    // Cancel (its query and its reset) sends the applied settings with flag 1.
    const auto sent = RampsSent();
    // The count stood at 5 after Night was chosen: three from the drag, one from Default, one from
    // Night. The last Default makes 6 and Cancel adds two, 8 in all. The loop starts at index 6,
    // past the ramp of that last Default, which went out with flag 0.
    ASSERT_EQ(sent.size(), ramps + 3);
    for (size_t i = ramps + 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].flag, 1u);
        for (int e = 0; e < 256; ++e) ASSERT_EQ(sent[i].entries[e], Packed(e, green[e], e)) << e;
    }
    ExpectOnDisplay(one, green, one, "after Cancel");
    EXPECT_EQ(StoredBytes(kGammaMain, u"UserSelSchemeName"), StringBytes(u"Night"));
    EXPECT_TRUE(failures.empty());
}

// APPLY follows what differs from the applied settings: the picture counts,
// and coming back from the full-screen dialog counts as a change by hand even
// when nothing was changed there.
TEST_F(GammaSession, ThePictureAndTheFullScreenDialogCountAsChanges) {
    const char16_t* night =
        u"GR:1.00 GG:1.50 GB:1.00 BR:1.00 BG:1.00 BB:1.00 CR:1.00 CG:1.00 CB:1.00 Piv:256 Cali:0 Type:1";
    BootAt(16);
    // The same three values that APPLY leaves for Night in the session above. They must be in
    // place before RunGammaPage, as the first step expects the page to show them.
    platform::SetRegistryString(kGammaMain, u"UserSelSchemeName", u"Night");
    platform::SetRegistryString(kGammaMain, u"GammaDefault", night);
    platform::SetRegistryString(kGammaSchemes, u"Night", night);
    const auto apply = [] { return wt::IsEffectivelyEnabled(Control(kGammaApplyButtonId)); };
    RunGammaPage({
        [&] {
            EXPECT_FALSE(apply());
            EXPECT_EQ(wt::ComboSelection(Control(kSchemeListId)), 0);
            EXPECT_TRUE(wt::IsEffectivelyEnabled(Control(kDeleteId)));
            EXPECT_TRUE(wt::SelectCombo(Control(kPictureListId), 3));
        },
        [&] {
            EXPECT_TRUE(apply());
            EXPECT_EQ(State().picture, 3);
            EXPECT_TRUE(wt::SelectCombo(Control(kPictureListId), 0));
        },
        [&] {
            // Going back to picture 0, the stored Cali:0, turns APPLY off again: what counts is
            // the difference in values, not that the list was touched.
            EXPECT_FALSE(apply());
            EXPECT_TRUE(wt::Click(Control(kFullScreenButtonId)));
        },
        // Closed at once, nothing changed.
        [] { EXPECT_TRUE(wt::CaptionClose(wt::ActiveModal())); },
        [&] {
            EXPECT_TRUE(apply());
            EXPECT_EQ(wt::ComboSelection(Control(kSchemeListId)), -1);
            EXPECT_FALSE(wt::IsEffectivelyEnabled(Control(kDeleteId)));
            EXPECT_EQ(std::u16string(State().editedName), u"GammaDefault");
            // Only the link to the scheme is lost; the factors stay, so green is still shown at
            // 150.
            EXPECT_EQ(Position(kGammaTrackbarId), 150);
        },
    });
    EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, GammaPageSession, ::testing::Values(16u, 32u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             // Gives the test names the endings 16bpp and 32bpp; googletest
                             // accepts only letters, digits and underscores here.
                             return std::to_string(info.param) + "bpp";
                         });

}  // namespace
}  // namespace utility_test
