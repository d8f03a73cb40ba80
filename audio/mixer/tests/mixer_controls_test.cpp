// Control values through the mixer client on each model's simulated codec:
// what each set does to the board's amplifiers and selector, what each get
// answers, the mirror writes some codecs need, change notifications to the
// open handles, persistence over a reload, and the details records that do
// not fit what would be read or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/mixer/tests/mixer_details.h"
#include "audio/mixer/tests/mixer_fixtures.h"
#include "audio/mixer/tests/mixer_walk.h"
#include "audio/mixer/tests/model_topologies.h"
#include "audio/tests/driver_rig.h"
#include "platform/devmgr/audio_api.h"
#include "platform/registry.h"

namespace {

using sim::hda::AmpKey;

// A control as the topology fixture states it: "9 0xFF80 volume Master
// Volume steps=43 node=0x1F out[0]".
struct ControlRow {
    DWORD id = 0;
    DWORD lineId = 0;
    std::string kind;
    std::string name;
    BYTE node = 0;
    bool output = false;
    unsigned index = 0;
};

ControlRow ParseControl(const std::string& text) {
    ControlRow row;
    size_t at = 0;
    row.id = std::stoul(text, &at);
    const size_t lineStart = text.find("0x", at);
    row.lineId = std::stoul(text.substr(lineStart), nullptr, 16);
    const size_t kindStart = text.find(' ', lineStart) + 1;
    const size_t kindEnd = text.find(' ', kindStart);
    row.kind = text.substr(kindStart, kindEnd - kindStart);
    // The name ends where " steps=" begins. A row without that field would take the whole rest of
    // the text as its name, and Named would then not find it.
    const size_t steps = text.find(" steps=");
    row.name = text.substr(kindEnd + 1, steps - kindEnd - 1);
    const size_t node = text.find("node=0x");
    // The 7 skips "node=0x" itself; the hex digits end at the space that leads to the side.
    row.node = static_cast<BYTE>(std::stoul(text.substr(node + 7), nullptr, 16));
    const size_t side = text.find(' ', node) + 1;
    // Whatever does not begin with "out" counts as an input amplifier.
    row.output = text.compare(side, 3, "out") == 0;
    row.index = std::stoul(text.substr(text.find('[', side) + 1));
    return row;
}

std::vector<ControlRow> Controls(const Topology& topology) {
    std::vector<ControlRow> rows;
    for (const std::string& text : topology.controls) rows.push_back(ParseControl(text));
    return rows;
}

// A name is looked up together with its line. The result refers into `rows`, so callers that pass
// a temporary vector copy the row, or read its id, in the same statement. A miss records a failure
// without stopping the test and hands back the first row, so `rows` must not be empty.
const ControlRow& Named(const std::vector<ControlRow>& rows, const std::string& name, DWORD lineId) {
    for (const ControlRow& row : rows)
        if (row.name == name && row.lineId == lineId) return row;
    ADD_FAILURE() << "no control " << name;
    return rows.front();
}

// Every amplifier register on the board: (node, AmpKey) -> gain and mute.
using AmpState = std::map<std::pair<BYTE, WORD>, BYTE>;

// Takes a copy, so a snapshot from before a set stays as it was while the board moves on. A
// register with no entry in the node's map has none here either, which is why callers use count()
// on the earlier snapshot before at().
AmpState BoardAmps(const sim::hda::Codec& codec) {
    AmpState state;
    for (const sim::hda::NodeModel& node : codec.Model().nodes)
        for (const auto& [key, value] : node.amps) state[{node.nid, key}] = value;
    return state;
}

// Compares both ways: the first loop finds registers that are new or hold another value, the
// second those that are gone. A register written with the value it already held does not show up.
std::set<std::pair<BYTE, WORD>> ChangedAmps(const AmpState& before, const AmpState& after) {
    std::set<std::pair<BYTE, WORD>> changed;
    for (const auto& [key, value] : after)
        if (auto it = before.find(key); it == before.end() || it->second != value) changed.insert(key);
    for (const auto& [key, value] : before)
        if (!after.count(key)) changed.insert(key);
    return changed;
}

// Gives the text for failure messages: node 0x1F with key 0x200 reads " 1F:200".
std::string Describe(const std::set<std::pair<BYTE, WORD>>& keys) {
    std::string text;
    char buffer[32];
    for (const auto& [nid, key] : keys) {
        std::snprintf(buffer, sizeof buffer, " %02X:%03X", nid, key);
        text += buffer;
    }
    return text;
}

// The volume unit of an amplifier as the HD Audio capabilities give it:
// 65535 over the steps a user adjusts (field + 1, or field - 7 on the
// analog mixer).
DWORD Unit(sim::hda::Codec& codec, unsigned model, BYTE nid, bool output) {
    // The node must exist and carry the amplifier parameter for the side asked for: the pointer is
    // used unchecked and at() throws on a missing entry.
    const sim::hda::NodeModel* node = codec.Node(nid);
    const DWORD caps = node->parameters.at(output ? sim::hda::kOutputAmpCaps : sim::hda::kInputAmpCaps);
    // The shift binds before the mask, so this is bits 8 to 14 of the capabilities, the step count
    // field. A field of 42 means 43 steps and a unit of 65535 / 43 = 1524.
    const int field = caps >> 8 & 0x7F;
    // Role 2 is the analog mixer. There a field of 31 leaves 24 steps and a unit of 2730; the
    // field has to be above 7 for the division to make sense.
    const int n = nid == sim::hda::ModelRoleNode(model, 2) ? field - 7 : field + 1;
    return 0xFFFF / static_cast<DWORD>(n);
}

// The register gain a value gives: the value rounded to the nearest step,
// one below it on the maker's codecs.
BYTE RegisterGain(DWORD value, DWORD unit) {
    // With 43 steps (unit 1524), 0x5000 is 20480: 20480 + 762 = 21242, which holds 13 whole units,
    // so the register gets 12. 0xB000 is 45056 and gives 30 units, register 29. The cap keeps the
    // rounded sum within 16 bits.
    const DWORD gain = std::min<DWORD>(value + unit / 2, 0xFFFF) / unit;
    // Zero steps and one step both end at register 0, so the subtraction cannot wrap round.
    return static_cast<BYTE>(gain >= 1 ? gain - 1 : 0);
}

// One call of the callback, with its arguments as they came and the thread it ran on, so a test
// can check who was told, of what, and from where.
struct Notification {
    HANDLE mixer;
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR param1;
    DWORD_PTR param2;
    std::thread::id thread;
};

// Guards the list below, which is shared by the callback and the tests and outlives a single test.
// Both are at namespace scope because the callback is a plain function with no fixture to reach.
std::mutex notificationLock;
std::vector<Notification> notifications;

// Has the signature mixerOpen expects for CALLBACK_FUNCTION; tests pass its address as a
// DWORD_PTR. The thread id must be taken here, inside the call, since the test reads the record
// only later.
void RecordNotification(HANDLE mixer, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) {
    std::lock_guard guard(notificationLock);
    notifications.push_back({mixer, message, instance, param1, param2, std::this_thread::get_id()});
}

// Empties the list as it returns it, so each call answers only what was heard since the call
// before.
std::vector<Notification> TakeNotifications() {
    std::lock_guard guard(notificationLock);
    return std::exchange(notifications, {});
}

class MixerControlsTest : public ::testing::Test {
protected:
    // Brings up a rig with the given codec, or the model's own fixture if there is none, and loads
    // and opens the driver. It must return void because the ASSERT macros return from it. Tests
    // that need other registry values before the load build the rig themselves.
    void Start(unsigned model, std::optional<sim::hda::CodecModel> codec = std::nullopt, DWORD frontPath = 0) {
        model_ = model;
        rig_.emplace(codec ? std::move(codec) : std::optional(sim::hda::ModelFixture(model)));
        // Written before Load so that the value is there when the driver starts. A frontPath of 0
        // leaves the value unset; it does not store a zero.
        if (frontPath) platform::SetRegistryDword(kSonoriaDeviceKey, u"FrontVolCtrlAAPathForAU11", frontPath);
        ASSERT_TRUE(rig_->Load());
        ASSERT_TRUE(rig_->Open());
        // Drops whatever an earlier test left in the shared list, so later counts start from
        // nothing.
        TakeNotifications();
    }
    // The simulated codec belongs to the rig, not to the loaded driver: it can still be reached
    // after Unload, which the reload test relies on. The reference is good as long as rig_ holds
    // the same rig.
    sim::hda::Codec& Board() { return *rig_->Hda().Codecs().At(0); }
    BYTE Role(unsigned role) const { return sim::hda::ModelRoleNode(model_, role); }
    // Asks through the client by line id, with no handle. Tests need the count because a
    // one-channel line answers a two-channel get differently.
    DWORD LineChannels(DWORD lineId) {
        MIXERLINE line = LineQuery();
        line.dwLineID = lineId;
        EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
        return line.cChannels;
    }
    // The record selector's current input on the board.
    DWORD SelectedInput() { return Board().Node(Role(7))->state[0xF01]; }
    // The index of `nid` in the record selector's connection list.
    DWORD SelectorIndexOf(BYTE nid) {
        const std::vector<BYTE>& list = Board().Node(Role(7))->connections;
        // A node that is not in the list gives the list's size, which is no valid input, so a
        // comparison with SelectedInput cannot match by chance.
        return static_cast<DWORD>(std::find(list.begin(), list.end(), nid) - list.begin());
    }
    // Where a control's amplifier sits on the board: the first ADC's
    // hardware amplifier is the selected source's, at index 0.
    std::optional<unsigned> BoardIndex(const ControlRow& row, bool mute) {
        // Output amplifiers have a single entry, at index 0.
        if (row.output) return 0;
        // Role 5 is the first ADC. On other nodes the index in the fixture is also the index on
        // the board.
        if (row.node != Role(5)) return row.index;
        // The ADC has one amplifier for all its sources, while the topology gives each source its
        // own row, with row.index as its selector position. A mute always acts on that amplifier;
        // a volume does so only while its source is selected. Otherwise the answer is nullopt: the
        // set must leave the board alone.
        if (mute || row.index == SelectedInput()) return 0;
        return std::nullopt;
    }

    unsigned model_ = 0;
    std::optional<DriverRig> rig_;
};

// The two channels get different values, 20480 and 45056, so swapped or merged channels show up.
// Both lie well away from 0 and 0xFFFF, where rounding and limits would hide an error.
constexpr DWORD kLeft = 0x5000;
constexpr DWORD kRight = 0xB000;

// The parameter is the model number, which the test passes on to Start.
class EachModel : public MixerControlsTest, public testing::WithParamInterface<unsigned> {};

// Each volume and mute control changes its own amplifier on the board, in
// both channels, and nothing else (the mirrors of the pin-pair devices
// aside, which have their own test); a get answers within one step of
// what was set, a mute 1 only while both channels are muted.
TEST_P(EachModel, EachVolumeAndMuteDrivesExactlyItsAmplifierAndReadsBack) {
    const unsigned model = GetParam();
    Start(model);
    // Nodes that may change along with another control on these two models. They are only left out
    // of the comparison here; which of them must change is checked by MirrorWrites.
    const std::set<BYTE> pinPairMirrors =
        model == 8 || model == 10 ? std::set<BYTE>{0x26, 0x28, 0x31, 0x33} : std::set<BYTE>{};
    // Volumes first: a mute of an amplifier at its lowest step stays on.
    std::vector<ControlRow> rows = Controls(ModelTopology(model));
    // The stable form keeps the fixture's order within the volumes and within the rest.
    std::stable_partition(rows.begin(), rows.end(), [](const ControlRow& r) { return r.kind == "volume"; });
    for (const ControlRow& row : rows) {
        // Selectors are skipped, as they drive no amplifier of their own.
        if (row.kind != "volume" && row.kind != "mute") continue;
        SCOPED_TRACE(testing::Message() << "model " << model << " control " << row.id << " " << row.name);
        const bool mute = row.kind == "mute";
        const std::optional<unsigned> index = BoardIndex(row, mute);
        // Reads *index, so it may be called only where there is one. Mutes always have one; the
        // volume branch tests `index` first.
        auto key = [&](bool right) { return std::pair{row.node, AmpKey(row.output, right, *index)}; };
        auto keep = [&](std::set<std::pair<BYTE, WORD>> changed) {
            // The row's own node stays in the set even when it is one of the mirror pins, so a
            // control on such a pin is still checked for touching the wrong register.
            std::erase_if(changed, [&](const auto& k) { return k.first != row.node && pinPairMirrors.count(k.first); });
            return changed;
        };

        if (!mute) {
            const AmpState before = BoardAmps(Board());
            ASSERT_EQ(SetControlValues(row.id, {kLeft, kRight}, 2), MMSYSERR_NOERROR);
            const AmpState after = BoardAmps(Board());
            const DWORD unit = Unit(Board(), model, row.node, row.output);
            std::set<std::pair<BYTE, WORD>> expected;
            // Without a board index, `expected` stays empty and the comparison below demands that
            // no amplifier moved at all.
            if (index) {
                // The mask drops bit 7, the mute bit, and leaves the gain.
                EXPECT_EQ(after.at(key(false)) & 0x7F, RegisterGain(kLeft, unit));
                EXPECT_EQ(after.at(key(true)) & 0x7F, RegisterGain(kRight, unit));
                // A register counts as expected only if it is new or its value differs, because
                // ChangedAmps does not report one that already held the gain.
                for (bool right : {false, true})
                    if (before.count(key(right)) == 0 || before.at(key(right)) != after.at(key(right)))
                        expected.insert(key(right));
            }
            EXPECT_EQ(keep(ChangedAmps(before, after)), expected) << Describe(ChangedAmps(before, after));
            // The read-back is checked for unselected sources too: their value is not on the
            // board, so the answer has to come from what the driver remembers.
            const std::vector<DWORD> got = GetControlValues(row.id, 2);
            // On a one-channel line the second value comes back near kLeft, not kRight.
            const bool stereoLine = LineChannels(row.lineId) == 2;
            // Rounding to a step allows a difference: with a unit of 1524, 20480 is held as 13
            // steps and reads back as 19812, which is 668 off.
            EXPECT_LE(std::abs(static_cast<int>(got[0]) - static_cast<int>(kLeft)), static_cast<int>(unit));
            EXPECT_LE(std::abs(static_cast<int>(got[1]) - static_cast<int>(stereoLine ? kRight : kLeft)),
                      static_cast<int>(unit));
            continue;
        }
        // On first, then off, so that the second pass has a mute to undo. One value is given for
        // the whole line and has to reach both channels.
        for (DWORD value : {1u, 0u}) {
            const AmpState before = BoardAmps(Board());
            ASSERT_EQ(SetControlValues(row.id, {value}, 1), MMSYSERR_NOERROR);
            const AmpState after = BoardAmps(Board());
            std::set<std::pair<BYTE, WORD>> expected;
            for (bool right : {false, true}) {
                // The register is one byte, so shifting by 7 leaves just the mute bit, 0 or 1.
                EXPECT_EQ(after.at(key(right)) >> 7, value) << (right ? "right" : "left");
                // The gain stays.
                if (before.count(key(right))) {
                    EXPECT_EQ(after.at(key(right)) & 0x7F, before.at(key(right)) & 0x7F);
                }
                if (before.count(key(right)) == 0 || before.at(key(right)) != after.at(key(right)))
                    expected.insert(key(right));
            }
            EXPECT_EQ(keep(ChangedAmps(before, after)), expected) << Describe(ChangedAmps(before, after));
            EXPECT_EQ(GetControlValues(row.id, 1)[0], value);
        }
    }
}

// The upper end of Range is not included: the models run from 0 to 11.
INSTANTIATE_TEST_SUITE_P(Models, EachModel, testing::Range(0u, 12u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return "Model" + std::to_string(info.param);
                         });

// Model 0's Master Volume sits on the front pin (0x1F, 43 steps).
TEST_F(MixerControlsTest, AOneChannelQueryOfAStereoLineAnswersTheMeanOfItsChannels) {
    Start(0);
    const ControlRow master = Named(Controls(ModelTopology(0)), "Master Volume", 0xFF80);
    // With 43 steps of 1524, 30000 rounds to 20 steps (30480) and 10000 to 7 steps (10668). The
    // one-channel answer is then (30480 + 10668) / 2 = 20574, within one unit of 20000.
    ASSERT_EQ(SetControlValues(master.id, {30000, 10000}, 2), MMSYSERR_NOERROR);
    // What the board holds, in the 16-bit scale: gain (register + 1) times the unit.
    const DWORD unit = Unit(Board(), 0, master.node, true);
    // Undoes RegisterGain: the register holds one less than the number of steps.
    const DWORD left = ((Board().Node(master.node)->amps.at(AmpKey(true, false, 0)) & 0x7F) + 1u) * unit;
    const DWORD right = ((Board().Node(master.node)->amps.at(AmpKey(true, true, 0)) & 0x7F) + 1u) * unit;
    EXPECT_EQ(GetControlValues(master.id, 2), (std::vector<DWORD>{left, right}));
    EXPECT_EQ(GetControlValues(master.id, 1), (std::vector<DWORD>{(left + right) / 2}));
    // The lines above take their figures from the board and would agree even if the set had stored
    // a wrong gain; this one ties the result back to the values asked for.
    EXPECT_NEAR(static_cast<double>((left + right) / 2), 20000.0, unit);
}

// A mute reads 1 only while both channels are: a start-up value may mute one.
TEST_F(MixerControlsTest, AMuteReadsOneOnlyWhenBothChannelsAreMuted) {
    // Start is not used, because the two registry values must be written between building the rig
    // and loading the driver. model_ keeps its initial 0, which matches this fixture.
    rig_.emplace(sim::hda::ModelFixture(0));
    // The front pin's left channel muted at gain 20, the right one not.
    platform::SetRegistryDword(kSonoriaDeviceKey, u"AU10_MasterFrontVolumeL", 0xA000 | 0x80 | 20);
    // The values have the layout of the HD Audio amplifier set payload: bit 15 output, bit 13
    // left, bit 12 right, bit 7 mute, gain below. So 0x9014 is the right channel at gain 20 and
    // 0xA094 the left one at gain 20, muted.
    platform::SetRegistryDword(kSonoriaDeviceKey, u"AU10_MasterFrontVolumeR", 0x9000 | 20);
    ASSERT_TRUE(rig_->Load());
    ASSERT_TRUE(rig_->Open());
    const ControlRow master = Named(Controls(ModelTopology(0)), "Master Mute", 0xFF80);
    // Makes sure the mixed state is really there; without it, the 0 read next could simply mean
    // that neither channel was muted.
    ASSERT_EQ(Board().Node(master.node)->amps.at(AmpKey(true, false, 0)) >> 7, 1) << "the start-up value took";
    EXPECT_EQ(GetControlValues(master.id, 1)[0], 0u);
    ASSERT_EQ(SetControlValues(master.id, {1}, 1), MMSYSERR_NOERROR);
    EXPECT_EQ(GetControlValues(master.id, 1)[0], 1u);
}

// Model 0's recording destination: Stereo Mixer, CD, Microphone, Line In
// and Front Mic, in that order, over the record selector 0x18 and ADC0 0x15.
TEST_F(MixerControlsTest, RecordSelectMovesTheSelectorAndLoadsTheSourcesRememberedGain) {
    Start(0);
    const std::vector<ControlRow> rows = Controls(ModelTopology(0));
    const ControlRow select = Named(rows, "Record Select", 0xFF81);
    const ControlRow micVolume = Named(rows, "Mic In Volume", 0x8681);
    const BYTE adc = Role(5);
    // Needed for the next step: with the microphone already selected, the volume set would rightly
    // reach the ADC and the check for no change would fail.
    ASSERT_NE(SelectedInput(), SelectorIndexOf(Role(9))) << "the microphone must not be selected yet";

    // Set while another source is selected: kept for the microphone only.
    const AmpState before = BoardAmps(Board());
    ASSERT_EQ(SetControlValues(micVolume.id, {0x4000, 0x4000}, 2), MMSYSERR_NOERROR);
    EXPECT_TRUE(ChangedAmps(before, BoardAmps(Board())).empty());

    // One channel with five items, one for each source in the line order. Moving the selector has
    // to load the gain that was only remembered until now.
    ASSERT_EQ(SetControlValues(select.id, {0, 0, 1, 0, 0}, 1, 5), MMSYSERR_NOERROR);
    EXPECT_EQ(SelectedInput(), SelectorIndexOf(Role(9)));
    const BYTE expected = RegisterGain(0x4000, Unit(Board(), 0, adc, false));
    // Index 0 on the ADC, whatever the source: see BoardIndex.
    EXPECT_EQ(Board().Node(adc)->amps.at(AmpKey(false, false, 0)) & 0x7F, expected);
    EXPECT_EQ(Board().Node(adc)->amps.at(AmpKey(false, true, 0)) & 0x7F, expected);
    EXPECT_EQ(GetControlValues(select.id, 1, 5), (std::vector<DWORD>{0, 0, 1, 0, 0}));

    // The line-in pin, then the analog mixer.
    ASSERT_EQ(SetControlValues(select.id, {0, 0, 0, 1, 1}, 1, 5), MMSYSERR_NOERROR) << "the first non-zero wins";
    EXPECT_EQ(SelectedInput(), SelectorIndexOf(Role(10)));
    EXPECT_EQ(GetControlValues(select.id, 1, 5), (std::vector<DWORD>{0, 0, 0, 1, 0}));
    ASSERT_EQ(SetControlValues(select.id, {1, 0, 0, 0, 0}, 1, 5), MMSYSERR_NOERROR);
    EXPECT_EQ(SelectedInput(), SelectorIndexOf(Role(2)));
}

TEST_F(MixerControlsTest, ARecordSelectOfAllZerosChangesNothingButStillNotifies) {
    Start(0);
    const ControlRow select = Named(Controls(ModelTopology(0)), "Record Select", 0xFF81);
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(&RecordNotification), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    const DWORD selected = SelectedInput();
    const AmpState amps = BoardAmps(Board());
    // Clears the verbs of the load and open, so the log holds only what the set sends.
    rig_->Hda().Codecs().ClearLog();
    EXPECT_EQ(SetControlValues(select.id, {0, 0, 0, 0, 0}, 1, 5), MMSYSERR_NOERROR);
    EXPECT_EQ(SelectedInput(), selected);
    EXPECT_TRUE(ChangedAmps(amps, BoardAmps(Board())).empty());
    // 0xB reads an amplifier and verbs of the form 0xFxx are the HD Audio get verbs. Anything else
    // in the log would be a write to the codec, even one that repeats the old value and so leaves
    // the state the same.
    for (const sim::hda::VerbLogEntry& entry : rig_->Hda().Codecs().Log())
        EXPECT_TRUE(entry.verb == 0xB || (entry.verb & 0xF00) == 0xF00) << "set verb " << entry.verb;
    EXPECT_EQ(TakeNotifications().size(), 1u);
    mixerClose(mixer);
}

TEST_F(MixerControlsTest, TheListTextNamesEachRecordingSourceWithItsLineId) {
    Start(0);
    const ControlRow select = Named(Controls(ModelTopology(0)), "Record Select", 0xFF81);
    auto entries = std::make_unique<MIXERCONTROLDETAILS_LISTTEXT[]>(5);
    // The item size is that of a whole list text entry, and the item count is the number of
    // sources.
    MIXERCONTROLDETAILS details = DetailsRecord(select.id, 1, 5, sizeof entries[0], entries.get());
    ASSERT_EQ(mixerGetControlDetails(nullptr, &details, MIXER_GETCONTROLDETAILSF_LISTTEXT), MMSYSERR_NOERROR);
    // The sources of destination 1 as the topology gives them: "1.k 0xID Name".
    std::vector<std::string> lines;
    // rfind with position 0 tests for a prefix. Rows beginning "1.255" are no recording source and
    // are left out, which leaves the five that the selector's items stand for.
    for (const std::string& line : ModelTopology(0).lines)
        if (line.rfind("1.", 0) == 0 && line.rfind("1.255", 0) != 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    for (DWORD k = 0; k < 5; ++k) {
        SCOPED_TRACE(lines[k]);
        const DWORD id = std::stoul(lines[k].substr(lines[k].find("0x")), nullptr, 16);
        EXPECT_EQ(entries[k].dwParam1, id);
        MIXERLINE line = LineQuery();
        line.dwLineID = id;
        // The expected type and short name come from the line query, so the list text is held to
        // what the same client reports for that line.
        ASSERT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
        EXPECT_EQ(entries[k].dwParam2, line.dwComponentType);
        EXPECT_EQ(Narrow(entries[k].szName), Narrow(line.szShortName));
    }
}

// ---- Mirror writes ---------------------------------------------------------

struct MirrorCase {
    // One control on one codec variant. An empty codec means the model's own fixture, and an empty
    // `mirrors` list means that no node besides the control's own may change.
    const char* what;
    unsigned model;
    std::optional<sim::hda::CodecModel> codec;
    DWORD frontPath;
    const char* control;
    DWORD lineId;
    std::vector<std::pair<BYTE, std::vector<WORD>>> mirrors;  // node, amplifier keys
};

// Both channels for each index: {1, 2} gives four keys, left and right of 1, then left and right
// of 2.
std::vector<WORD> InputKeys(std::initializer_list<unsigned> indices) {
    std::vector<WORD> keys;
    for (unsigned i : indices)
        for (bool right : {false, true}) keys.push_back(AmpKey(false, right, i));
    return keys;
}
const std::vector<WORD> kOutputKeys = {AmpKey(true, false, 0), AmpKey(true, true, 0)};

// Model 7 with a front pin of one step: its Master Volume then falls back
// to the front DAC 0x10.
sim::hda::CodecModel Model7WithASwitchFrontPin() {
    return Changed(sim::hda::ModelFixture(7), {0x1C}, [](sim::hda::NodeModel& pin) {
        DWORD& caps = pin.parameters[sim::hda::kOutputAmpCaps];
        // Clears only the step count field. A field of 0 stands for one step, and the pin's other
        // capabilities stay as they were.
        caps &= ~0x7F00u;
    });
}

// The pins the newer devices mute along with their front and headphone
// pins, added as output pins where the model's fixture has nothing there.
sim::hda::CodecModel WithMirrorPins(unsigned model, WORD device) {
    sim::hda::CodecIdentity identity = sim::hda::ModelIdentity(model);
    // Replaces the device half of the id and keeps the vendor half.
    identity.vendorDevice = (identity.vendorDevice & 0xFFFF0000u) | device;
    std::vector<sim::hda::NodeModel> extra;
    // The front pin, role 4, may already be one of these nodes; adding it again would give the
    // codec the same node twice.
    for (BYTE nid : {0x26, 0x28, 0x31, 0x33})
        if (sim::hda::ModelRoleNode(model, 4) != nid) extra.push_back(sim::hda::MakeNode(nid, sim::hda::NodeKind::OutputPin));
    return sim::hda::ModelFixture(model, identity, std::move(extra));
}

// googletest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.what; }

class MirrorWrites : public MixerControlsTest, public testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorWrites, ReachExactlyTheMirroredAmplifiers) {
    const MirrorCase& c = GetParam();
    Start(c.model, c.codec, c.frontPath);
    // The control's id, and the node it drives on this variant.
    MIXERCONTROL control{};
    // The control is found by its line and type, since its id can differ between codec variants.
    // The name in the case serves only to choose between mute and volume.
    MIXERLINECONTROLS query = ControlsQuery(c.lineId, 1, &control);
    query.dwControlType = std::string(c.control).find("Mute") != std::string::npos ? MIXERCONTROL_CONTROLTYPE_MUTE
                                                                                   : MIXERCONTROL_CONTROLTYPE_VOLUME;
    ASSERT_EQ(mixerGetLineControls(nullptr, &query, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    const bool mute = control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE;
    // Taken from the driver's own table, not from the topology fixture: on the one-step front pin
    // variant, Master Volume drives another node than the fixture says.
    const BYTE node = rig_->Context().mixerControls[control.dwControlID].nodeId;

    const AmpState before = BoardAmps(Board());
    ASSERT_EQ(mute ? SetControlValues(control.dwControlID, {1}, 1)
                   : SetControlValues(control.dwControlID, {kLeft, kRight}, 2),
              MMSYSERR_NOERROR);
    const AmpState after = BoardAmps(Board());
    std::set<std::pair<BYTE, WORD>> changed = ChangedAmps(before, after);
    // The control's own amplifier is covered by EachModel; what remains is what else moved.
    std::erase_if(changed, [&](const auto& k) { return k.first == node; });
    std::set<std::pair<BYTE, WORD>> expected;
    for (const auto& [nid, keys] : c.mirrors) {
        // In an amplifier key 0x200 marks the output side and 0x100 the right channel.
        const bool output = keys.front() & 0x200;
        for (WORD k : keys) {
            // Each mirror key must appear among the changes, so a mirror that already held the
            // value before the set would fail the test.
            expected.insert({nid, k});
            if (mute) {
                EXPECT_EQ(after.at({nid, k}) >> 7, 1) << "node " << int(nid) << " key " << k;
            } else {
                const bool right = k & 0x100;
                // The gain is worked out with the mirror's own capabilities, as its step count
                // need not be that of the control's node.
                EXPECT_EQ(after.at({nid, k}) & 0x7F, RegisterGain(right ? kRight : kLeft,
                                                                  Unit(Board(), c.model, nid, output)));
            }
        }
    }
    EXPECT_EQ(changed, expected) << Describe(changed);
}

// The cases with an empty mirror list are the counterparts: the same control without the front
// path value, the same value on model 6, and a volume where only the mute is mirrored. The
// variants with added pins carry all four of them, so a write to the wrong device's pin would be
// caught.
INSTANTIATE_TEST_SUITE_P(
    Codecs, MirrorWrites,
    testing::Values(
        MirrorCase{"AU11MuteWithTheFrontPath", 7, std::nullopt, 1, "Master Mute", 0xFF80, {{0x16, InputKeys({1, 2, 3, 4})}}},
        MirrorCase{"AU11VolumeWithTheFrontPath", 7, Model7WithASwitchFrontPin(), 1, "Master Volume", 0xFF80,
                   {{0x16, InputKeys({1, 2, 3, 4})}}},
        MirrorCase{"AU11MuteWithoutTheFrontPath", 7, std::nullopt, 0, "Master Mute", 0xFF80, {}},
        MirrorCase{"AU11VolumeWithoutTheFrontPath", 7, Model7WithASwitchFrontPin(), 0, "Master Volume", 0xFF80, {}},
        MirrorCase{"Model6IsNotAU11", 6, std::nullopt, 1, "Master Mute", 0xFF80, {}},
        MirrorCase{"AU30FrontPin", 8, WithMirrorPins(8, 0x0448), 0, "Master Mute", 0xFF80, {{0x28, kOutputKeys}}},
        MirrorCase{"Device446FrontPin", 10, WithMirrorPins(10, 0x0446), 0, "Master Mute", 0xFF80, {{0x28, kOutputKeys}}},
        MirrorCase{"Device446HeadphonePin", 10, WithMirrorPins(10, 0x0446), 0, "Front HP Mute", 0x8D83,
                   {{0x33, kOutputKeys}}},
        MirrorCase{"Device438FrontPin", 10, WithMirrorPins(10, 0x0438), 0, "Master Mute", 0xFF80, {{0x26, kOutputKeys}}},
        MirrorCase{"Device438HeadphonePin", 10, WithMirrorPins(10, 0x0438), 0, "Front HP Mute", 0x8D83,
                   {{0x31, kOutputKeys}}},
        MirrorCase{"Device438VolumeHasNone", 10, WithMirrorPins(10, 0x0438), 0, "Front HP Volume", 0x8D83, {}}),
    [](const testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.what); });

// ---- Handles and notifications ----------------------------------------------

TEST_F(MixerControlsTest, EveryHandleWithACallbackHearsOfEachSetOnTheSettingThread) {
    Start(0);
    const std::vector<ControlRow> rows = Controls(ModelTopology(0));
    HMIXER first = nullptr, second = nullptr, silent = nullptr;
    const auto callback = reinterpret_cast<DWORD_PTR>(&RecordNotification);
    ASSERT_EQ(mixerOpen(&first, 0, callback, 7, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&second, 0, callback, 8, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    // A callback given without the flags that ask for it is not called.
    ASSERT_EQ(mixerOpen(&silent, 0, callback, 9, 0), MMSYSERR_NOERROR);

    const ControlRow volume = Named(rows, "Master Volume", 0xFF80);
    const ControlRow mute = Named(rows, "CD Mute", 0x8780);
    const ControlRow select = Named(rows, "Record Select", 0xFF81);
    // The sets go out through the first handle, through none and through the second; who is told
    // must not depend on that.
    ASSERT_EQ(SetControlValues(volume.id, {kLeft, kRight}, 2, 0, first), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(mute.id, {1}, 1), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(select.id, {0, 1, 0, 0, 0}, 1, 5, second), MMSYSERR_NOERROR);
    const std::vector<Notification> heard = TakeNotifications();
    // Three sets, each heard by the two handles that asked for a callback.
    ASSERT_EQ(heard.size(), 6u);
    const DWORD ids[] = {volume.id, mute.id, select.id};
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        // Newest handle first, once per set.
        EXPECT_EQ(heard[i].mixer, i % 2 == 0 ? second : first);
        EXPECT_EQ(heard[i].message, MM_MIXM_CONTROL_CHANGE);
        EXPECT_EQ(heard[i].param1, ids[i / 2]);
        // The callback gets 0 here, not the 7 or 8 given to mixerOpen.
        EXPECT_EQ(heard[i].instance, 0u);
        EXPECT_EQ(heard[i].param2, 0u);
        // The callbacks run within the set call itself, which is why the list can be read straight
        // after it.
        EXPECT_EQ(heard[i].thread, std::this_thread::get_id());
    }
    // A get tells nobody; a closed handle hears nothing more.
    GetControlValues(volume.id, 2);
    EXPECT_TRUE(TakeNotifications().empty());
    ASSERT_EQ(mixerClose(second), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(mute.id, {0}, 1), MMSYSERR_NOERROR);
    const std::vector<Notification> after = TakeNotifications();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].mixer, first);
    // A failed set tells nobody.
    EXPECT_EQ(SetControlValues(rig_->Context().mixerControlCount, {0}, 1), MIXERR_INVALCONTROL);
    EXPECT_TRUE(TakeNotifications().empty());
    mixerClose(first);
    mixerClose(silent);
}

TEST_F(MixerControlsTest, EveryCloseFlushesTheKeyAlsoOfAHandleThatIsNotOpen) {
    Start(0);
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    const unsigned flushes = platform::RegistryFlushCount();
    ASSERT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    EXPECT_EQ(platform::RegistryFlushCount(), flushes + 1);
    // A value the driver never handed out, as no client would send it.
    MMDRV_MESSAGE_PARAMS frame{0, MXDM_CLOSE, 0x1234, 0, 0x1234};
    // Starts at a value other than success, so a result that was never written cannot pass for
    // MMSYSERR_NOERROR.
    DWORD result = 0xFFFF;
    // Sent straight to the driver, past the mixer client.
    ASSERT_TRUE(rig_->IoControl(IOCTL_MIX_MESSAGE, &frame, sizeof frame, &result, sizeof result, nullptr));
    EXPECT_EQ(result, MMSYSERR_NOERROR);
    EXPECT_EQ(platform::RegistryFlushCount(), flushes + 2);
}

// The board is put back to its power-on state between the loads, so only
// the device key can carry the values over.
TEST_F(MixerControlsTest, ValuesSetSurviveADriverReloadThroughTheDeviceKey) {
    Start(0);
    const std::vector<ControlRow> rows = Controls(ModelTopology(0));
    const ControlRow volume = Named(rows, "Master Volume", 0xFF80);
    const ControlRow mute = Named(rows, "CD Mute", 0x8780);
    const ControlRow select = Named(rows, "Record Select", 0xFF81);
    HMIXER mixer = nullptr;
    // The handle is opened for the sake of its close, which flushes the device key before the
    // unload.
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(volume.id, {kLeft, kRight}, 2), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(mute.id, {1}, 1), MMSYSERR_NOERROR);
    ASSERT_EQ(SetControlValues(select.id, {0, 0, 0, 1, 0}, 1, 5), MMSYSERR_NOERROR);
    // The value as the driver answers it, already rounded to a step (19812 for 20480 at 43 steps),
    // so the comparison after the reload can be exact.
    const std::vector<DWORD> volumeSet = GetControlValues(volume.id, 2);
    ASSERT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    rig_->Unload();

    const sim::hda::CodecModel fresh = sim::hda::ModelFixture(0);
    // Overwrites each node in place while no driver is loaded.
    for (const sim::hda::NodeModel& node : fresh.nodes) *Board().Node(node.nid) = node;
    // Confirms that the reset undid the selection; otherwise the check after the reload would
    // prove nothing.
    ASSERT_NE(SelectedInput(), SelectorIndexOf(Role(10)));
    ASSERT_TRUE(rig_->Load());
    ASSERT_TRUE(rig_->Open());
    EXPECT_EQ(GetControlValues(volume.id, 2), volumeSet);
    EXPECT_EQ(GetControlValues(mute.id, 1)[0], 1u);
    EXPECT_EQ(GetControlValues(select.id, 1, 5), (std::vector<DWORD>{0, 0, 0, 1, 0}));
    // The remembered answers alone would not show that the codec was programmed again, so the
    // selector and the gain registers are read from the board as well.
    EXPECT_EQ(SelectedInput(), SelectorIndexOf(Role(10)));
    const DWORD unit = Unit(Board(), 0, volume.node, true);
    EXPECT_EQ(Board().Node(volume.node)->amps.at(AmpKey(true, false, 0)) & 0x7F, RegisterGain(kLeft, unit));
    EXPECT_EQ(Board().Node(volume.node)->amps.at(AmpKey(true, true, 0)) & 0x7F, RegisterGain(kRight, unit));
}

// ---- Records that do not fit -----------------------------------------------

struct BadDetails {
    // `control` is null for the cases that use an unknown id. `channels`, `items` and `itemBytes`
    // go into the record as they stand, zeros included; `nullArray` passes a null pointer in place
    // of the array.
    const char* what;
    bool set;
    const char* control;
    DWORD lineId;
    DWORD flags;
    DWORD channels, items, itemBytes;
    bool nullArray;
    MMRESULT result;
};

void PrintTo(const BadDetails& c, std::ostream* os) { *os << c.what; }

class BadDetailsTest : public MixerControlsTest, public testing::WithParamInterface<BadDetails> {};

// Each array is exactly as large as its record says, so a write past it is
// seen by the sanitizer; it must come back untouched, with no set verb sent
// and nobody notified.
TEST_P(BadDetailsTest, IsRefusedBeforeAnythingIsReadWrittenOrSent) {
    const BadDetails& c = GetParam();
    Start(0);
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(&RecordNotification), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    const DWORD id = c.control ? Named(Controls(ModelTopology(0)), c.control, c.lineId).id : 99;
    // Zeros count as one here, so there is always at least a byte to watch: 2 channels, 0 items
    // and 0 bytes give an array of 2 bytes, while 1, 2 and 4 give 8.
    const size_t bytes = size_t{c.channels ? c.channels : 1} * (c.items ? c.items : 1) * (c.itemBytes ? c.itemBytes : 1);
    auto array = std::make_unique<BYTE[]>(bytes);
    std::memset(array.get(), 0xA5, bytes);
    // Sets with items of four bytes or more carry zeros, plain values for a control, in place of
    // the 0xA5 filling.
    if (c.set && c.itemBytes >= 4) std::memset(array.get(), 0, bytes);
    const std::vector<BYTE> before(array.get(), array.get() + bytes);
    MIXERCONTROLDETAILS details =
        DetailsRecord(id, c.channels, c.items, c.itemBytes, c.nullArray ? nullptr : array.get());
    // After the open, so that only the refused call can leave verbs in the log.
    rig_->Hda().Codecs().ClearLog();
    const MMRESULT result = c.set ? mixerSetControlDetails(nullptr, &details, c.flags)
                                  : mixerGetControlDetails(nullptr, &details, c.flags);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), array.get()));
    for (const sim::hda::VerbLogEntry& entry : rig_->Hda().Codecs().Log())
        EXPECT_TRUE(entry.verb == 0xB || (entry.verb & 0xF00) == 0xF00) << "set verb " << entry.verb;
    EXPECT_TRUE(TakeNotifications().empty());
    mixerClose(mixer);
}

// Used for the set cases too: the get and set forms of the value flag are both 0.
constexpr DWORD kValue = MIXER_GETCONTROLDETAILSF_VALUE;
constexpr DWORD kListText = MIXER_GETCONTROLDETAILSF_LISTTEXT;
constexpr DWORD kText = sizeof(MIXERCONTROLDETAILS_LISTTEXT);

// After the flags come channels, items and bytes per item. Record Select has five sources, so 2
// items are too few for its values and 4 too few for its list text; ordinary volume and mute
// records use 0 items.
INSTANTIATE_TEST_SUITE_P(
    Records, BadDetailsTest,
    testing::Values(
        BadDetails{"GetVolumeWithItemsOfZeroBytes", false, "Master Volume", 0xFF80, kValue, 2, 0, 0, false, 11},
        BadDetails{"GetVolumeOfAStereoLineWithNoChannel", false, "Master Volume", 0xFF80, kValue, 0, 0, 4, false, 11},
        BadDetails{"GetMuteWithItemsOfZeroBytes", false, "Master Mute", 0xFF80, kValue, 1, 0, 0, false, 11},
        BadDetails{"GetMuteWithoutAnArray", false, "Master Mute", 0xFF80, kValue, 1, 0, 4, true, 11},
        BadDetails{"GetSelectWithFewerItemsThanSources", false, "Record Select", 0xFF81, kValue, 1, 2, 4, false, 11},
        BadDetails{"GetSelectWithItemsOfZeroBytes", false, "Record Select", 0xFF81, kValue, 1, 5, 0, false, 11},
        BadDetails{"GetSelectWithoutAnArray", false, "Record Select", 0xFF81, kValue, 1, 5, 4, true, 11},
        BadDetails{"ListTextInDwordItems", false, "Record Select", 0xFF81, kListText, 1, 5, 4, false, 11},
        BadDetails{"ListTextWithoutAnArray", false, "Record Select", 0xFF81, kListText, 1, 5, kText, true, 11},
        BadDetails{"ListTextOfTooFewItems", false, "Record Select", 0xFF81, kListText, 1, 4, kText, false, 11},
        BadDetails{"ListTextOfAVolume", false, "Master Volume", 0xFF80, kListText, 1, 5, kText, false, 11},
        BadDetails{"GetOfAnUnknownControl", false, nullptr, 0, kValue, 1, 0, 4, false, MIXERR_INVALCONTROL},
        BadDetails{"SetVolumeWithItemsOfZeroBytes", true, "Master Volume", 0xFF80, kValue, 2, 0, 0, false, 11},
        BadDetails{"SetVolumeWithoutAnArray", true, "Master Volume", 0xFF80, kValue, 2, 0, 4, true, 11},
        BadDetails{"SetMuteWithoutAnArray", true, "CD Mute", 0x8780, kValue, 1, 0, 4, true, 11},
        BadDetails{"SetSelectWithFewerItemsThanSources", true, "Record Select", 0xFF81, kValue, 1, 2, 4, false, 11},
        BadDetails{"SetSelectWithItemsOfZeroBytes", true, "Record Select", 0xFF81, kValue, 1, 5, 0, false, 11},
        BadDetails{"SetSelectWithoutAnArray", true, "Record Select", 0xFF81, kValue, 1, 5, 4, true, 11},
        BadDetails{"SetOfAnUnknownControl", true, nullptr, 0, kValue, 1, 0, 4, false, MIXERR_INVALCONTROL}),
    [](const testing::TestParamInfo<BadDetails>& info) { return std::string(info.param.what); });

}  // namespace
