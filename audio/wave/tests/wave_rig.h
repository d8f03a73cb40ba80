// The driver loaded on a board with one codec model, and the application's
// side of playback and capture through the waveform client: a stream opened
// with a callback, headers written or added, and what came back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/tests/driver_rig.h"
#include "platform/devmgr/audio_api.h"
#include "platform/mmsystem.h"

using Bytes = std::vector<BYTE>;

// A PCM format; with more than two channels or 24 bits, the extensible form.
struct ClientFormat {
    WAVEFORMATEXTENSIBLE record{};
    ClientFormat(DWORD rate, WORD channels, WORD bits, bool extensible = false);
    const WAVEFORMATEX* Get() const { return &record.Format; }
    WAVEFORMATEX* Get() { return &record.Format; }
    DWORD FrameBytes() const { return record.Format.nBlockAlign; }
};

// Device-key values the driver reads at start-up.
struct WaveSettings {
    DWORD stereoExtend = 0;
    DWORD speakerFill = 0;
    bool spdifCopy = false;  // S/PDIF output 0 enabled and copying analog output 0
    bool spdifIn = false;    // S/PDIF input enabled
    DWORD frontVolCtrlAAPath = 0;
    DWORD recordSelect = 3;  // the record selector's input (3: the line-in pin on model 0)
};

class WaveRig {
public:
    explicit WaveRig(unsigned model = 0, WaveSettings settings = {});
    ~WaveRig();

    bool Loaded() const { return loaded_; }
    sim::hda::HdaController& Hda() { return driver_.Hda(); }
    sim::hda::Codec& BoardCodec() { return *Hda().Codecs().At(0); }
    CDriverContext& Context() { return driver_.Context(); }
    DriverRig& Driver() { return driver_; }
    unsigned Model() const { return model_; }
    // The board's node in a role of the model (0 front DAC, 16-18 the extra
    // pairs' DACs, 25 S/PDIF out, 29 S/PDIF in, 7 record selector).
    BYTE RoleNode(unsigned role) const;
    // What a converter in a role received.
    const Bytes& ConverterLog(unsigned role);
    // The pin the record selector (or the second ADC) reads now.
    BYTE RecordPin();

    // The first running descriptor of a direction, or -1.
    int Running(bool output);
    // The cyclic buffer length of descriptor n.
    DWORD Cbl(unsigned n);
    // Moves the board on by `frames` frames of descriptor n (waiting for each
    // completion to be served).
    bool Frames(unsigned n, uint64_t frames, sim::hda::Serve serve = sim::hda::Serve::Wait);

    // Lets output descriptor n play until its DMA stops; false when it
    // still ran after `seconds` of board time.
    bool PlayOut(int n, double seconds = 10);

    // Raw frame bytes WAV_IOControl sends (frames the client cannot make).
    DWORD Message(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2);

private:
    DriverRig driver_;
    unsigned model_;
    bool loaded_ = false;
};

// One open waveform stream of the application and the headers it handed
// over. The callback records each header that comes back, in order.
class WaveClient {
public:
    WaveClient(bool output, UINT deviceId, const ClientFormat& format);
    ~WaveClient();
    MMRESULT Open();
    MMRESULT Close();
    HWAVE Handle() const { return handle_; }

    // Prepares and writes (output) or adds (input) headers over consecutive
    // pieces of `data` of the given sizes; the pieces must stay alive.
    MMRESULT Submit(BYTE* data, const std::vector<DWORD>& sizes);
    WAVEHDR& Header(size_t i) { return *headers_.at(i); }
    size_t Headers() const { return headers_.size(); }

    MMRESULT Pause();
    MMRESULT Restart();
    MMRESULT Reset();
    MMRESULT Start();
    MMRESULT Stop();
    // WODM_GETPOS / WIDM_GETPOS in `type`; the type the driver answered with in *answered.
    DWORD Position(UINT type, UINT* answered = nullptr);

    // Headers the callback returned, in order, and the messages it came with.
    std::vector<WAVEHDR*> Returned();
    std::vector<UINT> Messages();

private:
    static void Callback(HANDLE wave, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR);

    bool output_;
    UINT deviceId_;
    ClientFormat format_;
    HWAVE handle_ = nullptr;
    std::vector<std::unique_ptr<WAVEHDR>> headers_;
    std::mutex lock_;
    std::vector<WAVEHDR*> returned_;
    std::vector<UINT> messages_;
};

// Splits `total` bytes into headers of assorted sizes, whole frames each.
std::vector<DWORD> AssortedSizes(DWORD total, DWORD frameBytes);
// Bytes of signed 16-bit samples, and back.
Bytes ToBytes(const std::vector<int16_t>& samples);
std::vector<int16_t> ToSamples(const Bytes& bytes);
// Channels [first, first + count) of interleaved 16-bit frames of `channels` channels.
Bytes ChannelPair(const Bytes& frames, unsigned channels, unsigned first, unsigned sampleBytes = 2);
// True when everything from `from` on is `value`.
bool AllFrom(const Bytes& bytes, size_t from, BYTE value = 0);
