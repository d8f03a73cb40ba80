// The mixer each codec gets, enumerated as an application does: device
// caps, every line by index, by id, by component type and by target type,
// every control by line, by id and by type, held against the topology each
// fixture must give.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "audio/mixer/tests/mixer_fixtures.h"
#include "audio/mixer/tests/mixer_walk.h"
#include "audio/mixer/tests/model_topologies.h"
#include "audio/tests/driver_rig.h"
#include "platform/devmgr/audio_api.h"
#include "platform/registry.h"

namespace {

struct Variant {
    std::string what;
    sim::hda::CodecModel codec;
    std::optional<DWORD> masterVolSync;
    const Topology& expected;
};

std::vector<Variant> Variants() {
    std::vector<Variant> variants;
    for (unsigned model = 0; model < 12; ++model)
        variants.push_back({"model " + std::to_string(model), sim::hda::ModelFixture(model), std::nullopt,
                            ModelTopology(model)});
    // Two channels: the sources are CD, Microphone, Line In, Front Mic and
    // Front Speaker, controls 0-11 on the playback destination.
    variants.push_back({"model 0 with two channels", Model0TwoChannelFixture(), std::nullopt, Model0TwoChannels()});
    // Line In becomes source 1, keeps its id, and the control ids after
    // the microphone's shift down by two.
    variants.push_back(
        {"model 0 without a microphone", Model0WithoutMicrophoneFixture(), std::nullopt, Model0WithoutMicrophone()});
    // Six channels with master volume sync: the channel lines come first in
    // "Master Volume" and there is no "Multiple channel".
    variants.push_back({"model 4 with master volume sync", sim::hda::ModelFixture(4), 1, Model4MasterVolSync()});
    variants.push_back({"model 4 without master volume sync", sim::hda::ModelFixture(4), 0, ModelTopology(4)});
    return variants;
}

// Element by element, so a difference names its entry.
void ExpectSameList(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
        EXPECT_EQ(i < actual.size() ? actual[i] : "(none)", i < expected.size() ? expected[i] : "(none)")
            << "entry " << i;
}

size_t DestinationLines(const Topology& topology) {
    size_t count = 0;
    for (const std::string& line : topology.lines) count += line.find(".255 ") != std::string::npos;
    return count;
}

class MixerTopologyTest : public ::testing::Test {
protected:
    // Loads the driver on the variant's codec; the walk of its mixer.
    MixerWalk Load(const Variant& v) {
        rig_.emplace(v.codec);
        if (v.masterVolSync) platform::SetRegistryDword(kSonoriaDeviceKey, u"EnableMasterVolSync", *v.masterVolSync);
        EXPECT_TRUE(rig_->Load());
        EXPECT_TRUE(rig_->Open());
        return WalkMixer(rig_->Context());
    }
    std::optional<DriverRig> rig_;
};

TEST_F(MixerTopologyTest, EachCodecGivesTheTopologyItsFixtureMustGive) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.what);
        const MixerWalk walk = Load(v);
        EXPECT_EQ(walk.destinations, DestinationLines(v.expected));
        ExpectSameList(walk.lines, v.expected.lines);
        ExpectSameList(walk.controls, v.expected.controls);
        EXPECT_EQ(rig_->Context().masterVolSync, v.masterVolSync.value_or(0));
    }
}

TEST_F(MixerTopologyTest, TheDeviceCapsNameTheMixerAndCountItsDestinations) {
    const Variant v{"model 0", sim::hda::ModelFixture(0), std::nullopt, ModelTopology(0)};
    Load(v);
    MIXERCAPS caps{};
    ASSERT_EQ(mixerGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wMid, 1);
    EXPECT_EQ(caps.wPid, 17);
    EXPECT_EQ(caps.vDriverVersion, 0x100u);
    EXPECT_EQ(Narrow(caps.szPname), "Tamber_Sonoria");
    EXPECT_EQ(caps.fdwSupport, 0u);
    EXPECT_EQ(caps.cDestinations, 5u);
    EXPECT_EQ(mixerGetNumDevs(), 1u);
}

// The line kinds as the mixer presents them: channels, component type,
// target type, short name and flags for each name.
struct LineKind {
    DWORD channels, componentType, targetType;
    const char* shortName;
    DWORD flags;
};
const std::map<std::string, LineKind> kLineKinds = {
    {"CD", {2, 0x1005, 0, "CD", 0x80000001}},
    {"Microphone", {2, 0x1003, 0, "Microphone", 0x80000001}},
    {"Line In", {2, 0x1002, 0, "Line In", 0x80000001}},
    {"Front Mic", {2, 0x1003, 0, "Front Mic", 0x80000001}},
    {"Stereo Mixer", {2, 0x1008, 0, "Stereo Mixer", 0x80000001}},
    {"Front Speaker", {2, 0x1002, 0, "Front Speaker", 0x80000001}},
    {"Center/LFE", {2, 0x1002, 0, "Center/LFE", 0x80000001}},
    {"Side", {2, 0x1002, 0, "Side", 0x80000001}},
    {"Rear", {2, 0x1002, 0, "Rear", 0x80000001}},
    {"Front HP", {2, 0x1002, 0, "Front HP", 0x80000001}},
    {"Master Volume", {2, 0x0004, 1, "Master Volume", 0x00000001}},
    {"Recording Control", {2, 0x0007, 2, "Recording Contr", 0x00000001}},
    {"Multiple channel", {2, 0x0000, 1, "Multi-channel", 0x00000001}},
    {"Second Play", {2, 0x0000, 1, "Second Play", 0x00000001}},
    {"Second Capt", {2, 0x0000, 2, "Second Capt", 0x00000001}},
};

TEST_F(MixerTopologyTest, EveryLineIsFoundByItsIdAndCarriesItsKindsTypesNamesAndTarget) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.what);
        const MixerWalk walk = Load(v);
        for (const MIXERLINE& walked : walk.records) {
            SCOPED_TRACE(LineText(walked));
            MIXERLINE line = LineQuery();
            line.dwLineID = walked.dwLineID | 0xABCD0000;  // only the low 16 bits count
            line.dwUser = 0x5EED;
            ASSERT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
            EXPECT_EQ(LineText(line), LineText(walked));
            const auto kind = kLineKinds.find(Narrow(line.szName));
            ASSERT_NE(kind, kLineKinds.end());
            EXPECT_EQ(line.cChannels, kind->second.channels);
            EXPECT_EQ(line.dwComponentType, kind->second.componentType);
            EXPECT_EQ(line.Target.dwType, kind->second.targetType);
            EXPECT_EQ(Narrow(line.szShortName), kind->second.shortName);
            EXPECT_EQ(line.fdwLine, kind->second.flags);
            EXPECT_EQ(line.dwUser, 0x5EEDu);
            EXPECT_EQ(line.Target.dwDeviceID, 0u);
            EXPECT_EQ(line.Target.wMid, 1);
            EXPECT_EQ(line.Target.wPid, 17);
            EXPECT_EQ(line.Target.vDriverVersion, 0x100u);
            EXPECT_EQ(Narrow(line.Target.szPname), "Tamber_Sonoria");
        }
    }
}

// A type query answers the first line made of that type: sources are made
// before their destination, destinations in order, as the walk reaches them.
TEST_F(MixerTopologyTest, ComponentAndTargetTypeQueriesFindTheFirstLineOfTheType) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.what);
        const MixerWalk walk = Load(v);
        auto first = [&](auto matches) -> std::string {
            for (const MIXERLINE& line : walk.records)
                if (matches(line)) return LineText(line);
            return "not found";
        };
        for (DWORD type : {0x0000u, 0x0004u, 0x0007u, 0x1002u, 0x1003u, 0x1005u, 0x1008u, 0x1006u, 0x0005u}) {
            SCOPED_TRACE(testing::Message() << "component type " << std::hex << type);
            MIXERLINE line = LineQuery();
            line.dwComponentType = type;
            const MMRESULT result = mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
            const std::string expected = first([&](const MIXERLINE& l) { return l.dwComponentType == type; });
            EXPECT_EQ(result == MMSYSERR_NOERROR ? LineText(line) : "not found", expected);
            if (expected == "not found") {
                EXPECT_EQ(result, MMSYSERR_ERROR);
            }
        }
        for (DWORD target : {0u, 1u, 2u, 5u}) {
            SCOPED_TRACE(testing::Message() << "target type " << target);
            MIXERLINE line = LineQuery();
            line.Target.dwType = target;
            const MMRESULT result = mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_TARGETTYPE);
            const std::string expected = first([&](const MIXERLINE& l) { return l.Target.dwType == target; });
            EXPECT_EQ(result == MMSYSERR_NOERROR ? LineText(line) : "not found", expected);
        }
    }
}

TEST_F(MixerTopologyTest, EveryControlIsFoundByIdAndByItsLineAndType) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.what);
        const MixerWalk walk = Load(v);
        const CDriverContext& context = rig_->Context();
        for (DWORD id = 0; id < walk.controls.size(); ++id) {
            MIXERCONTROL control{};
            MIXERLINECONTROLS query = ControlsQuery(0, 1, &control);
            query.dwControlID = id;
            ASSERT_EQ(mixerGetLineControls(nullptr, &query, MIXER_GETLINECONTROLSF_ONEBYID), MMSYSERR_NOERROR);
            EXPECT_EQ(ControlText(context, control, query.dwLineID), walk.controls[id]);
            EXPECT_EQ(control.cbStruct, sizeof(MIXERCONTROL));
        }
        for (const MIXERLINE& line : walk.records) {
            const struct {
                DWORD type;
                const char* kind;
            } types[] = {{MIXERCONTROL_CONTROLTYPE_VOLUME, "volume"},
                         {MIXERCONTROL_CONTROLTYPE_MUTE, "mute"},
                         {MIXERCONTROL_CONTROLTYPE_MUX, "mux"}};
            for (const auto& t : types) {
                SCOPED_TRACE(LineText(line) + ", " + t.kind);
                // The first control of the walk on this line of this kind.
                // Appended piece by piece: GCC 12 at -O3 misreads `" " + string` as an overlapping copy.
                std::string key(1, ' ');
                key.append(LineText(line).substr(LineText(line).find("0x"), 6)).append(" ").append(t.kind).append(" ");
                std::string expected = "none";
                for (const std::string& text : walk.controls)
                    if (text.find(key) != std::string::npos) {
                        expected = text;
                        break;
                    }
                MIXERCONTROL control{};
                MIXERLINECONTROLS query = ControlsQuery(line.dwLineID, 1, &control);
                query.dwControlType = t.type;
                const MMRESULT result = mixerGetLineControls(nullptr, &query, MIXER_GETLINECONTROLSF_ONEBYTYPE);
                EXPECT_EQ(result == MMSYSERR_NOERROR ? ControlText(context, control, line.dwLineID) : "none", expected);
                if (expected == "none") {
                    EXPECT_EQ(result, MMSYSERR_INVALPARAM);
                }
            }
        }
    }
}

}  // namespace
