// The application's waveform and mixer calls, each one message frame to the
// audio device in use.
#include "platform/devmgr/audio_api.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/devmgr/devmgr.h"

namespace {

// Handles start above every device id a call may carry in their place.
constexpr uintptr_t kFirstHandle = 0x1000;

// One open waveform stream. Records are held by unique_ptr, so &instance and &desc, which the
// driver receives at open, keep their addresses when ownership moves into the table.
struct StreamHandle {
    bool output;
    UINT deviceId;
    DWORD_PTR instance = 0;  // what the driver stored at open
    WAVEOPENDESC desc{};     // kept for the stream's life: the driver may hold on to it
};

// The mixer counterpart of StreamHandle; it has no direction flag because a mixer handle serves a
// single family of calls.
struct MixerHandle {
    UINT deviceId;
    DWORD_PTR instance = 0;
    MIXEROPENDESC desc{};
};

// The lock guards every field and is released before each call into the device manager, because
// the driver may run the application's callback, which may call back in here, and std::mutex is
// not recursive.
struct AudioState {
    std::mutex lock;
    HANDLE device = nullptr;  // activated device in use
    HANDLE open = nullptr;    // its open handle
    // Shared by streams and mixers and only ever raised, so a closed handle's number does not come
    // back for a later stream or mixer.
    uintptr_t nextHandle = kFirstHandle;
    std::map<uintptr_t, std::unique_ptr<StreamHandle>> streams;
    std::map<uintptr_t, std::unique_ptr<MixerHandle>> mixers;
};

// Built on first use and deliberately not destroyed, so calls made while other static objects are
// torn down still find it.
AudioState& State() {
    static AudioState& state = *new AudioState;
    return state;
}

// Posts one frame to the open audio device. Only the copy of the open handle is made under the
// lock; the driver runs without it.
MMRESULT Send(DWORD code, UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    HANDLE open;
    {
        AudioState& s = State();
        std::lock_guard guard(s.lock);
        open = s.open;
    }
    if (!open) return MMSYSERR_NODRIVER;
    MMDRV_MESSAGE_PARAMS frame{deviceId, message, user, param1, param2};
    // Preset to an error, so a driver that reports success without writing a result does not pass
    // for MMSYSERR_NOERROR.
    DWORD result = MMSYSERR_ERROR;
    DWORD returned = 0;
    if (!platform::devmgr::DeviceIoControl(open, code, &frame, sizeof frame, &result, sizeof result, &returned))
        return MMSYSERR_ERROR;
    return result;
}

MMRESULT SendWave(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    return Send(IOCTL_WAV_MESSAGE, deviceId, message, user, param1, param2);
}

MMRESULT SendMixer(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2) {
    return Send(IOCTL_MIX_MESSAGE, deviceId, message, user, param1, param2);
}

// The number is taken before the driver's open, because the open description must already carry
// it. A failed or query open uses its number up: after a query took 0x1000, the next open gets
// 0x1001.
uintptr_t NewHandle() {
    AudioState& s = State();
    std::lock_guard guard(s.lock);
    return s.nextHandle++;
}

// The stream behind a handle of the given direction, copied out of the table.
bool FindStream(HANDLE handle, bool output, StreamHandle* out) {
    // The caller gets a copy because the entry may be erased by another thread's close once the
    // lock is released. On false, *out is left untouched.
    AudioState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.streams.find(reinterpret_cast<uintptr_t>(handle));
    // A handle of the other direction counts as unknown, so a waveIn handle passed to a waveOut
    // call is refused.
    if (it == s.streams.end() || it->second->output != output) return false;
    *out = *it->second;
    return true;
}

// Looks the handle up before anything is sent, so a closed handle, or one from an audio device
// since replaced, gives MMSYSERR_INVALHANDLE and the driver does not see the message. The
// parameters pass through unchecked.
MMRESULT StreamMessage(HANDLE handle, bool output, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
    StreamHandle stream;
    if (!FindStream(handle, output, &stream)) return MMSYSERR_INVALHANDLE;
    return SendWave(stream.deviceId, message, stream.instance, param1, param2);
}

// Opens a stream in either direction: build the record, let the driver fill in its instance, then
// publish the record under the new handle.
MMRESULT Open(HANDLE* out, bool output, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
              DWORD_PTR instance, DWORD flags) {
    // A query only asks whether the format would be accepted, so it needs no place for a handle
    // and leaves no stream behind.
    const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
    if (!format || (!query && !out)) return MMSYSERR_INVALPARAM;
    auto stream = std::make_unique<StreamHandle>(StreamHandle{output, deviceId});
    const uintptr_t handle = NewHandle();
    stream->desc =
        WAVEOPENDESC{reinterpret_cast<HWAVE>(handle), const_cast<LPWAVEFORMATEX>(format), callback, instance};
    // The driver stores its own stream value through the first pointer; StreamMessage sends that
    // value back as the instance of each later message.
    const MMRESULT result = SendWave(deviceId, output ? WODM_OPEN : WIDM_OPEN,
                                     reinterpret_cast<DWORD_PTR>(&stream->instance),
                                     reinterpret_cast<DWORD_PTR>(&stream->desc), flags);
    // The record is freed here on failure or after a query, and *out stays as the caller left it.
    if (result != MMSYSERR_NOERROR || query) return result;
    AudioState& s = State();
    std::lock_guard guard(s.lock);
    // FindStream knows the handle only from here on, after the driver has accepted the open.
    s.streams[handle] = std::move(stream);
    *out = reinterpret_cast<HANDLE>(handle);
    return result;
}

// The driver decides first. If it refuses, for example because buffers are still queued, the entry
// stays and the handle can be used and closed again.
MMRESULT Close(HANDLE handle, bool output) {
    const MMRESULT result = StreamMessage(handle, output, output ? WODM_CLOSE : WIDM_CLOSE, 0, 0);
    if (result == MMSYSERR_NOERROR) {
        AudioState& s = State();
        std::lock_guard guard(s.lock);
        // Frees the open description too, so this must follow the driver's close. Erasing by key
        // does nothing if the entry has already gone.
        s.streams.erase(reinterpret_cast<uintptr_t>(handle));
    }
    return result;
}

// Serves all four prepare and unprepare calls. A size larger than WAVEHDR is accepted and passed
// on; a smaller one is refused, since dwFlags is accessed below.
MMRESULT Prepare(HANDLE handle, bool output, bool prepare, LPWAVEHDR header, UINT size) {
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    // The two flags pick one of four messages: output true with prepare false gives
    // WODM_UNPREPARE.
    const UINT message = output ? (prepare ? WODM_PREPARE : WODM_UNPREPARE) : (prepare ? WIDM_PREPARE : WIDM_UNPREPARE);
    const MMRESULT result = StreamMessage(handle, output, message, reinterpret_cast<DWORD_PTR>(header), size);
    // The flag follows the driver's answer; on any other result dwFlags is not changed here.
    if (result == MMSYSERR_NOERROR) {
        if (prepare)
            header->dwFlags |= WHDR_PREPARED;
        else
            header->dwFlags &= ~WHDR_PREPARED;
    }
    return result;
}

// A handle from waveOutOpen, or else a device id: the volume calls take both.
MMRESULT OutputVolume(HWAVEOUT hwo, UINT message, DWORD_PTR param1) {
    StreamHandle stream;
    // The table is tried first. Ids below 0x1000 cannot match an entry, since handles start there.
    if (FindStream(hwo, true, &stream)) return SendWave(stream.deviceId, message, stream.instance, param1, 0);
    const uintptr_t id = reinterpret_cast<uintptr_t>(hwo);
    // A value in the handle range that is not an open output stream is a stale or waveIn handle,
    // not a device id. A null handle passes this test and means device 0.
    if (id >= kFirstHandle) return MMSYSERR_INVALHANDLE;
    // No stream is involved, so the instance is 0.
    return SendWave(static_cast<UINT>(id), message, 0, param1, 0);
}

// A mixer handle from mixerOpen gives its device and instance; any other
// value is a device id.
bool MixerTarget(HMIXEROBJ object, UINT* deviceId, DWORD_PTR* instance) {
    // Both outputs are copied under the lock, so the caller can send its message after the entry
    // may have gone. On false neither is written.
    AudioState& s = State();
    std::lock_guard guard(s.lock);
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    auto it = s.mixers.find(value);
    if (it != s.mixers.end()) {
        *deviceId = it->second->deviceId;
        *instance = it->second->instance;
        return true;
    }
    // Same split as in OutputVolume: 0x0FFF would be taken as an id, while an unknown 0x1000 is a
    // handle that is not open.
    if (value >= kFirstHandle) return false;
    *deviceId = static_cast<UINT>(value);
    *instance = 0;
    return true;
}

// The target is checked before the record, so a bad handle with a null record reports
// MMSYSERR_INVALHANDLE. Handle or id is judged by value alone; the flags reach the driver
// unexamined.
MMRESULT MixerRecordMessage(HMIXEROBJ object, UINT message, void* record, DWORD flags) {
    UINT deviceId;
    DWORD_PTR instance;
    if (!MixerTarget(object, &deviceId, &instance)) return MMSYSERR_INVALHANDLE;
    if (!record) return MMSYSERR_INVALPARAM;
    return SendMixer(deviceId, message, instance, reinterpret_cast<DWORD_PTR>(record), flags);
}

}  // namespace

UINT waveOutGetNumDevs() {
    // The frame's result is a count here, not an error code. With no audio device in use Send
    // answers MMSYSERR_NODRIVER, which must become 0 rather than be read as a number of devices.
    const MMRESULT count = SendWave(0, WODM_GETNUMDEVS, 0, 0, 0);
    return count == MMSYSERR_NODRIVER ? 0 : count;
}

MMRESULT waveOutGetDevCaps(UINT uDeviceID, LPWAVEOUTCAPS pwoc, UINT cbwoc) {
    if (!pwoc) return MMSYSERR_INVALPARAM;
    // The driver writes the capabilities directly into the caller's structure; cbwoc tells it how
    // much room there is.
    return SendWave(uDeviceID, WODM_GETDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(pwoc), cbwoc);
}

MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen) {
    return Open(phwo, true, uDeviceID, pwfx, dwCallback, dwInstance, fdwOpen);
}

MMRESULT waveOutClose(HWAVEOUT hwo) { return Close(hwo, true); }
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) { return Prepare(hwo, true, true, pwh, cbwh); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    return Prepare(hwo, true, false, pwh, cbwh);
}
// The driver receives the application's own header, not a copy, so header and data must stay alive
// until the driver has finished with them.
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
    return StreamMessage(hwo, true, WODM_WRITE, reinterpret_cast<DWORD_PTR>(pwh), cbwh);
}
MMRESULT waveOutPause(HWAVEOUT hwo) { return StreamMessage(hwo, true, WODM_PAUSE, 0, 0); }
MMRESULT waveOutRestart(HWAVEOUT hwo) { return StreamMessage(hwo, true, WODM_RESTART, 0, 0); }
MMRESULT waveOutReset(HWAVEOUT hwo) { return StreamMessage(hwo, true, WODM_RESET, 0, 0); }
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt) {
    return StreamMessage(hwo, true, WODM_GETPOS, reinterpret_cast<DWORD_PTR>(pmmt), cbmmt);
}
// For this message param1 is an address the driver writes through, hence the null check;
// waveOutSetVolume sends the volume itself in the same slot.
MMRESULT waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume) {
    if (!pdwVolume) return MMSYSERR_INVALPARAM;
    return OutputVolume(hwo, WODM_GETVOLUME, reinterpret_cast<DWORD_PTR>(pdwVolume));
}
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) { return OutputVolume(hwo, WODM_SETVOLUME, dwVolume); }

UINT waveInGetNumDevs() {
    const MMRESULT count = SendWave(0, WIDM_GETNUMDEVS, 0, 0, 0);
    return count == MMSYSERR_NODRIVER ? 0 : count;
}

MMRESULT waveInGetDevCaps(UINT uDeviceID, LPWAVEINCAPS pwic, UINT cbwic) {
    if (!pwic) return MMSYSERR_INVALPARAM;
    return SendWave(uDeviceID, WIDM_GETDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(pwic), cbwic);
}

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen) {
    return Open(phwi, false, uDeviceID, pwfx, dwCallback, dwInstance, fdwOpen);
}

MMRESULT waveInClose(HWAVEIN hwi) { return Close(hwi, false); }
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) { return Prepare(hwi, false, true, pwh, cbwh); }
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) { return Prepare(hwi, false, false, pwh, cbwh); }
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
    return StreamMessage(hwi, false, WIDM_ADDBUFFER, reinterpret_cast<DWORD_PTR>(pwh), cbwh);
}
MMRESULT waveInStart(HWAVEIN hwi) { return StreamMessage(hwi, false, WIDM_START, 0, 0); }
MMRESULT waveInStop(HWAVEIN hwi) { return StreamMessage(hwi, false, WIDM_STOP, 0, 0); }
MMRESULT waveInReset(HWAVEIN hwi) { return StreamMessage(hwi, false, WIDM_RESET, 0, 0); }
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt) {
    return StreamMessage(hwi, false, WIDM_GETPOS, reinterpret_cast<DWORD_PTR>(pmmt), cbmmt);
}

UINT mixerGetNumDevs() {
    const MMRESULT count = SendMixer(0, MXDM_GETNUMDEVS, 0, 0, 0);
    return count == MMSYSERR_NODRIVER ? 0 : count;
}

// Takes a handle or an id, but a bad one gives MMSYSERR_BADDEVICEID where the record calls give
// MMSYSERR_INVALHANDLE. Only the device id found is used in the frame.
MMRESULT mixerGetDevCaps(UINT_PTR uMxId, LPMIXERCAPS pmxcaps, UINT cbmxcaps) {
    UINT deviceId;
    DWORD_PTR instance;
    if (!MixerTarget(reinterpret_cast<HMIXEROBJ>(uMxId), &deviceId, &instance)) return MMSYSERR_BADDEVICEID;
    if (!pmxcaps) return MMSYSERR_INVALPARAM;
    return SendMixer(deviceId, MXDM_GETDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(pmxcaps), cbmxcaps);
}

// Follows the same steps as opening a stream, without a query form. uMxId goes to the driver as a
// device id and is not looked up as a handle.
MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
    if (!phmx) return MMSYSERR_INVALPARAM;
    auto mixer = std::make_unique<MixerHandle>(MixerHandle{uMxId});
    const uintptr_t handle = NewHandle();
    mixer->desc = MIXEROPENDESC{reinterpret_cast<HMIXER>(handle), nullptr, dwCallback, dwInstance};
    const MMRESULT result = SendMixer(uMxId, MXDM_OPEN, reinterpret_cast<DWORD_PTR>(&mixer->instance),
                                      reinterpret_cast<DWORD_PTR>(&mixer->desc), fdwOpen);
    if (result != MMSYSERR_NOERROR) return result;
    AudioState& s = State();
    std::lock_guard guard(s.lock);
    // Moving the pointer leaves the description where the driver saw it; MixerTarget can resolve
    // the handle from now on.
    s.mixers[handle] = std::move(mixer);
    *phmx = reinterpret_cast<HMIXER>(handle);
    return result;
}

// Searches the table itself instead of using MixerTarget, which would also accept a plain device
// id, and there is nothing to close for an id.
MMRESULT mixerClose(HMIXER hmx) {
    UINT deviceId;
    DWORD_PTR instance;
    {
        AudioState& s = State();
        std::lock_guard guard(s.lock);
        auto it = s.mixers.find(reinterpret_cast<uintptr_t>(hmx));
        if (it == s.mixers.end()) return MMSYSERR_INVALHANDLE;
        deviceId = it->second->deviceId;
        instance = it->second->instance;
    }
    const MMRESULT result = SendMixer(deviceId, MXDM_CLOSE, instance, 0, instance);
    // As with streams, the entry goes only when the driver agrees to close.
    if (result == MMSYSERR_NOERROR) {
        AudioState& s = State();
        std::lock_guard guard(s.lock);
        s.mixers.erase(reinterpret_cast<uintptr_t>(hmx));
    }
    return result;
}

MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo) {
    return MixerRecordMessage(hmxobj, MXDM_GETLINEINFO, pmxl, fdwInfo);
}
MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls) {
    return MixerRecordMessage(hmxobj, MXDM_GETLINECONTROLS, pmxlc, fdwControls);
}
MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
    return MixerRecordMessage(hmxobj, MXDM_GETCONTROLDETAILS, pmxcd, fdwDetails);
}
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
    return MixerRecordMessage(hmxobj, MXDM_SETCONTROLDETAILS, pmxcd, fdwDetails);
}

namespace platform::devmgr {

// Switches in three steps: retire the old device under the lock, close it unlocked, then open and
// publish the new one. In between, Send finds no open handle and answers MMSYSERR_NODRIVER.
BOOL UseAudioDevice(HANDLE device) {
    AudioState& s = State();
    HANDLE previous;
    {
        std::lock_guard guard(s.lock);
        previous = s.open;
        s.open = nullptr;
        s.device = nullptr;
        // Stream and mixer instances belong to the old device's driver, so their handles must not
        // reach the new one; they become invalid even if the same device is named again.
        s.streams.clear();
        s.mixers.clear();
    }
    if (previous) CloseDevice(previous);
    if (!device) return TRUE;
    HANDLE open = OpenDevice(device, 0, 0);
    // The earlier device has already been closed and is not restored, so after a failure no device
    // is in use.
    if (!open) return FALSE;
    std::lock_guard guard(s.lock);
    s.device = device;
    s.open = open;
    return TRUE;
}

}  // namespace platform::devmgr
