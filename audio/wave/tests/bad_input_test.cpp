// Frames an application's waveform client would not send, sent to
// WAV_IOControl directly, and settings and failures that must not corrupt
// what is played.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/wave/tests/sox_signals.h"
#include "audio/wave/tests/wave_rig.h"
#include "platform/error.h"

namespace {

constexpr unsigned kFront = 0;

// Opens a stream with a hand-made frame; the value the driver handed out.
DWORD_PTR RawOpen(WaveRig& rig, UINT message, const ClientFormat& format, WAVEOPENDESC* desc) {
    *desc = WAVEOPENDESC{reinterpret_cast<HWAVE>(0x77), const_cast<WAVEFORMATEX*>(format.Get()), 0, 0};
    DWORD_PTR stream = 0;
    EXPECT_EQ(rig.Message(0, message, reinterpret_cast<DWORD_PTR>(&stream), reinterpret_cast<DWORD_PTR>(desc), 0), 0u);
    return stream;
}

// Stream messages name their stream by the value handed out at open. A
// value that is no open stream of the message's direction answers 1 and
// nothing is followed through it: a fake object whose first word would be
// called through, a stream already closed (freed), and an open input
// stream named in output messages.
TEST(BadInput, StreamMessagesWithAValueThatIsNoOpenStreamAnswerOne) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    const ClientFormat format(48000, 2, 16);
    WAVEOPENDESC outDesc{}, inDesc{}, closedDesc{};
    const DWORD_PTR closed = RawOpen(rig, WODM_OPEN, format, &closedDesc);
    ASSERT_NE(closed, 0u);
    ASSERT_EQ(rig.Message(0, WODM_CLOSE, closed, 0, 0), 0u);
    const DWORD_PTR output = RawOpen(rig, WODM_OPEN, format, &outDesc);
    const DWORD_PTR input = RawOpen(rig, WIDM_OPEN, format, &inDesc);
    ASSERT_NE(output, 0u);
    ASSERT_NE(input, 0u);

    std::vector<DWORD_PTR> fake(64, 0x4141414141414141);
    Bytes data(4096, 7);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = 4096;
    MMTIME time{};
    time.wType = TIME_BYTES;
    const DWORD_PTR forged[] = {reinterpret_cast<DWORD_PTR>(fake.data()), closed, input, 0};
    const struct {
        UINT message;
        DWORD_PTR param1, param2;
    } messages[] = {{WODM_WRITE, reinterpret_cast<DWORD_PTR>(&header), sizeof header},
                    {WODM_PAUSE, 0, 0},
                    {WODM_RESTART, 0, 0},
                    {WODM_RESET, 0, 0},
                    {WODM_GETPOS, reinterpret_cast<DWORD_PTR>(&time), sizeof time},
                    {WODM_PREPARE, reinterpret_cast<DWORD_PTR>(&header), sizeof header},
                    {WODM_CLOSE, 0, 0}};
    for (DWORD_PTR stream : forged)
        for (const auto& m : messages)
            EXPECT_EQ(rig.Message(0, m.message, stream, m.param1, m.param2), MMSYSERR_ERROR)
                << "message " << m.message << " with stream " << std::hex << stream;
    EXPECT_EQ(rig.Message(0, WIDM_START, output, 0, 0), MMSYSERR_ERROR) << "an output stream in an input message";
    EXPECT_EQ(header.dwFlags, 0u) << "the header was not queued anywhere";
    EXPECT_EQ(rig.Context().openOutputs, 1);
    EXPECT_EQ(rig.Context().openInputs, 1);

    // The real streams still answer.
    EXPECT_EQ(rig.Message(0, WODM_GETPOS, output, reinterpret_cast<DWORD_PTR>(&time), sizeof time), 0u);
    EXPECT_EQ(rig.Message(0, WODM_CLOSE, output, 0, 0), 0u);
    EXPECT_EQ(rig.Message(0, WIDM_CLOSE, input, 0, 0), 0u);
    EXPECT_EQ(rig.Context().openOutputs + rig.Context().openInputs, 0);
}

TEST(BadInput, OpenFramesWithoutADescriptionOrAPlaceForTheStream) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    const ClientFormat format(48000, 2, 16);
    WAVEOPENDESC desc{nullptr, const_cast<WAVEFORMATEX*>(format.Get()), 0, 0};
    DWORD_PTR stream = 0;
    EXPECT_EQ(rig.Message(0, WODM_OPEN, reinterpret_cast<DWORD_PTR>(&stream), 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(rig.Message(0, WODM_OPEN, 0, reinterpret_cast<DWORD_PTR>(&desc), 0), MMSYSERR_INVALPARAM);
    desc.lpFormat = nullptr;
    EXPECT_EQ(rig.Message(0, WODM_OPEN, reinterpret_cast<DWORD_PTR>(&stream), reinterpret_cast<DWORD_PTR>(&desc), 0),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(rig.Context().openOutputs, 0);
}

// A record shorter than the capabilities gets that many bytes and nothing
// beyond them; a null one is an invalid parameter; the device id is
// checked whatever the frame's user holds.
TEST(BadInput, CapabilityRecordsGetAtMostTheirSize) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    struct {
        WAVEOUTCAPS caps;
        BYTE guard[16];
    } out;
    std::memset(&out, 0xAB, sizeof out);
    ASSERT_EQ(rig.Message(0, WODM_GETDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(&out), 10), 0u);
    const auto* bytes = reinterpret_cast<const BYTE*>(&out);
    EXPECT_EQ(out.caps.wMid, 1);
    EXPECT_EQ(out.caps.wPid, 15);
    EXPECT_EQ(out.caps.szPname[0], u'T');
    for (size_t i = 10; i < sizeof out; ++i) ASSERT_EQ(bytes[i], 0xAB) << "byte " << i << " beyond the record";

    struct {
        WAVEOUTEXTCAPS caps;
        BYTE guard[16];
    } ext;
    std::memset(&ext, 0xAB, sizeof ext);
    ASSERT_EQ(rig.Message(0, WODM_GETEXTDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(&ext), 8), 0u);
    EXPECT_EQ(ext.caps.dwFreeHwStreams, 1u);
    EXPECT_EQ(ext.caps.dwSwMixerSampleRate, 0xABABABABu);

    EXPECT_EQ(rig.Message(0, WODM_GETDEVCAPS, 0, 0, sizeof(WAVEOUTCAPS)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(rig.Message(0, WIDM_GETDEVCAPS, 0, 0, sizeof(WAVEINCAPS)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(rig.Message(0, WODM_GETEXTDEVCAPS, 0, 0, sizeof(WAVEOUTEXTCAPS)), MMSYSERR_INVALPARAM);
    WAVEOUTCAPS caps{};
    EXPECT_EQ(rig.Message(3, WODM_GETDEVCAPS, 0x1234, reinterpret_cast<DWORD_PTR>(&caps), sizeof caps),
              MMSYSERR_BADDEVICEID)
        << "a user value does not skip the device check";
    EXPECT_EQ(rig.Message(200, WIDM_GETDEVCAPS, 0x1234, reinterpret_cast<DWORD_PTR>(&caps), sizeof caps),
              MMSYSERR_BADDEVICEID);
}

TEST(BadInput, APositionRecordTooSmallOrNullAndANullVolumeAreInvalid) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    MMTIME time{};
    time.wType = TIME_BYTES;
    EXPECT_EQ(waveOutGetPosition(client.Handle(), &time, sizeof time - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(client.Handle(), nullptr, sizeof time), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(client.Handle(), &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(rig.Message(0, WODM_GETVOLUME, 0, 0, 0), MMSYSERR_INVALPARAM);
}

TEST(BadInput, AHeaderQueuedTwiceIsAnInvalidParameter) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    Bytes data(16384, 3);
    ASSERT_EQ(client.Submit(data.data(), {16384}), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(client.Handle(), &client.Header(0), sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(rig.Message(0, WODM_WRITE, 0, 0, 0), MMSYSERR_ERROR);
}

// A delay of 0xFFFFFFFF ms is held to one second of the stream, taken once
// at open: nothing on the transfer path allocates again.
TEST(BadInput, AnEnormousDelayGivesOneSecondAllocatedOnce) {
    WaveRig rig;
    ASSERT_TRUE(rig.Loaded());
    rig.Context().delaySwitch = 1;
    rig.Context().delayMs = 0xFFFFFFFF;
    Bytes source = ToBytes(sox_signals::Synth({48000, 2}, 1.2, "whitenoise", "vol 0.5"));
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    platform::FailNthLocalAlloc(1);
    ASSERT_EQ(client.Submit(source.data(), AssortedSizes(static_cast<DWORD>(source.size()), 4)), MMSYSERR_NOERROR);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig.PlayOut(n));
    void* probe = LocalAlloc(LMEM_FIXED, 16);
    EXPECT_EQ(probe, nullptr) << "the failure armed before playing was still waiting: no allocation while playing";
    LocalFree(probe);
    platform::FailNthLocalAlloc(0);

    constexpr size_t kSecond = 192000;
    const Bytes& dac = rig.ConverterLog(kFront);
    ASSERT_GE(dac.size(), source.size());
    EXPECT_TRUE(std::all_of(dac.begin(), dac.begin() + kSecond, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::equal(dac.begin() + kSecond, dac.begin() + static_cast<long>(source.size()), source.begin()));
}

// Stereo extension: when the memory to widen a chunk cannot be had, that
// chunk plays as silence, not as what the buffer held a buffer earlier.
TEST(BadInput, AFailedExpansionAllocationPlaysSilence) {
    WaveRig rig(0, {.stereoExtend = 1});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({48000, 2}, 0.5, "sine 500 whitenoise", "vol 0.5"));
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), {static_cast<DWORD>(source.size())}), MMSYSERR_NOERROR);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    // One allocation per transfer: the third completion's fails, after the
    // buffer has been filled all round once.
    platform::FailNthLocalAlloc(3);
    ASSERT_TRUE(rig.PlayOut(n));
    platform::FailNthLocalAlloc(0);

    const Bytes& dac = rig.ConverterLog(kFront);
    ASSERT_GE(dac.size(), source.size());
    const size_t at = std::mismatch(source.begin(), source.end(), dac.begin()).first - source.begin();
    ASSERT_LT(at, source.size()) << "the failed chunk is missing from what was played";
    constexpr size_t kChunk = 8192 / 4;  // a half of the DMA buffer, in client bytes
    const size_t start = at - at % kChunk;
    EXPECT_TRUE(std::all_of(dac.begin() + start, dac.begin() + start + kChunk, [](BYTE b) { return b == 0; }))
        << "the chunk plays as silence";
    EXPECT_TRUE(std::equal(dac.begin() + start + kChunk, dac.begin() + source.size(), source.begin() + start + kChunk));
}

// Stereo extension: the queue runs out inside a region, and all of the rest
// of it plays silence, not only as many bytes as client bytes were missing.
TEST(BadInput, AnUnderrunOnAWidenedStreamSilencesTheWholeRest) {
    WaveRig rig(0, {.stereoExtend = 1});
    ASSERT_TRUE(rig.Loaded());
    Bytes source = ToBytes(sox_signals::Synth({48000, 2}, 0.2, "whitenoise", "vol 0.5"));
    source.resize(8192 + 1000);  // two DMA buffers and a bit
    WaveClient client(true, 0, ClientFormat(48000, 2, 16));
    ASSERT_EQ(client.Open(), MMSYSERR_NOERROR);
    ASSERT_EQ(client.Submit(source.data(), {static_cast<DWORD>(source.size())}), MMSYSERR_NOERROR);
    const int n = rig.Running(true);
    ASSERT_GE(n, 0);
    ASSERT_TRUE(rig.PlayOut(n));
    for (unsigned role : {0u, 16u, 17u, 18u}) {
        const Bytes& dac = rig.ConverterLog(role);
        ASSERT_GE(dac.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.end(), dac.begin())) << role;
        EXPECT_TRUE(AllFrom(dac, source.size())) << "stale audio after the end on role " << role;
    }
}

}  // namespace
