// A stream driver with the prefix WAV for the device-manager tests: it
// records each entry it sees and answers waveform and mixer frames with the
// result the test chose. Opens store an instance value the way a driver does
// and keep the client's callback, which a write and a control change call.
#include "platform/devices.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/tests/modules/stream_driver_log.h"

#define TEST_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using stream_driver_log::Get;

// Instance values the driver hands out for opened streams and mixers.
constexpr DWORD_PTR kStreamInstance = 0x51A0;
constexpr DWORD_PTR kMixerInstance = 0x31A0;

struct Context {
    int opens = 0;
};

void Record(const MMDRV_MESSAGE_PARAMS& frame, DWORD code) {
    auto& log = Get();
    log.messages.push_back({code, frame});
    if (code == IOCTL_WAV_MESSAGE && (frame.uMsg == WODM_OPEN || frame.uMsg == WIDM_OPEN)) {
        const auto* desc = reinterpret_cast<const WAVEOPENDESC*>(frame.dwParam1);
        if (!(frame.dwParam2 & WAVE_FORMAT_QUERY)) *reinterpret_cast<DWORD_PTR*>(frame.dwUser) = kStreamInstance;
        log.waveHandle = desc->hWave;
        log.waveCallback = desc->dwCallback;
        log.waveInstance = desc->dwInstance;
    }
    if (code == IOCTL_MIX_MESSAGE && frame.uMsg == MXDM_OPEN) {
        const auto* desc = reinterpret_cast<const MIXEROPENDESC*>(frame.dwParam1);
        *reinterpret_cast<DWORD_PTR*>(frame.dwUser) = kMixerInstance;
        log.mixerHandle = desc->hmx;
        log.mixerCallback = desc->dwCallback;
        log.mixerInstance = desc->dwInstance;
    }
    // Completions as a driver reports them: a written buffer is done at once,
    // a changed control is announced.
    if (code == IOCTL_WAV_MESSAGE && frame.uMsg == WODM_WRITE && log.waveCallback)
        reinterpret_cast<DRVCALLBACK>(log.waveCallback)(log.waveHandle, MM_WOM_DONE, log.waveInstance, frame.dwParam1,
                                                        0);
    if (code == IOCTL_MIX_MESSAGE && frame.uMsg == MXDM_SETCONTROLDETAILS && log.mixerCallback) {
        const auto* details = reinterpret_cast<const MIXERCONTROLDETAILS*>(frame.dwParam1);
        reinterpret_cast<DRVCALLBACK>(log.mixerCallback)(log.mixerHandle, MM_MIXM_CONTROL_CHANGE, 0,
                                                         details->dwControlID, 0);
    }
}

}  // namespace

TEST_DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    auto& log = Get();
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        log.threadCallsDisabled = platform::ThreadLibraryCallsDisabled(instance);
        log.events.push_back("attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        log.events.push_back("detach");
    }
    return TRUE;
}

TEST_DRIVER_EXPORT DWORD_PTR WAV_Init(LPCWSTR activeKeyPath) {
    auto& log = Get();
    log.events.push_back("init");
    log.initPath = activeKeyPath;
    if (HKEY key = OpenDeviceKey(activeKeyPath)) {
        DWORD type = 0, value = 0, size = sizeof value;
        if (RegQueryValueExW(key, u"Marker", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS)
            log.deviceKeyMarker = value;
        RegCloseKey(key);
    }
    if (log.initAnswer == 0) return 0;
    log.context = reinterpret_cast<DWORD_PTR>(new Context);
    return log.context;
}

TEST_DRIVER_EXPORT BOOL WAV_Deinit(DWORD_PTR context) {
    Get().events.push_back("deinit");
    delete reinterpret_cast<Context*>(context);
    return TRUE;
}

TEST_DRIVER_EXPORT DWORD_PTR WAV_Open(DWORD_PTR context, DWORD, DWORD) {
    Get().events.push_back(context == Get().context ? "open" : "open of a stranger");
    ++reinterpret_cast<Context*>(context)->opens;
    return context;
}

TEST_DRIVER_EXPORT BOOL WAV_Close(DWORD_PTR open) {
    Get().events.push_back("close");
    --reinterpret_cast<Context*>(open)->opens;
    return TRUE;
}

TEST_DRIVER_EXPORT BOOL WAV_IOControl(DWORD_PTR, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize,
                                      PDWORD bytesReturned) {
    if ((code != IOCTL_WAV_MESSAGE && code != IOCTL_MIX_MESSAGE) || inSize < sizeof(MMDRV_MESSAGE_PARAMS) ||
        !out || outSize < sizeof(DWORD))
        return FALSE;
    Record(*reinterpret_cast<const MMDRV_MESSAGE_PARAMS*>(in), code);
    *reinterpret_cast<DWORD*>(out) = Get().messageResult;
    if (bytesReturned) *bytesReturned = sizeof(DWORD);
    return TRUE;
}
