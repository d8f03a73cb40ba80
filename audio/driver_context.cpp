// The driver context's start-up and tear-down.
#include "audio/driver_context.h"

#include <new>

#include "audio/codec/hd_codec.h"
#include "audio/controller/hd_controller.h"
#include "audio/device_reg_key.h"

CDriverContext::CDriverContext() { InitializeCriticalSection(&renderLock); }

// The key goes first; the codec before the controller, since freeing its
// widget table goes through the controller; the controller stops its
// interrupt thread before anything of it goes away.
CDriverContext::~CDriverContext() {
    // Streams a client left open need the controller to close their slots.
    openStreams.ReleaseAll();
    delete regKey;
    delete codec;
    delete controller;
    delete[] mixerLines;
    delete[] mixerControls;
    // Handles a client never closed.
    while (MixerHandle* handle = mixerHandles) {
        mixerHandles = handle->next;
        delete handle;
    }
    DeleteCriticalSection(&renderLock);
}

RenderSettings CDriverContext::ReadRenderSettings() {
    EnterCriticalSection(&renderLock);
    const RenderSettings settings{bandSwitch, bands, delaySwitch, delayMs};
    LeaveCriticalSection(&renderLock);
    return settings;
}

DWORD CDriverContext::Init(LPCWSTR activeKeyPath) {
    regKey = new (std::nothrow) CDeviceRegKey(activeKeyPath);
    if (!regKey) return 0;

    // A missing value leaves its field 0.
    regKey->QueryDword(u"FrontVolCtrlAAPathForAU11", &frontVolCtrlAAPath);
    regKey->QueryDword(u"EnableSpeakerFill", &speakerFill);
    regKey->QueryDword(u"EnableStereoExtend", &stereoExtend);
    // Stereo extension and speaker fill both widen a stereo stream; the
    // extension wins.
    if (stereoExtend && speakerFill) speakerFill = 0;

    bufferSize = kDefaultBufferSize;

    controller = new (std::nothrow) CHDController();
    if (!controller || controller->Init(regKey) != 0) return 0;

    codec = new (std::nothrow) CHDCodec();
    if (!codec || codec->Init(controller, controller->CodecMask(), regKey) != 0) return 0;

    // A codec without a front headphone pin leaves the count 0.
    codec->GetHeadphonePinInputCount(&hpPinConnectionCount);

    return BuildMixerTopology();
}
