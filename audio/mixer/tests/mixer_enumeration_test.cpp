// What the enumeration handlers write into the caller's records, and what
// they refuse: bad indexes, ids and queries with their codes, records and
// arrays too small for what would be written (refused before anything is
// written: each such buffer is exactly as large as the caller says, so the
// sanitizer sees a write past it), and messages on codecs without a mixer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "audio/mixer/tests/mixer_fixtures.h"
#include "audio/mixer/tests/mixer_walk.h"
#include "audio/tests/driver_rig.h"
#include "platform/devmgr/audio_api.h"
#include "platform/registry.h"

namespace {

constexpr BYTE kFill = 0xA5;

class MixerEnumerationTest : public ::testing::Test {
protected:
    void Start(std::optional<sim::hda::CodecModel> codec = sim::hda::ModelFixture(0)) {
        rig_.emplace(std::move(codec));
        ASSERT_TRUE(rig_->Load());
        ASSERT_TRUE(rig_->Open());
    }
    // A mixer message straight through WAV_IOControl, as no client would make it.
    MMRESULT Send(UINT deviceId, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
        MMDRV_MESSAGE_PARAMS frame{deviceId, message, 0, param1, param2};
        DWORD result = 0xFFFF;
        EXPECT_TRUE(rig_->IoControl(IOCTL_MIX_MESSAGE, &frame, sizeof frame, &result, sizeof result, nullptr));
        return result;
    }
    MIXERCONTROL ControlById(DWORD id) {
        MIXERCONTROL control;
        std::memset(&control, kFill, sizeof control);
        MIXERLINECONTROLS query = ControlsQuery(0, 1, &control);
        query.dwControlID = id;
        EXPECT_EQ(mixerGetLineControls(nullptr, &query, MIXER_GETLINECONTROLSF_ONEBYID), MMSYSERR_NOERROR);
        return control;
    }
    std::optional<DriverRig> rig_;
};

// Model 0's controls: 0 "CD Volume", 1 "CD Mute", 10 "Stereo Mixer Volume",
// 14 "Front Mic Volume" of the recording destination, 16 "Record Select".
TEST_F(MixerEnumerationTest, EachControlTypeGetsItsFlagsBoundsAndStepsAndAShortNameOfAtMost15Characters) {
    Start();
    struct Case {
        DWORD id;
        DWORD type, flags, items;
        LONG minimum, maximum;
        DWORD steps;
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {0, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, 0, 65535, 24, "CD Volume", "CD Volume"},
        {1, MIXERCONTROL_CONTROLTYPE_MUTE, 1, 0, 0, 1, 0, "CD Mute", "CD Mute"},
        {10, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, 0, 65535, 32, "Stereo Mixer Volume", "Stereo Mixer Vo"},
        {14, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, 0, 65535, 32, "Front Mic Volume", "Front Mic Volum"},
        {16, MIXERCONTROL_CONTROLTYPE_MUX, 3, 5, 0, 5, 5, "Record Select", "Record Select"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MIXERCONTROL control = ControlById(c.id);
        EXPECT_EQ(control.cbStruct, 228u);
        EXPECT_EQ(control.dwControlID, c.id);
        EXPECT_EQ(control.dwControlType, c.type);
        EXPECT_EQ(control.fdwControl, c.flags);
        EXPECT_EQ(control.cMultipleItems, c.items);
        EXPECT_EQ(control.Bounds.s1.lMinimum, c.minimum);
        EXPECT_EQ(control.Bounds.s1.lMaximum, c.maximum);
        EXPECT_EQ(control.Metrics.cSteps, c.steps);
        EXPECT_EQ(Narrow(control.szName), c.name);
        EXPECT_EQ(Narrow(control.szShortName), c.shortName);
        // What no type uses reads 0, not what the caller's buffer held.
        for (int i = 2; i < 6; ++i) EXPECT_EQ(control.Bounds.dwReserved[i], 0u);
        for (int i = 1; i < 6; ++i) EXPECT_EQ(control.Metrics.dwReserved[i], 0u);
    }
}

// The analog mixer's source amplifiers are offered with 7 steps fewer than
// its capabilities' step field; below 7 the count wraps in 16 bits. The
// same mixer's front volume keeps every step (field + 1).
TEST_F(MixerEnumerationTest, PlaybackSourceVolumesHaveTheMixersStepsLessSevenWrappedIn16Bits) {
    struct Case {
        DWORD stepField;
        DWORD sourceSteps, frontSteps;
    };
    const Case cases[] = {{0x1F, 24, 32}, {0x08, 1, 9}, {0x07, 0, 8}, {0x03, 65532, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step field " << c.stepField);
        Start(Changed(sim::hda::ModelFixture(0), {0x17}, [&](sim::hda::NodeModel& mixer) {
            DWORD& caps = mixer.parameters[sim::hda::kOutputAmpCaps];
            caps = (caps & ~0x7F00u) | c.stepField << 8;
        }));
        EXPECT_EQ(ControlById(0).Metrics.cSteps, c.sourceSteps);   // CD Volume
        EXPECT_EQ(ControlById(17).Metrics.cSteps, c.frontSteps);   // Front Volume of "Multiple channel"
    }
}

// A record whose bytes must come back as they went in.
template <class Record>
struct Untouched {
    explicit Untouched(const Record& record) : before(record) {}
    bool Holds(const Record& after) const { return std::memcmp(&before, &after, sizeof after) == 0; }
    Record before;
};

TEST_F(MixerEnumerationTest, BadLineQueriesGiveTheirCodesAndFillNothing) {
    Start();  // five destinations; the playback one has sources 0-3
    struct Case {
        const char* what;
        DWORD flags;
        std::function<void(MIXERLINE&)> set;
        MMRESULT result;
    };
    const Case cases[] = {
        {"a destination index past the last", MIXER_GETLINEINFOF_DESTINATION, [](MIXERLINE& l) { l.dwDestination = 5; },
         MIXERR_INVALLINE},
        {"a source of a destination past the last", MIXER_GETLINEINFOF_SOURCE,
         [](MIXERLINE& l) { l.dwDestination = 5; }, MIXERR_INVALLINE},
        {"a source index past the last", MIXER_GETLINEINFOF_SOURCE,
         [](MIXERLINE& l) { l.dwDestination = 0, l.dwSource = 4; }, MMSYSERR_ERROR},
        {"a line id no line has", MIXER_GETLINEINFOF_LINEID, [](MIXERLINE& l) { l.dwLineID = 0x8D80; }, MMSYSERR_ERROR},
        {"a component type no line has", MIXER_GETLINEINFOF_COMPONENTTYPE,
         [](MIXERLINE& l) { l.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE; }, MMSYSERR_ERROR},
        {"a target type no line has", MIXER_GETLINEINFOF_TARGETTYPE, [](MIXERLINE& l) { l.Target.dwType = 5; },
         MMSYSERR_ERROR},
        {"an unknown query", 5, nullptr, MMSYSERR_INVALPARAM},
        {"an unknown query with a handle flag", MIXER_OBJECTF_HMIXER | 0xF, nullptr, MMSYSERR_INVALPARAM},
        {"a record size one byte short", MIXER_GETLINEINFOF_DESTINATION,
         [](MIXERLINE& l) { l.cbStruct = sizeof(MIXERLINE) - 1; }, MMSYSERR_INVALPARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MIXERLINE line;
        std::memset(&line, kFill, sizeof line);
        line.cbStruct = sizeof line;
        line.dwDestination = line.dwSource = 0;
        if (c.set) c.set(line);
        const Untouched<MIXERLINE> untouched(line);
        EXPECT_EQ(mixerGetLineInfo(nullptr, &line, c.flags), c.result);
        EXPECT_TRUE(untouched.Holds(line));
    }
}

TEST_F(MixerEnumerationTest, BadControlQueriesGiveTheirCodesAndFillNothing) {
    Start();  // 29 controls; "Master Volume" (0xFF80) has 2, "CD" (0x8780) a volume and a mute
    struct Case {
        const char* what;
        DWORD flags;
        DWORD lineId, idOrType, count;
        bool array;
        DWORD elementSize;
        MMRESULT result;
    };
    constexpr DWORD kSize = sizeof(MIXERCONTROL);
    const Case cases[] = {
        {"all controls of a line no line has", MIXER_GETLINECONTROLSF_ALL, 0x1234, 0, 2, true, kSize, MIXERR_INVALLINE},
        {"all controls with too large a count", MIXER_GETLINECONTROLSF_ALL, 0xFF80, 0, 3, true, kSize,
         MMSYSERR_INVALPARAM},
        {"all controls with too small a count", MIXER_GETLINECONTROLSF_ALL, 0xFF80, 0, 1, true, kSize,
         MMSYSERR_INVALPARAM},
        {"all controls into no array", MIXER_GETLINECONTROLSF_ALL, 0xFF80, 0, 2, false, kSize, MMSYSERR_INVALPARAM},
        {"all controls into elements smaller than a control", MIXER_GETLINECONTROLSF_ALL, 0xFF80, 0, 2, true,
         kSize - 1, MMSYSERR_INVALPARAM},
        {"a control id past the last", MIXER_GETLINECONTROLSF_ONEBYID, 0, 29, 1, true, kSize, MIXERR_INVALCONTROL},
        {"a control by id with a count of 0", MIXER_GETLINECONTROLSF_ONEBYID, 0, 0, 0, true, kSize,
         MMSYSERR_INVALPARAM},
        {"a control by id into no array", MIXER_GETLINECONTROLSF_ONEBYID, 0, 0, 1, false, kSize, MMSYSERR_INVALPARAM},
        {"a control by id into an element of 100 bytes", MIXER_GETLINECONTROLSF_ONEBYID, 0, 0, 1, true, 100,
         MMSYSERR_INVALPARAM},
        {"a control by type on a line no line has", MIXER_GETLINECONTROLSF_ONEBYTYPE, 0x1234,
         MIXERCONTROL_CONTROLTYPE_VOLUME, 1, true, kSize, MIXERR_INVALLINE},
        {"a control type the line lacks", MIXER_GETLINECONTROLSF_ONEBYTYPE, 0x8780, MIXERCONTROL_CONTROLTYPE_MUX, 1,
         true, kSize, MMSYSERR_INVALPARAM},
        {"a control by type with a count of 0", MIXER_GETLINECONTROLSF_ONEBYTYPE, 0x8780,
         MIXERCONTROL_CONTROLTYPE_VOLUME, 0, true, kSize, MMSYSERR_INVALPARAM},
        {"a control by type into an element of 8 bytes", MIXER_GETLINECONTROLSF_ONEBYTYPE, 0x8780,
         MIXERCONTROL_CONTROLTYPE_VOLUME, 1, true, 8, MMSYSERR_INVALPARAM},
        {"an unknown query", 3, 0xFF80, 0, 2, true, kSize, MMSYSERR_NOERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly what the caller says it has: count elements of elementSize.
        std::vector<BYTE> array(std::max<DWORD>(c.count, 1) * c.elementSize, kFill);
        MIXERLINECONTROLS query =
            ControlsQuery(c.lineId, c.count, c.array ? reinterpret_cast<MIXERCONTROL*>(array.data()) : nullptr);
        query.cbmxctrl = c.elementSize;
        query.dwControlID = c.idOrType;
        const MIXERLINECONTROLS before = query;
        EXPECT_EQ(mixerGetLineControls(nullptr, &query, c.flags), c.result);
        EXPECT_EQ(array, std::vector<BYTE>(array.size(), kFill));
        EXPECT_EQ(std::memcmp(&before, &query, sizeof query), 0);
    }
}

// Records smaller than their kind, each in a buffer exactly as large as the
// caller claims: refused before a byte is written.
TEST_F(MixerEnumerationTest, RecordsSmallerThanTheirKindAreRefusedBeforeAnythingIsWritten) {
    Start();
    {
        SCOPED_TRACE("device caps of 4 bytes");
        std::vector<BYTE> caps(4, kFill);
        EXPECT_EQ(mixerGetDevCaps(0, reinterpret_cast<LPMIXERCAPS>(caps.data()), 4), MMSYSERR_INVALPARAM);
        EXPECT_EQ(caps, std::vector<BYTE>(4, kFill));
    }
    {
        SCOPED_TRACE("a line record of 12 bytes");
        std::vector<BYTE> record(12, 0);
        const DWORD size = 12;
        std::memcpy(record.data(), &size, sizeof size);
        const std::vector<BYTE> before = record;
        EXPECT_EQ(
            mixerGetLineInfo(nullptr, reinterpret_cast<LPMIXERLINE>(record.data()), MIXER_GETLINEINFOF_DESTINATION),
            MMSYSERR_INVALPARAM);
        EXPECT_EQ(record, before);
    }
    {
        SCOPED_TRACE("a line-controls record of 8 bytes");
        std::vector<BYTE> record(8, 0);
        const DWORD size = 8;
        std::memcpy(record.data(), &size, sizeof size);
        const std::vector<BYTE> before = record;
        EXPECT_EQ(mixerGetLineControls(nullptr, reinterpret_cast<LPMIXERLINECONTROLS>(record.data()),
                                       MIXER_GETLINECONTROLSF_ONEBYID),
                  MMSYSERR_INVALPARAM);
        EXPECT_EQ(record, before);
    }
    // No record at all: the client refuses null itself, the driver too.
    for (UINT message : {MXDM_GETDEVCAPS, MXDM_GETLINEINFO, MXDM_GETLINECONTROLS}) {
        SCOPED_TRACE(testing::Message() << "message " << message << " without a record");
        EXPECT_EQ(Send(0, message, 0, sizeof(MIXERLINE)), MMSYSERR_INVALPARAM);
    }
}

TEST_F(MixerEnumerationTest, TheOtherVendorsCodecsHaveNoMixer) {
    for (unsigned model : {12u, 13u}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        Start(sim::hda::ModelFixture(model));
        MIXERCAPS caps{};
        for (UINT message = MXDM_GETNUMDEVS; message <= MXDM_SETCONTROLDETAILS; ++message)
            EXPECT_EQ(Send(0, message, reinterpret_cast<DWORD_PTR>(&caps), sizeof caps), MMSYSERR_NOTSUPPORTED)
                << "message " << message;
        EXPECT_EQ(rig_->Context().mixerLines, nullptr);
        EXPECT_EQ(rig_->Context().mixerControlCount, 0u);
    }
}

TEST_F(MixerEnumerationTest, OnlyMixerDeviceZeroExistsAndUnknownMessagesAreNotSupported) {
    Start();
    MIXERCAPS caps{};
    for (UINT message = MXDM_GETNUMDEVS; message <= MXDM_SETCONTROLDETAILS; ++message)
        EXPECT_EQ(Send(1, message, reinterpret_cast<DWORD_PTR>(&caps), sizeof caps), MMSYSERR_BADDEVICEID)
            << "message " << message;
    EXPECT_EQ(mixerGetDevCaps(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    for (UINT message : {0u, 9u, 0x3D1u})
        EXPECT_EQ(Send(0, message, 0, 0), MMSYSERR_NOTSUPPORTED) << "message " << message;
}

// Settings the mixer changes live in the device key: closing a handle makes
// them last, whatever handle value it names.
TEST_F(MixerEnumerationTest, ACloseFlushesTheDeviceKey) {
    Start();
    const unsigned before = platform::RegistryFlushCount();
    Send(0, MXDM_CLOSE, 0, 0x1234);
    EXPECT_EQ(platform::RegistryFlushCount(), before + 1);
}

}  // namespace
