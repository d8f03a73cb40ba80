// The waveform messages that arrive through WAV_IOControl.
//
// On the board the whole dispatch runs under a structured exception guard
// that turns an access violation into result 1; the host has no structured
// exceptions, so here it is a pass-through and nothing relies on it. A
// stream message names its stream by the value handed out at open, and the
// driver looks that value up in its own table of open streams instead of
// calling through it, so a value that is no open stream answers 1 without
// anything being followed.
#include "audio/codec/hd_codec.h"
#include "audio/driver_context.h"
#include "audio/wave/stream_context.h"

namespace {

constexpr DWORD kFrontMixerNode = 0x16;

bool IsOutputMessage(UINT message) { return message < WIDM_GETNUMDEVS; }

// Holds a reference on a looked-up stream for the length of one message.
class StreamRef {
public:
    StreamRef(COpenStreams& table, DWORD_PTR handle, bool output) : stream_(table.Acquire(handle, output)) {}
    ~StreamRef() {
        if (stream_) stream_->Release();
    }
    StreamRef(const StreamRef&) = delete;
    StreamRef& operator=(const StreamRef&) = delete;
    CStreamContext* operator->() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }

private:
    CStreamContext* stream_;
};

}  // namespace

DWORD CDriverContext::WaveVolumeMessage(UINT message, DWORD_PTR param1) {
    if (message == WODM_GETVOLUME) {
        auto* volume = reinterpret_cast<DWORD*>(param1);
        return volume ? codec->GetWaveVolume(volume) : MMSYSERR_INVALPARAM;
    }
    const DWORD volume = static_cast<DWORD>(param1);
    const DWORD result = codec->SetWaveVolume(volume);
    if (codec->IsAU11() && frontVolCtrlAAPath) {
        // These codecs also carry the front path's analog inputs on the mixer.
        for (DWORD index = 1; index <= 4; ++index) {
            codec->SetAmpVolume(kFrontMixerNode, false, index, volume);
            codec->SetAmpMute(kFrontMixerNode, false, index, volume == 0);
        }
    }
    return result;
}

DWORD CDriverContext::WaveMessage(PMMDRV_MESSAGE_PARAMS frame) {
    const UINT message = frame->uMsg;
    const UINT deviceId = frame->uDeviceId;
    const bool output = IsOutputMessage(message);

    switch (message) {
        case WODM_GETNUMDEVS:
        case WIDM_GETNUMDEVS:
            return GetNumDevs(message);
        case WODM_GETDEVCAPS:
        case WIDM_GETDEVCAPS:
            // Always checked: the id picks the device's name.
            if (deviceId >= GetNumDevs(output ? WODM_GETNUMDEVS : WIDM_GETNUMDEVS)) return MMSYSERR_BADDEVICEID;
            return GetDevCaps(message, reinterpret_cast<PVOID>(frame->dwParam1), static_cast<DWORD>(frame->dwParam2),
                              deviceId);
        case WODM_OPEN:
        case WIDM_OPEN: {
            if (!CheckDeviceId(message, deviceId)) return MMSYSERR_BADDEVICEID;
            openStreams.Lock();
            const DWORD r = OpenStream(message, reinterpret_cast<DWORD_PTR*>(frame->dwUser),
                                       reinterpret_cast<const WAVEOPENDESC*>(frame->dwParam1),
                                       static_cast<DWORD>(frame->dwParam2), deviceId);
            openStreams.Unlock();
            return r;
        }
        case WODM_CLOSE:
        case WIDM_CLOSE: {
            openStreams.Lock();
            CStreamContext* stream = openStreams.Find(frame->dwUser, output);
            DWORD r = MMSYSERR_ERROR;
            if (stream) {
                // A stream still playing stays open, and counted.
                r = stream->Close();
                if (r == MMSYSERR_NOERROR) {
                    openStreams.Remove(stream);
                    if (output)
                        --openOutputs;
                    else
                        --openInputs;
                }
            }
            openStreams.Unlock();
            return r;
        }
        case WODM_GETVOLUME:
        case WODM_SETVOLUME:
            return WaveVolumeMessage(message, frame->dwParam1);
        case WODM_SETPLAYBACKRATE:
            return frame->dwParam1 == CStreamContext::kUnityPlaybackRate ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED;
        case WODM_GETEXTDEVCAPS:
            return GetExtDevCaps(reinterpret_cast<PVOID>(frame->dwParam1), static_cast<DWORD>(frame->dwParam2));
        case WODM_PREPARE:
        case WODM_UNPREPARE:
        case WIDM_PREPARE:
        case WIDM_UNPREPARE:
        case WODM_WRITE:
        case WIDM_ADDBUFFER:
        case WODM_PAUSE:
        case WIDM_STOP:
        case WODM_RESTART:
        case WIDM_START:
        case WODM_RESET:
        case WIDM_RESET:
        case WODM_GETPOS:
        case WIDM_GETPOS:
            break;
        default:
            return MMSYSERR_NOTSUPPORTED;
    }

    StreamRef stream(openStreams, frame->dwUser, output);
    if (!stream) return MMSYSERR_ERROR;
    switch (message) {
        case WODM_WRITE:
        case WIDM_ADDBUFFER: {
            auto* header = reinterpret_cast<WAVEHDR*>(frame->dwParam1);
            return header ? stream->QueueBuffer(header) : MMSYSERR_INVALPARAM;
        }
        case WODM_PAUSE:
        case WIDM_STOP:
            return stream->Stop();
        case WODM_RESTART:
        case WIDM_START:
            return stream->Start();
        case WODM_RESET:
        case WIDM_RESET:
            return stream->Reset();
        case WODM_GETPOS:
        case WIDM_GETPOS: {
            auto* time = reinterpret_cast<MMTIME*>(frame->dwParam1);
            if (!time || frame->dwParam2 < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
            return stream->GetPos(time);
        }
        default:
            return MMSYSERR_NOERROR;  // prepare and unprepare: nothing to do
    }
}
