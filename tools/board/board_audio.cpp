/*
 * Plays a wave file through the audio driver on a simulated board, or records one from a simulated
 * input pin, and writes the result as wave and PNG files. Prepare reads the file, Attach plugs in
 * the controller and codec and fills the registry, and Run loads the driver and hands over to Play
 * or Record; they must be called in that order. Both directions queue headers over one data
 * buffer, then advance board time in small steps until the callback count reaches the number of
 * headers. Play takes its output from the samples the codec's converters collected, Record from
 * the buffers the driver filled.
 */
#include "tools/board/board_audio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/regs/controller_regs.h"
#include "platform/devmgr/audio_api.h"
#include "platform/devmgr/devmgr.h"
#include "platform/interrupts.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "sim/hda/codecs/codec_fixtures.h"
#include "tools/board/board_options.h"
#include "tools/board/waveform_png.h"

namespace {

constexpr char16_t kDeviceKey[] = u"Drivers\\BuiltIn\\PCI\\Instance\\Sonoria";
constexpr DWORD kHeaderBytes = 16384;
constexpr unsigned kRecordSelectorRole = 7;
constexpr uint64_t kStepUs = 5000;
constexpr WORD kGetConverterFormat = 0xA;
constexpr WORD kGetConverterStream = 0xF06;
constexpr WORD kGetConnectionSelect = 0xF01;

// What the waveform callback hands back, counted.
struct Returned {
    // The callback may arrive on a driver thread while the waiting loop reads the count, so both
    // sides take the lock.
    std::mutex lock;
    size_t count = 0;
    static void Callback(HANDLE, UINT, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
        auto* self = reinterpret_cast<Returned*>(instance);
        std::lock_guard guard(self->lock);
        ++self->count;
    }
    size_t Count() {
        std::lock_guard guard(lock);
        return count;
    }
};

WAVEFORMATEXTENSIBLE FormatOf(const WavAudio& audio) {
    WAVEFORMATEXTENSIBLE f{};
    // More than two channels or more than 16 bits need the extensible form even when the file
    // itself did not use it.
    const bool extensible = audio.extensible || audio.channels > 2 || audio.bits > 16;
    f.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    f.Format.nChannels = audio.channels;
    f.Format.nSamplesPerSec = audio.rate;
    f.Format.wBitsPerSample = audio.bits;
    f.Format.nBlockAlign = static_cast<WORD>(audio.FrameBytes());
    f.Format.nAvgBytesPerSec = audio.rate * audio.FrameBytes();
    if (extensible) {
        // 22 is the size of the fields that WAVEFORMATEXTENSIBLE adds after WAVEFORMATEX.
        f.Format.cbSize = 22;
        f.Samples.wValidBitsPerSample = audio.bits;
        // Sets one speaker bit per channel from the lowest up: 2 channels give 0x3, 6 give 0x3F.
        f.dwChannelMask = (1u << audio.channels) - 1;
        f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
    return f;
}

// Headers over the data, whole frames each.
std::vector<std::unique_ptr<WAVEHDR>> HeadersOver(std::vector<BYTE>& data, DWORD frameBytes) {
    // The driver keeps the address of each header while it is queued. Separate allocations hold
    // those addresses still as the vector grows; the data must likewise not be resized until the
    // device is closed.
    std::vector<std::unique_ptr<WAVEHDR>> headers;
    // Rounds down to whole frames, so no frame straddles two buffers: 24-bit stereo has 6-byte
    // frames and gives 16380 bytes. frameBytes must not be zero.
    const DWORD step = kHeaderBytes - kHeaderBytes % frameBytes;
    for (size_t at = 0; at < data.size(); at += step) {
        auto h = std::make_unique<WAVEHDR>();
        h->lpData = reinterpret_cast<LPSTR>(data.data() + at);
        h->dwBufferLength = static_cast<DWORD>(std::min<size_t>(step, data.size() - at));
        headers.push_back(std::move(h));
    }
    return headers;
}

// Moves the board on until every header came back, for at most the audio's
// length and five seconds more of board time.
bool RunUntilReturned(sim::hda::HdaController& hda, Returned& returned, size_t headers, const WavAudio& audio) {
    // Board time in microseconds, not host time: 48000 frames at 48000 Hz allow 6000000.
    const uint64_t limit = audio.Frames() * 1000000ull / audio.rate + 5000000;
    for (uint64_t t = 0; returned.Count() < headers; t += kStepUs)
        if (t > limit || !hda.Advance(kStepUs)) return false;
    return true;
}

// The rate a converter's format word names.
DWORD RateOf(DWORD format) {
    const DWORD base = format & 0x4000 ? 44100 : 48000;
    // Bits 11 to 13 hold the multiplier less one and bits 8 to 10 the divisor less one. 0x4111
    // gives 44100 * 1 / 2 = 22050; multiplying first keeps the division from losing precision.
    return base * ((format >> 11 & 7) + 1) / ((format >> 8 & 7) + 1);
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

}  // namespace

// Recording needs a file too: it supplies the format to open, the length to capture and the signal
// for the pin. Gives nullopt when the file cannot be read, with error left to ReadWav.
std::optional<BoardAudio> BoardAudio::Prepare(const BoardOptions& options, std::string* error) {
    const bool play = !options.playFile.empty();
    std::optional<WavAudio> file = ReadWav(play ? options.playFile : options.recordFile, error);
    if (!file) return std::nullopt;
    return BoardAudio(play, options.codec, std::move(*file));
}

void BoardAudio::Attach(sim::Board& board) {
    // Play and Record reach the controller through this pointer, so the board must stay alive
    // until Run is over.
    hda_ = &board.Attach<sim::hda::HdaController>(board, sim::hda::ControllerConfig{});
    hda_->Codecs().Plug(0, sim::hda::ModelFixture(codec_));
    auto set = [](const char16_t* name, DWORD value) { platform::SetRegistryDword(kDeviceKey, name, value); };
    platform::SetRegistryString(kDeviceKey, u"Dll", u"Sonoria.dll");
    platform::SetRegistryString(kDeviceKey, u"Prefix", u"WAV");
    set(u"Irq", hda_->Config().irq);
    set(u"SysIntr", SYSINTR_FIRMWARE + hda_->Config().irq);
    platform::SetRegistryString(kDeviceKey, u"IsrDll", platform::kGenericIsrDll);
    platform::SetRegistryString(kDeviceKey, u"IsrHandler", platform::kGenericIsrHandler);
    // The record selector's first input after the analog mixer is a pin on
    // every model; each model family reads its own value name.
    for (const char16_t* name : {u"RecordSelect", u"AU30_RecordSelect", u"AU31_RecordSelect", u"AU40_RecordSelect",
                                 u"AU12_RecordSelect"})
        set(name, 1);
}

bool BoardAudio::Run(FILE* out, const std::string& outDir) {
    // The controller's streams move only when the board advances them.
    platform::SetBoardTimeMode(true);
    std::fprintf(out, "loading Sonoria with codec model %u:\n", codec_);
    HANDLE device = ActivateDeviceEx(kDeviceKey, nullptr, 0, nullptr);
    if (!device || !platform::devmgr::UseAudioDevice(device)) {
        std::fprintf(stderr, "board: the audio driver did not load\n");
        return false;
    }
    std::error_code made;
    // The error_code form keeps a failure to create the directory from throwing.
    std::filesystem::create_directories(outDir, made);
    const bool done = play_ ? Play(out, outDir) : Record(out, outDir);
    // The wave functions are taken off the device before its driver is unloaded, the reverse of
    // the order in which it was set up.
    platform::devmgr::UseAudioDevice(nullptr);
    DeactivateDevice(device);
    platform::SetBoardTimeMode(false);
    return done;
}

bool BoardAudio::Play(FILE* out, const std::string& outDir) {
    const WAVEFORMATEXTENSIBLE format = FormatOf(file_);
    // The driver holds the address of this counter from open to close, so it must outlive the wave
    // handle.
    Returned returned;
    HWAVEOUT wave = nullptr;
    const MMRESULT opened = waveOutOpen(&wave, 0, &format.Format, reinterpret_cast<DWORD_PTR>(&Returned::Callback),
                                        reinterpret_cast<DWORD_PTR>(&returned), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "board: wave device 0 refused %u Hz, %u channels, %u bits (result %u)\n", file_.rate,
                     file_.channels, file_.bits, opened);
        return false;
    }
    std::vector<BYTE> data = file_.data;
    auto headers = HeadersOver(data, file_.FrameBytes());
    for (auto& h : headers) {
        if (waveOutPrepareHeader(wave, h.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveOutWrite(wave, h.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            std::fprintf(stderr, "board: the driver refused a buffer\n");
            waveOutReset(wave);
            waveOutClose(wave);
            return false;
        }
    }
    const bool played = RunUntilReturned(*hda_, returned, headers.size(), file_);
    // The DMA stops at the completion that finds the queue empty; what the
    // converters hold then is everything that was played.
    for (int i = 0; i < 100 && played; ++i) {
        bool running = false;
        for (unsigned n = 0; n < hda_->Descriptors(); ++n) running = running || hda_->StreamRunning(n);
        if (!running) break;
        hda_->Advance(kStepUs);
    }
    // The reset takes back buffers still queued, without which the close would be refused. Both
    // come before data and headers go out of scope.
    waveOutReset(wave);
    waveOutClose(wave);
    if (!played) {
        std::fprintf(stderr, "board: the buffers did not all come back from the driver\n");
        return false;
    }

    bool written = true;
    for (const sim::hda::NodeModel& node : hda_->Codecs().At(0)->Model().nodes) {
        if (node.samples.empty()) continue;
        // A verb with no stored state reads as 0, which as a format word means 48000 Hz, one
        // channel, 8 bits.
        auto state = [&](WORD verb) {
            auto it = node.state.find(verb);
            return it == node.state.end() ? 0u : it->second;
        };
        const DWORD word = state(kGetConverterFormat);
        const unsigned channels = (word & 0xF) + 1, lowest = state(kGetConverterStream) & 0xF;
        WavAudio received;
        received.rate = RateOf(word);
        // A converter takes up to two channels of the stream, starting at its lowest one. In a
        // 4-channel stream, lowest 2 gives 2 channels and lowest 3 gives 1; a start beyond the
        // stream counts as 1.
        received.channels = static_cast<WORD>(std::min(2u, channels > lowest ? channels - lowest : 1u));
        received.bits = (word >> 4 & 7) == 0 ? 8 : 16;
        received.data = node.samples;
        // Cuts a partial frame off the end: 1026 bytes of 16-bit stereo become 1024.
        received.data.resize(received.data.size() - received.data.size() % received.FrameBytes());
        const std::string name = "dac-" + Hex2(node.nid);
        // WriteFiles stands before the && so that one failed converter does not keep the others
        // from being written.
        written = WriteFiles(out, "converter 0x" + Hex2(node.nid), outDir + "/" + name + ".wav", received) && written;
    }
    return written;
}

bool BoardAudio::Record(FILE* out, const std::string& outDir) {
    const WAVEFORMATEXTENSIBLE format = FormatOf(file_);
    Returned returned;
    HWAVEIN wave = nullptr;
    const MMRESULT opened = waveInOpen(&wave, 0, &format.Format, reinterpret_cast<DWORD_PTR>(&Returned::Callback),
                                       reinterpret_cast<DWORD_PTR>(&returned), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "board: wave input 0 refused %u Hz, %u channels, %u bits (result %u)\n", file_.rate,
                     file_.channels, file_.bits, opened);
        return false;
    }
    WavAudio recorded = file_;
    // The copy supplies format and length only. Clearing it ensures that a stretch the driver
    // leaves unfilled cannot pass for recorded input.
    std::fill(recorded.data.begin(), recorded.data.end(), BYTE{0});
    auto headers = HeadersOver(recorded.data, recorded.FrameBytes());
    for (auto& h : headers) {
        if (waveInPrepareHeader(wave, h.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveInAddBuffer(wave, h.get(), sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            std::fprintf(stderr, "board: the driver refused a buffer\n");
            waveInClose(wave);
            return false;
        }
    }
    waveInStart(wave);

    // The pin the record selector reads carries the file, as stereo 16-bit
    // frames at the rate the input stream runs (each file frame held for as
    // many hardware frames as fall on it). The capture's decimator holds
    // back the first frame the hardware delivers, so the pin leads with one
    // frame of silence.
    sim::hda::Codec& codec = *hda_->Codecs().At(0);
    sim::hda::NodeModel* selector = codec.Node(sim::hda::ModelRoleNode(codec_, kRecordSelectorRole));
    DWORD hardwareRate = 48000;
    // Only a running stream tells the hardware rate, so this has to follow waveInStart. The board
    // has not been advanced since then, which leaves time to set the pin signal before any frame
    // is taken. Without a decodable running stream the rate stays 48000.
    for (unsigned n = 0; n < hda_->Config().inputStreams; ++n) {
        sim::hda::StreamFormat f;
        std::string why;
        const WORD word = static_cast<WORD>(hda_->Registers().Peek(hda::StreamDescriptors::At<hda::SDnFMT>(n)));
        if (hda_->StreamRunning(n) && sim::hda::DecodeStreamFormat(word, &f, &why))
            hardwareRate = f.rateNumerator / f.rateDenominator;
    }
    if (selector) {
        const DWORD index = selector->state[kGetConnectionSelect] & 0xFF;
        // A selection past the end of the connection list falls back to node 0.
        const BYTE pin = index < selector->connections.size() ? selector->connections[index] : 0;
        const WavAudio& file = file_;
        // The signal stays on the pin after Record returns and refers to file_, so this object
        // must outlive any further advance of the board. hardwareRate is a local and is captured
        // by value.
        codec.SetPinSignal(pin, [&file, hardwareRate](uint64_t offset, BYTE* data, size_t bytes) {
            for (size_t i = 0; i < bytes; ++i) {
                const uint64_t frame = (offset + i) / 4;
                // A hardware frame is 4 bytes: 0 and 1 are the left sample, 2 and 3 the right, low
                // byte first.
                const unsigned byte = (offset + i) % 4;
                BYTE value = 0;
                // Frame 0 maps to one past the last file frame, which the test below turns into
                // silence. After it, a 24000 Hz file on a 48000 Hz stream gives hardware frames 1
                // and 2 file frame 0, and frames 3 and 4 file frame 1.
                const uint64_t from = frame == 0 ? file.Frames() : (frame - 1) * file.rate / hardwareRate;
                if (from < file.Frames()) {
                    // A mono file feeds its one channel to both sides; with more than two channels
                    // only the first two are heard.
                    const BYTE* p = &file.data[from * file.FrameBytes() + (file.channels > 1 ? byte / 2 : 0) * (file.bits / 8u)];
                    // 8-bit samples are unsigned around 128, so 0x80 becomes 0 and 0xFF becomes
                    // 32512. A 24-bit sample keeps its upper two bytes: 56 34 12 in memory gives
                    // 0x1234.
                    const int16_t sample = file.bits == 8 ? static_cast<int16_t>((p[0] - 128) << 8)
                                           : file.bits == 16 ? static_cast<int16_t>(p[0] | p[1] << 8)
                                                             : static_cast<int16_t>(p[1] | p[2] << 8);
                    value = static_cast<BYTE>(byte % 2 ? sample >> 8 : sample);
                }
                data[i] = value;
            }
        });
    }
    const bool recordedAll = RunUntilReturned(*hda_, returned, headers.size(), file_);
    waveInReset(wave);
    waveInClose(wave);
    if (!recordedAll) {
        std::fprintf(stderr, "board: the buffers did not all come back from the driver\n");
        return false;
    }
    // Written only after reset and close, when the driver no longer fills recorded.data.
    return WriteFiles(out, "recorded", outDir + "/recorded.wav", recorded);
}

// The path must end in a dot and three letters, since its last four characters are replaced:
// out/recorded.wav gives out/recorded.png. If the wave file fails, the PNG is not tried and error
// describes the first failure.
bool BoardAudio::WriteFiles(FILE* out, const std::string& what, const std::string& path, const WavAudio& audio) {
    std::string error;
    const std::string png = path.substr(0, path.size() - 4) + ".png";
    if (!WriteWav(path, audio, &error) || !WriteWaveformPng(png, audio, &error)) {
        std::fprintf(stderr, "board: %s\n", error.c_str());
        return false;
    }
    std::fprintf(out, "  %s: %u Hz, %u channels, %u bits, %zu frames -> %s, %s\n", what.c_str(), audio.rate,
                 audio.channels, audio.bits, audio.Frames(), path.c_str(), png.c_str());
    return true;
}
