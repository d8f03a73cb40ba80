// The front headphone source through its private request, per model: the
// selectors and mutes it writes on the board, the selection read back, the
// channel maximum the next stream open sees, and the mixer control that
// follows the DAC the headphone runs on.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "audio/mixer/tests/mixer_details.h"
#include "audio/tests/driver_rig.h"
#include "platform/devmgr/audio_api.h"

namespace {

using sim::hda::AmpKey;
using sim::hda::ModelRoleNode;

constexpr DWORD kSelect = 0x26201C;
constexpr DWORD kSelected = 0x262020;
constexpr WORD kFrontHpLine = 0x8D83;
constexpr WORD kSideLine = 0x8C82;

class FrontHeadphone : public ::testing::Test {
protected:
    void Start(unsigned model, std::vector<sim::hda::NodeModel> extra = {}) {
        model_ = model;
        rig_.emplace(sim::hda::ModelFixture(model, sim::hda::ModelIdentity(model), std::move(extra)));
        ASSERT_TRUE(rig_->Load());
        ASSERT_TRUE(rig_->Open());
    }
    BOOL Select(DWORD mode) { return rig_->IoControl(kSelect, &mode, sizeof mode, nullptr, 0, nullptr); }
    std::optional<DWORD> Selected() {
        DWORD value = 0xCCCCCCCC;
        if (!rig_->IoControl(kSelected, nullptr, 0, &value, sizeof value, nullptr)) return std::nullopt;
        return value;
    }
    sim::hda::NodeModel& Node(BYTE nid) { return *rig_->Hda().Codecs().At(0)->Node(nid); }
    BYTE Mute(BYTE nid, bool output, bool right, unsigned index) {
        return Node(nid).amps.at(AmpKey(output, right, index)) >> 7;
    }
    // Whether an 8-channel stream would open now.
    MMRESULT QueryChannels(WORD channels) {
        WAVEFORMATEXTENSIBLE format{};
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.nChannels = channels;
        format.Format.nSamplesPerSec = 48000;
        format.Format.wBitsPerSample = 16;
        format.Format.nBlockAlign = static_cast<WORD>(2 * channels);
        format.Format.nAvgBytesPerSec = 48000 * format.Format.nBlockAlign;
        format.Format.cbSize = sizeof format - sizeof format.Format;
        format.Samples.wValidBitsPerSample = 16;
        format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        return waveOutOpen(nullptr, 0, &format.Format, 0, 0, WAVE_FORMAT_QUERY);
    }
    MIXERCONTROL Control(WORD lineId, DWORD type) {
        MIXERCONTROL control{};
        MIXERLINECONTROLS query{};
        query.cbStruct = sizeof query;
        query.dwLineID = lineId;
        query.dwControlType = type;
        query.cControls = 1;
        query.cbmxctrl = sizeof control;
        query.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControls(nullptr, &query, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
        return control;
    }

    unsigned model_ = 0;
    std::optional<DriverRig> rig_;
};

// Model 9 switches between the two inputs of the mixer 0x1B, one-step
// switches each, and selects input 2 of 0x34 for its own output.
TEST_F(FrontHeadphone, Model9SelectsTwoOn0x34AndSwitchesTheInputsOf0x1B) {
    sim::hda::NodeModel switches = sim::hda::MakeNode(0x1B, sim::hda::NodeKind::Mixer, {0x2B, 0x2A});
    switches.parameters[sim::hda::kInputAmpCaps] = 0x80000100;
    Start(9, {sim::hda::MakeNode(0x34, sim::hda::NodeKind::Selector, {0x08, 0x09, 0x0B}), switches});
    // Anything but 1 asks for selection 0.
    for (DWORD mode : {1u, 0u, 1u, 7u}) {
        SCOPED_TRACE(mode);
        const bool own = mode == 1;
        ASSERT_TRUE(Select(mode));
        EXPECT_EQ(Node(0x34).state[0xF01], own ? 2u : 0u);
        for (bool right : {false, true}) {
            EXPECT_EQ(Mute(0x1B, false, right, 0), own ? 0 : 1);
            EXPECT_EQ(Mute(0x1B, false, right, 1), own ? 1 : 0);
        }
        EXPECT_EQ(Selected(), std::optional<DWORD>(own ? 1 : 0));
    }
}

TEST_F(FrontHeadphone, Model5CountsItsSelectorTheOtherWayRound) {
    Start(5);
    const BYTE pin = ModelRoleNode(5, 4);
    ASSERT_TRUE(Select(1));
    EXPECT_EQ(Node(pin).state[0xF01], 0u);
    EXPECT_EQ(Selected(), std::optional<DWORD>(1));
    ASSERT_TRUE(Select(0));
    EXPECT_EQ(Node(pin).state[0xF01], 1u);
    EXPECT_EQ(Selected(), std::optional<DWORD>(0));
}

// Model 0 runs the headphone on the side pair's DAC: selection 1 takes the
// side pair from the multichannel output (eight channels to six) and mutes
// its mixer 0x1B; selection 0 gives both back.
TEST_F(FrontHeadphone, Model0TakesTheSidePairForTheHeadphoneAndGivesItBack) {
    Start(0);
    const BYTE side = ModelRoleNode(0, 21);
    const BYTE pin = ModelRoleNode(0, 4);
    // A side volume above the lowest step, which would mute by itself.
    const MIXERCONTROL volume = Control(kSideLine, MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_EQ(SetControlValues(volume.dwControlID, {0x8000, 0x8000}, 2), MMSYSERR_NOERROR);
    ASSERT_EQ(Mute(side, true, false, 0), 0);
    const BYTE gain = Node(side).amps.at(AmpKey(true, false, 0)) & 0x7F;
    ASSERT_EQ(QueryChannels(8), MMSYSERR_NOERROR);

    ASSERT_TRUE(Select(1));
    EXPECT_EQ(Node(pin).state[0xF01], 1u);
    EXPECT_EQ(QueryChannels(8), WAVERR_BADFORMAT);
    EXPECT_EQ(QueryChannels(6), MMSYSERR_NOERROR);
    for (bool right : {false, true}) {
        EXPECT_EQ(Mute(side, true, right, 0), 1);
        EXPECT_EQ(Node(side).amps.at(AmpKey(true, right, 0)) & 0x7F, gain) << "the gain stays";
    }
    EXPECT_EQ(Selected(), std::optional<DWORD>(1));

    // A second selection 1 neither lowers the maximum again nor takes its
    // own mute for the user's.
    ASSERT_TRUE(Select(1));
    EXPECT_EQ(QueryChannels(6), MMSYSERR_NOERROR);
    EXPECT_EQ(QueryChannels(8), WAVERR_BADFORMAT);

    ASSERT_TRUE(Select(0));
    EXPECT_EQ(Node(pin).state[0xF01], 0u);
    EXPECT_EQ(QueryChannels(8), MMSYSERR_NOERROR);
    for (bool right : {false, true}) {
        EXPECT_EQ(Mute(side, true, right, 0), 0);
        EXPECT_EQ(Node(side).amps.at(AmpKey(true, right, 0)) & 0x7F, gain);
    }
    EXPECT_EQ(Selected(), std::optional<DWORD>(0));
}

// A side pair the user muted stays muted when the headphone gives it back.
TEST_F(FrontHeadphone, Model0KeepsTheUsersSideMuteOverTheSelection) {
    Start(0);
    const BYTE side = ModelRoleNode(0, 21);
    const MIXERCONTROL volume = Control(kSideLine, MIXERCONTROL_CONTROLTYPE_VOLUME);
    const MIXERCONTROL mute = Control(kSideLine, MIXERCONTROL_CONTROLTYPE_MUTE);
    ASSERT_EQ(SetControlValues(volume.dwControlID, {0x8000, 0x8000}, 2), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(mute.dwControlID, {1}, 1), MMSYSERR_NOERROR);
    ASSERT_TRUE(Select(1));
    ASSERT_TRUE(Select(0));
    EXPECT_EQ(Mute(side, true, false, 0), 1);
    EXPECT_EQ(Mute(side, true, true, 0), 1);
}

// On models 5 and 7 the mixer's "Front HP Volume" follows the headphone:
// the headphone DAC while it runs on its own, the front DAC otherwise.
TEST_F(FrontHeadphone, OnModels5And7TheFrontHpVolumeDrivesTheDacTheHeadphoneRunsOn) {
    for (unsigned model : {5u, 7u}) {
        SCOPED_TRACE(model);
        Start(model);
        for (DWORD mode : {1u, 0u, 1u}) {
            SCOPED_TRACE(mode);
            ASSERT_TRUE(Select(mode));
            const BYTE driven = ModelRoleNode(model, mode == 1 ? 1 : 0);
            const BYTE other = ModelRoleNode(model, mode == 1 ? 0 : 1);
            const MIXERCONTROL control = Control(kFrontHpLine, MIXERCONTROL_CONTROLTYPE_VOLUME);
            const DWORD field = Node(driven).parameters.at(sim::hda::kOutputAmpCaps) >> 8 & 0x7F;
            EXPECT_EQ(control.Metrics.cSteps, field + 1);
            const auto otherBefore = Node(other).amps;
            for (DWORD value : {0x2000u, 0xE000u}) {
                ASSERT_EQ(SetControlValues(control.dwControlID, {value, value}, 2), MMSYSERR_NOERROR);
                const DWORD unit = 0xFFFF / (field + 1);
                const DWORD expected = std::min<DWORD>(value + unit / 2, 0xFFFF) / unit - 1;
                EXPECT_EQ(Node(driven).amps.at(AmpKey(true, false, 0)) & 0x7F, expected);
                EXPECT_EQ(Node(driven).amps.at(AmpKey(true, true, 0)) & 0x7F, expected);
            }
            EXPECT_EQ(Node(other).amps, otherBefore);
        }
        rig_.reset();
    }
}

// Elsewhere the control keeps the headphone pin.
TEST_F(FrontHeadphone, OnOtherModelsTheFrontHpVolumeStaysOnTheHeadphonePin) {
    Start(0);
    const MIXERCONTROL before = Control(kFrontHpLine, MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_TRUE(Select(1));
    const MIXERCONTROL after = Control(kFrontHpLine, MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_EQ(after.Metrics.cSteps, before.Metrics.cSteps);
    const BYTE pin = ModelRoleNode(0, 4);
    ASSERT_EQ(SetControlValues(after.dwControlID, {0xE000, 0xE000}, 2), MMSYSERR_NOERROR);
    const DWORD field = Node(pin).parameters.at(sim::hda::kOutputAmpCaps) >> 8 & 0x7F;
    const DWORD unit = 0xFFFF / (field + 1);
    EXPECT_EQ(Node(pin).amps.at(AmpKey(true, false, 0)) & 0x7F, (0xE000 + unit / 2) / unit - 1);
}

}  // namespace
