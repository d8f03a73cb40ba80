// The waveform messages as an application sends them through the waveform
// client: device counts and capabilities per codec model, format checks,
// stream limits, and the messages that need no stream.
#include <gtest/gtest.h>

#include <string>

#include "audio/codec/hd_codec.h"
#include "audio/wave/tests/wave_rig.h"
#include "platform/ddk.h"

namespace {

// The devices a codec model is expected to offer. Ids count the analog devices first and the
// S/PDIF ones after them, separately for outputs and inputs.
struct ModelDevices {
    unsigned model;
    DWORD analogOut, spdifOut, analogIn, spdifIn;
};

// Found by GoogleTest through the argument's namespace, so a failure names the model and does not
// dump raw bytes.
void PrintTo(const ModelDevices& m, std::ostream* out) { *out << "model " << m.model; }

// Makes a string object so that names are compared by content; two character pointers would be
// compared by address.
std::u16string Name(const WCHAR* name) { return name; }

class DevicesPerModel : public ::testing::TestWithParam<ModelDevices> {};

TEST_P(DevicesPerModel, CountsAndCapabilities) {
    const ModelDevices& m = GetParam();
    WaveRig rig(m.model);
    ASSERT_TRUE(rig.Loaded());
    // Models 12 and 13 report only format bit 0x800; the models below 12 report further bits along
    // with it.
    const bool maker = m.model < 12;
    ASSERT_EQ(waveOutGetNumDevs(), m.analogOut + m.spdifOut);
    ASSERT_EQ(waveInGetNumDevs(), m.analogIn + m.spdifIn);

    const char16_t* outputs[] = {u"Tamber ZEV HDA Rear Output", u"Tamber ZEV HDA Front Headphone"};
    const char16_t* spdifOutputs[] = {u"Tamber ZEV HDA S/PDIF Out", u"Tamber ZEV HDA S/PDIF Out2"};
    // With two analog and two S/PDIF outputs, as on model 5, id 3 is S/PDIF entry 3 - 2 = 1,
    // "Out2". On model 2, with one analog output, id 1 is already S/PDIF entry 0.
    for (UINT id = 0; id < m.analogOut + m.spdifOut; ++id) {
        WAVEOUTCAPS caps{};
        ASSERT_EQ(waveOutGetDevCaps(id, &caps, sizeof caps), MMSYSERR_NOERROR);
        EXPECT_EQ(Name(caps.szPname), id < m.analogOut ? outputs[id] : spdifOutputs[id - m.analogOut]) << id;
        EXPECT_EQ(caps.wMid, 1);
        EXPECT_EQ(caps.wPid, 15);
        EXPECT_EQ(caps.vDriverVersion, 0x100u);
        EXPECT_EQ(caps.dwFormats, maker ? 0x888u : 0x800u);
        EXPECT_EQ(caps.wChannels, 2);
        EXPECT_EQ(caps.dwSupport, 0x0Cu);
    }
    const char16_t* inputs[] = {u"Tamber ZEV HDA Rear Input", u"Tamber ZEV HDA Front Microphone"};
    for (UINT id = 0; id < m.analogIn + m.spdifIn; ++id) {
        WAVEINCAPS caps{};
        ASSERT_EQ(waveInGetDevCaps(id, &caps, sizeof caps), MMSYSERR_NOERROR);
        EXPECT_EQ(Name(caps.szPname), id < m.analogIn ? inputs[id] : u"Tamber ZEV HDA S/PDIF Input") << id;
        EXPECT_EQ(caps.wPid, 14);
        EXPECT_EQ(caps.dwFormats, maker ? 0xFFFu : 0x800u);
    }
    // Ids start at 0, so the device count itself is the first id that must be refused.
    WAVEOUTCAPS caps{};
    EXPECT_EQ(waveOutGetDevCaps(m.analogOut + m.spdifOut, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    WAVEINCAPS inCaps{};
    EXPECT_EQ(waveInGetDevCaps(m.analogIn + m.spdifIn, &inCaps, sizeof inCaps), MMSYSERR_BADDEVICEID);
}

// Each row gives the model, then analog and S/PDIF outputs, then analog and S/PDIF inputs. Model 4
// with 1, 1, 2, 1 therefore has two outputs and three inputs.
INSTANTIATE_TEST_SUITE_P(
    Models, DevicesPerModel,
    ::testing::Values(ModelDevices{0, 2, 1, 2, 1}, ModelDevices{1, 2, 1, 2, 1}, ModelDevices{2, 1, 1, 2, 1},
                      ModelDevices{3, 2, 1, 2, 1}, ModelDevices{4, 1, 1, 2, 1}, ModelDevices{5, 2, 2, 2, 0},
                      ModelDevices{6, 2, 1, 2, 0}, ModelDevices{7, 2, 2, 2, 0}, ModelDevices{8, 2, 1, 2, 0},
                      ModelDevices{9, 2, 2, 2, 1}, ModelDevices{10, 2, 1, 2, 0}, ModelDevices{11, 2, 2, 2, 1},
                      ModelDevices{12, 1, 0, 1, 0}, ModelDevices{13, 1, 0, 1, 0}),
    [](const auto& info) { return "Model" + std::to_string(info.param.model); });

struct FormatCase {
    const char* name;
    bool output;
    unsigned model;
    DWORD rate;
    WORD channels, bits;
    bool extensible;
    // The table writes the results as numbers: 0 is MMSYSERR_NOERROR and 32 is WAVERR_BADFORMAT.
    MMRESULT expected;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class FormatCheck : public ::testing::TestWithParam<FormatCase> {};

// WAVE_FORMAT_QUERY answers whether the format would open, and opens nothing.
TEST_P(FormatCheck, QueryAnswersAndOpensNothing) {
    const FormatCase& c = GetParam();
    WaveRig rig(c.model);
    ASSERT_TRUE(rig.Loaded());
    ClientFormat format(c.rate, c.channels, c.bits, c.extensible);
    // Turns the record into a plain PCM one, with no extra bytes after the basic fields, so that
    // these cases test the plain format path.
    if (!c.extensible) {
        format.Get()->wFormatTag = WAVE_FORMAT_PCM;
        format.Get()->cbSize = 0;
    }
    // A query returns no stream, so it needs no place to store a handle.
    const MMRESULT r = c.output ? waveOutOpen(nullptr, 0, format.Get(), 0, 0, WAVE_FORMAT_QUERY)
                                : waveInOpen(nullptr, 0, format.Get(), 0, 0, WAVE_FORMAT_QUERY);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(rig.Context().openOutputs + rig.Context().openInputs, 0);
    // Running gives a negative number when no stream of that direction runs; true asks for
    // outputs.
    EXPECT_LT(rig.Running(true), 0);
}

// Several rows differ in one property only. Six channels at 48000 are refused as plain PCM but
// accepted as an extensible record. Model 2 takes four channels and refuses eight. Model 12 takes
// stereo 48000 as plain PCM but refuses the same format as an extensible record.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatCheck,
    ::testing::Values(FormatCase{"PcmStereo48k", true, 0, 48000, 2, 16, false, 0},
                      FormatCase{"PcmStereo44k1", true, 0, 44100, 2, 16, false, 0},
                      FormatCase{"PcmStereo22k05", true, 0, 22050, 2, 16, false, 32},
                      FormatCase{"PcmMonoOut", true, 0, 48000, 1, 16, false, 32},
                      FormatCase{"PcmStereo8BitOut", true, 0, 48000, 2, 8, false, 32},
                      FormatCase{"PcmSixChannelsNotExtensible", true, 0, 48000, 6, 16, false, 32},
                      FormatCase{"Extensible6Channels", true, 0, 48000, 6, 16, true, 0},
                      FormatCase{"Extensible24Bit", true, 0, 44100, 2, 24, true, 0},
                      FormatCase{"ExtensibleThreeChannels", true, 0, 48000, 3, 16, true, 32},
                      FormatCase{"EightChannelsOnAFourChannelCodec", true, 2, 48000, 8, 16, true, 32},
                      FormatCase{"FourChannelsOnAFourChannelCodec", true, 2, 48000, 4, 16, true, 0},
                      FormatCase{"InputMono8Bit8000", false, 0, 8000, 1, 8, false, 0},
                      FormatCase{"InputStereo11025", false, 0, 11025, 2, 16, false, 0},
                      FormatCase{"Input16000", false, 0, 16000, 2, 16, false, 32},
                      FormatCase{"OtherVendorStereo48k", true, 12, 48000, 2, 16, false, 0},
                      FormatCase{"OtherVendorExtensible", true, 12, 48000, 2, 16, true, 32},
                      FormatCase{"OtherVendorInputMono", false, 12, 48000, 1, 16, false, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatCheck, AnExtensibleRecordWithAnotherSubFormatOrSizeIsRefused) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    ClientFormat format(48000, 6, 16);
    format.record.SubFormat.Data1 = 3;  // IEEE float
    EXPECT_EQ(waveOutOpen(nullptr, 0, format.Get(), 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    ClientFormat shortRecord(48000, 6, 16);
    // An extensible record needs 22 bytes after the basic format, so 20 declares it too short.
    shortRecord.Get()->cbSize = 20;
    EXPECT_EQ(waveOutOpen(nullptr, 0, shortRecord.Get(), 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
}

// For stereo 16-bit at 48000 a frame is 2 * 2 = 4 bytes and a second is 192000 bytes. Each record
// below breaks just one of these, and the answer is an invalid parameter, not a bad format.
TEST(FormatCheck, InconsistentBlockAlignOrByteRateIsAnInvalidParameter) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    ClientFormat align(48000, 2, 16);
    align.Get()->nBlockAlign = 8;
    EXPECT_EQ(waveOutOpen(nullptr, 0, align.Get(), 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_INVALPARAM);
    ClientFormat rate(48000, 2, 16);
    rate.Get()->nAvgBytesPerSec = 48000;
    EXPECT_EQ(waveOutOpen(nullptr, 0, rate.Get(), 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_INVALPARAM);
}

TEST(StreamLimits, ASecondOpenWhileAnExpandedStreamIsOpenIsRefused) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    WaveClient expanded(true, 0, ClientFormat(48000, 6, 16));
    ASSERT_EQ(expanded.Open(), MMSYSERR_NOERROR);
    WaveClient second(true, 0, ClientFormat(48000, 6, 16));
    EXPECT_EQ(second.Open(), MMSYSERR_ALLOCATED);
    // Plain stereo on the same device is refused as well, so the limit is not confined to a second
    // six-channel stream.
    WaveClient stereo(true, 0, ClientFormat(48000, 2, 16));
    EXPECT_EQ(stereo.Open(), MMSYSERR_ALLOCATED) << "the front DAC carries the expanded stream";
    // Neither refused open may change the count.
    EXPECT_EQ(rig.Context().openOutputs, 1);
}

TEST(StreamLimits, ASwitchedOffSpdifOutputCannotBeOpened) {
    WaveRig rig;  // S/PDIF output 0 not enabled
    ASSERT_TRUE(rig.Loaded());
    WaveClient spdif(true, 2, ClientFormat(48000, 2, 16));
    // A switched-off output gives the same error as id 3 below, so a client cannot tell the two
    // apart.
    EXPECT_EQ(spdif.Open(), MMSYSERR_BADDEVICEID);
    WaveClient beyond(true, 3, ClientFormat(48000, 2, 16));
    EXPECT_EQ(beyond.Open(), MMSYSERR_BADDEVICEID);
}

TEST(StreamLimits, ASwitchedOnSpdifOutputOpens) {
    // The setting is what makes the difference to the test before. Model 0 has two analog outputs
    // with ids 0 and 1, so id 2 is its S/PDIF output.
    WaveRig rig(0, {.spdifCopy = true});
    ASSERT_TRUE(rig.Loaded());
    WaveClient spdif(true, 2, ClientFormat(48000, 2, 16));
    EXPECT_EQ(spdif.Open(), MMSYSERR_NOERROR);
}

TEST(StreamLimits, ACloseWithQueuedHeadersIsRefusedAndTheStreamStaysCounted) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    WaveClient first(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(first.Open(), MMSYSERR_NOERROR);
    // Nothing in this test advances the board, so the header is still queued when Close is called.
    Bytes data(8192, 1);
    ASSERT_EQ(first.Submit(data.data(), {8192}), MMSYSERR_NOERROR);
    EXPECT_EQ(first.Close(), WAVERR_STILLPLAYING);
    EXPECT_EQ(rig.Context().openOutputs, 1);
    // The refused close left the first stream counted; device 1's converter
    // is free, and once a stream runs on it, it is not.
    WaveClient second(true, 1, ClientFormat(48000, 2, 16));
    EXPECT_EQ(second.Open(), MMSYSERR_NOERROR);
    EXPECT_EQ(rig.Context().openOutputs, 2);
    WaveClient third(true, 1, ClientFormat(44100, 2, 16));
    EXPECT_EQ(third.Open(), MMSYSERR_ALLOCATED);
    // Reset hands the queued header back, which is what lets the close succeed this time. The
    // second stream is still open, so the count drops to 1 and not to 0.
    ASSERT_EQ(first.Reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(first.Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(rig.Context().openOutputs, 1);
}

TEST(StreamBuffers, CaptureAt22050TakesTwiceTheBaseBufferAnd11025TheBase) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    // Buffer length grows with the rate: 22050 is twice 11025 and 8192 is twice 4096, so both
    // buffers cover the same time.
    for (const auto& [rate, cbl] : {std::pair<DWORD, DWORD>{22050, 8192}, {11025, 4096}}) {
        WaveClient client(false, 0, ClientFormat(rate, 2, 16));
        ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
        Bytes data(4096);
        ASSERT_EQ(client.Submit(data.data(), {4096}), MMSYSERR_NOERROR);
        // Capture has to be started explicitly, unlike playback, which runs as soon as data is
        // written.
        ASSERT_EQ(client.Start(), MMSYSERR_NOERROR);
        const int n = rig.Running(false);
        ASSERT_GE(n, 0);
        EXPECT_EQ(rig.Cbl(static_cast<unsigned>(n)), cbl) << rate;
        // A close with headers still queued is refused, so the reset comes first. Closing also
        // frees device 0 for the next rate in the loop.
        ASSERT_EQ(client.Reset(), MMSYSERR_NOERROR);
        ASSERT_EQ(client.Close(), MMSYSERR_NOERROR);
    }
}

TEST(DeviceMessages, PlaybackRateOnlyAtUnity) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    // The rate is a 16.16 fixed-point factor: 0x10000 is 1.0 and 0x8000 is 0.5.
    EXPECT_EQ(rig.Message(0, WODM_SETPLAYBACKRATE, 0, 0x10000, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(rig.Message(0, WODM_SETPLAYBACKRATE, 0, 0x8000, 0), MMSYSERR_NOTSUPPORTED);
    // Reading the playback rate is refused too, even though setting it to unity is accepted.
    for (UINT message : {WODM_GETPITCH, WODM_SETPITCH, WODM_GETPLAYBACKRATE, WODM_BREAKLOOP, 21u, 2u, 61u})
        EXPECT_EQ(rig.Message(0, message, 0, 0, 0), MMSYSERR_NOTSUPPORTED) << message;
}

TEST(DeviceMessages, ExtendedCapabilities) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    WAVEOUTEXTCAPS caps{};
    // Device 7 does not exist on this board; the message succeeds anyway.
    ASSERT_EQ(rig.Message(7, WODM_GETEXTDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(&caps), sizeof caps), 0u)
        << "no device check";
    EXPECT_EQ(caps.dwMaxHwStreams, 1u);
    EXPECT_EQ(caps.dwFreeHwStreams, 1u);
    EXPECT_EQ(caps.dwSwMixerSampleRate, 48000u);
    EXPECT_EQ(caps.dwSwMixerBufferSize, 0u);
    EXPECT_EQ(caps.dwSwMixerBufferCount, 0u);
    // The range matches the output format checks, where 22050 is refused and 44100 and 48000 are
    // accepted.
    EXPECT_EQ(caps.dwMinSampleRate, 44100u);
    EXPECT_EQ(caps.dwMaxSampleRate, 48000u);
}

// The volume goes to the codec; on the codecs that carry the front path's
// analog inputs on node 0x16 (model 7) and with FrontVolCtrlAAPathForAU11,
// inputs 1-4 of that node follow, muted at volume 0.
TEST(DeviceMessages, SetVolumeReachesTheCodecAndTheFrontPathInputs) {
    WaveRig rig(7, {.frontVolCtrlAAPath = 1});
    ASSERT_TRUE(rig.Loaded());
    // Without this precondition a codec of another kind would make the gain checks below fail for
    // an unrelated reason.
    ASSERT_TRUE(rig.Context().codec->IsAU11());
    sim::hda::NodeModel& mixer = *rig.BoardCodec().Node(0x16);
    // Reads the simulated node afresh at each call, so the same lambda shows the state before and
    // after a volume change.
    auto inputGain = [&](unsigned index, bool right) { return mixer.amps[sim::hda::AmpKey(false, right, index)]; };

    // The handle is device id 0 cast to a handle, which the volume functions accept without an
    // open stream. The low word is the left volume and the high word the right.
    ASSERT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(0), 0x80008000), MMSYSERR_NOERROR);
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x80008000u);
    for (unsigned index = 1; index <= 4; ++index) {
        // Bit 7 of an amplifier value is the mute and the lower seven bits are the gain.
        EXPECT_EQ(inputGain(index, false) & 0x80, 0) << "input " << index << " unmuted";
        EXPECT_GT(inputGain(index, false) & 0x7F, 0) << "input " << index << " has a gain";
    }
    // Taken after the first volume change, so the last check covers only what setting the volume
    // to 0 does to input 0.
    const BYTE untouched = inputGain(0, false);

    ASSERT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(0), 0), MMSYSERR_NOERROR);
    for (unsigned index = 1; index <= 4; ++index) {
        EXPECT_EQ(inputGain(index, false) & 0x80, 0x80) << "input " << index << " muted at volume 0";
        EXPECT_EQ(inputGain(index, true) & 0x80, 0x80);
    }
    EXPECT_EQ(inputGain(0, false), untouched) << "input 0 is not part of the front path";
}

TEST(DeviceMessages, WithoutTheSettingTheFrontPathInputsAreLeftAlone) {
    WaveRig rig(7);
    ASSERT_TRUE(rig.Loaded());
    sim::hda::NodeModel& mixer = *rig.BoardCodec().Node(0x16);
    // A copy of all the node's amplifier values, so a change on any input or side is noticed.
    // Volume 0 is used because with the setting on it would mute inputs 1-4.
    const auto before = mixer.amps;
    ASSERT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(0), 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mixer.amps, before);
}

// A client that never closes its stream: unloading the driver stops and
// frees it with the controller's buffers.
TEST(StreamLifetime, AStreamLeftOpenAtUnloadGoesWithTheDriver) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    ClientFormat format(48000, 2, 16);
    // Null callback and instance: nobody is notified when the header comes back.
    WAVEOPENDESC desc{nullptr, format.Get(), 0, 0};
    DWORD_PTR stream = 0;
    // The open message stores the stream's value through the pointer in its first parameter; the
    // write below passes that value back to name the stream. Raw messages are used here, so no
    // client helper is involved that could close it.
    ASSERT_EQ(rig.Message(0, WODM_OPEN, reinterpret_cast<DWORD_PTR>(&stream), reinterpret_cast<DWORD_PTR>(&desc), 0),
              0u);
    // 16384 bytes are 4096 stereo 16-bit frames, far more than the 512 asked for below, so
    // playback is still under way at the unload.
    Bytes data(16384, 5);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = static_cast<DWORD>(data.size());
    ASSERT_EQ(rig.Message(0, WODM_WRITE, stream, reinterpret_cast<DWORD_PTR>(&header), sizeof header), 0u);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig.Frames(n, 512));
    rig.Driver().Unload();
    // The stream number was saved before the unload, and the board is asked directly because the
    // driver is gone by now.
    EXPECT_FALSE(rig.Hda().StreamRunning(n));
    // The count of live buffers must be back at zero, which shows that unloading freed the
    // stream's memory and did not merely stop it.
    EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
}

}  // namespace
