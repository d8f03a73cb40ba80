// What the test stream driver saw, shared between the driver (loaded and
// unloaded by the device manager) and the test that drives it. A small
// library of its own, so that it outlives the driver's unload.
#pragma once

#include <string>
#include <vector>

#include "platform/mmsystem.h"

namespace stream_driver_log {

struct Message {
    DWORD code;  // IOCTL_WAV_MESSAGE or IOCTL_MIX_MESSAGE
    MMDRV_MESSAGE_PARAMS frame;
};

struct Log {
    std::vector<std::string> events;  // "attach", "init", "open", "close", "deinit", "detach"
    std::vector<Message> messages;
    std::u16string initPath;          // what Init was handed
    DWORD_PTR context = 0;            // what Init answered
    DWORD deviceKeyMarker = 0;        // "Marker" of the key OpenDeviceKey opened (0: none)
    bool threadCallsDisabled = false; // as the loader recorded it right after attach
    // Settings a test makes before loading.
    DWORD_PTR initAnswer = 1;         // 0: Init fails
    MMRESULT messageResult = MMSYSERR_NOERROR;
    // The callback and instance of the last wave and mixer opens, as the
    // driver would keep them.
    HANDLE waveHandle = nullptr;
    DWORD_PTR waveCallback = 0;
    DWORD_PTR waveInstance = 0;
    HANDLE mixerHandle = nullptr;
    DWORD_PTR mixerCallback = 0;
    DWORD_PTR mixerInstance = 0;
};

Log& Get();
void Reset();

}  // namespace stream_driver_log
