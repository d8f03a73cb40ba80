#include "audio/wave/tests/wave_rig.h"

#include <algorithm>
#include <cstring>

#include "audio/regs/controller_regs.h"
#include "audio/tests/pcm_format.h"
#include "platform/registry.h"

ClientFormat::ClientFormat(DWORD rate, WORD channels, WORD bits, bool extensible) {
    record.Format = Pcm(rate, channels, bits);
    extensible = extensible || channels > 2 || bits == 24;
    if (extensible) {
        record.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        record.Format.cbSize = 22;
        record.Samples.wValidBitsPerSample = bits;
        record.dwChannelMask = (1u << channels) - 1;
        record.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
}

WaveRig::WaveRig(unsigned model, WaveSettings settings) : driver_(model), model_(model) {
    auto set = [](const char16_t* name, DWORD value) { platform::SetRegistryDword(kSonoriaDeviceKey, name, value); };
    set(u"EnableStereoExtend", settings.stereoExtend);
    set(u"EnableSpeakerFill", settings.speakerFill);
    set(u"FrontVolCtrlAAPathForAU11", settings.frontVolCtrlAAPath);
    set(u"EnableSpdifOut0", settings.spdifCopy);
    set(u"CopyToSpdifOut0", settings.spdifCopy);
    set(u"EnableSpdifIn0", settings.spdifIn);
    for (const char16_t* name : {u"RecordSelect", u"AU30_RecordSelect", u"AU31_RecordSelect", u"AU40_RecordSelect",
                                 u"AU12_RecordSelect"})
        set(name, settings.recordSelect);
    loaded_ = driver_.Load() && driver_.Open();
}

WaveRig::~WaveRig() = default;

BYTE WaveRig::RoleNode(unsigned role) const { return sim::hda::ModelRoleNode(model_, role); }

const Bytes& WaveRig::ConverterLog(unsigned role) { return BoardCodec().Node(RoleNode(role))->samples; }

BYTE WaveRig::RecordPin() {
    sim::hda::NodeModel* selector = BoardCodec().Node(RoleNode(7));
    const DWORD index = selector->state[0xF01] & 0xFF;
    return index < selector->connections.size() ? selector->connections[index] : 0;
}

int WaveRig::Running(bool output) {
    const unsigned inputs = Hda().Config().inputStreams;
    for (unsigned n = output ? inputs : 0; n < (output ? Hda().Descriptors() : inputs); ++n)
        if (Hda().StreamRunning(n)) return static_cast<int>(n);
    return -1;
}

DWORD WaveRig::Cbl(unsigned n) { return Hda().Registers().Peek(hda::StreamDescriptors::At<hda::SDnCBL>(n)); }

bool WaveRig::Frames(unsigned n, uint64_t frames, sim::hda::Serve serve) {
    return Hda().AdvanceFrames(n, frames, serve);
}

bool WaveRig::PlayOut(int n, double seconds) {
    constexpr uint64_t kStepUs = 5000;
    for (uint64_t t = 0; t < seconds * 1e6; t += kStepUs) {
        if (!Hda().StreamRunning(n)) return true;
        if (!Hda().Advance(kStepUs)) return false;
    }
    return !Hda().StreamRunning(n);
}

DWORD WaveRig::Message(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    MMDRV_MESSAGE_PARAMS frame{deviceId, message, user, param1, param2};
    DWORD result = 0xDEAD;
    DWORD returned = 0;
    if (!driver_.IoControl(IOCTL_WAV_MESSAGE, &frame, sizeof frame, &result, sizeof result, &returned)) return 0xDEAD;
    return result;
}

WaveClient::WaveClient(bool output, UINT deviceId, const ClientFormat& format)
    : output_(output), deviceId_(deviceId), format_(format) {}

WaveClient::~WaveClient() {
    if (handle_) {
        Reset();
        Close();
    }
}

MMRESULT WaveClient::Open() {
    const auto callback = reinterpret_cast<DWORD_PTR>(&WaveClient::Callback);
    const auto self = reinterpret_cast<DWORD_PTR>(this);
    return output_ ? waveOutOpen(&handle_, deviceId_, format_.Get(), callback, self, CALLBACK_FUNCTION)
                   : waveInOpen(&handle_, deviceId_, format_.Get(), callback, self, CALLBACK_FUNCTION);
}

MMRESULT WaveClient::Close() {
    const MMRESULT r = output_ ? waveOutClose(handle_) : waveInClose(handle_);
    if (r == MMSYSERR_NOERROR) handle_ = nullptr;
    return r;
}

MMRESULT WaveClient::Submit(BYTE* data, const std::vector<DWORD>& sizes) {
    for (DWORD size : sizes) {
        auto header = std::make_unique<WAVEHDR>();
        header->lpData = reinterpret_cast<LPSTR>(data);
        header->dwBufferLength = size;
        data += size;
        WAVEHDR* h = header.get();
        headers_.push_back(std::move(header));
        MMRESULT r = output_ ? waveOutPrepareHeader(handle_, h, sizeof *h) : waveInPrepareHeader(handle_, h, sizeof *h);
        if (r == MMSYSERR_NOERROR) r = output_ ? waveOutWrite(handle_, h, sizeof *h) : waveInAddBuffer(handle_, h, sizeof *h);
        if (r != MMSYSERR_NOERROR) return r;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WaveClient::Pause() { return waveOutPause(handle_); }
MMRESULT WaveClient::Restart() { return waveOutRestart(handle_); }
MMRESULT WaveClient::Reset() { return output_ ? waveOutReset(handle_) : waveInReset(handle_); }
MMRESULT WaveClient::Start() { return waveInStart(handle_); }
MMRESULT WaveClient::Stop() { return waveInStop(handle_); }

DWORD WaveClient::Position(UINT type, UINT* answered) {
    MMTIME time{};
    time.wType = type;
    const MMRESULT r = output_ ? waveOutGetPosition(handle_, &time, sizeof time)
                               : waveInGetPosition(handle_, &time, sizeof time);
    if (answered) *answered = time.wType;
    return r == MMSYSERR_NOERROR ? time.u.cb : 0xFFFFFFFF;
}

std::vector<WAVEHDR*> WaveClient::Returned() {
    std::lock_guard guard(lock_);
    return returned_;
}

std::vector<UINT> WaveClient::Messages() {
    std::lock_guard guard(lock_);
    return messages_;
}

void WaveClient::Callback(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR) {
    auto* self = reinterpret_cast<WaveClient*>(instance);
    std::lock_guard guard(self->lock_);
    self->returned_.push_back(reinterpret_cast<WAVEHDR*>(header));
    self->messages_.push_back(message);
}

std::vector<DWORD> AssortedSizes(DWORD total, DWORD frameBytes) {
    // A repeating mix of sizes around and across the DMA halves.
    static constexpr DWORD kFrames[] = {1, 700, 64, 1500, 333, 4096, 17, 2048, 900};
    std::vector<DWORD> sizes;
    for (size_t i = 0; total > 0; ++i) {
        const DWORD size = std::min(total, kFrames[i % std::size(kFrames)] * frameBytes);
        sizes.push_back(size);
        total -= size;
    }
    return sizes;
}

Bytes ToBytes(const std::vector<int16_t>& samples) {
    Bytes bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<int16_t> ToSamples(const Bytes& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

Bytes ChannelPair(const Bytes& frames, unsigned channels, unsigned first, unsigned sampleBytes) {
    Bytes out;
    const size_t frameBytes = channels * sampleBytes;
    for (size_t at = 0; at + frameBytes <= frames.size(); at += frameBytes)
        out.insert(out.end(), frames.begin() + at + first * sampleBytes, frames.begin() + at + (first + 2) * sampleBytes);
    return out;
}

bool AllFrom(const Bytes& bytes, size_t from, BYTE value) {
    return from <= bytes.size() && std::all_of(bytes.begin() + from, bytes.end(), [&](BYTE b) { return b == value; });
}
