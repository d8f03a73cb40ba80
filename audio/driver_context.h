// The driver context: one per loaded driver, made by WAV_Init and deleted by
// WAV_Deinit. It owns the device key, the controller, the codec and the
// mixer, and every request the device manager passes in works on it.
//
// The fields are the driver's state as every area reads it (the waveform
// messages, the private requests, the mixer), so they are plain members.
#pragma once

#include "audio/band_parameters.h"
#include "audio/mixer/mixer_records.h"
#include "audio/wave/open_streams.h"
#include "platform/mmsystem.h"
#include "platform/threads.h"
#include "platform/types.h"

class CDeviceRegKey;

// What a playback transfer reads of the render processing, taken at once so
// that a change a control panel makes meanwhile acts from the next transfer.
struct RenderSettings {
    DWORD bandSwitch;
    BandParameterBlock bands;
    DWORD delaySwitch;
    DWORD delayMs;
};
class CHDController;
class CHDCodec;
class CHDWidget;

// The IOControl codes besides the waveform and mixer messages.
inline constexpr DWORD IOCTL_SONORIA_PROBE = 0x1001;      // answers 0x1234
inline constexpr DWORD kProbeAnswer = 0x1234;
inline constexpr DWORD kPrivateIoctlFirst = 0x26201C;     // private requests, in steps of 4
inline constexpr DWORD kPrivateIoctlLast = 0x262068;
inline constexpr DWORD kPrivateIoctlUnused = 0x262040;    // inside the range, not a request

class CDriverContext {
public:
    static constexpr DWORD kLineCapacity = 30;
    static constexpr DWORD kControlCapacity = 40;
    static constexpr DWORD kDefaultBufferSize = 4096;

    CDriverContext();
    ~CDriverContext();
    CDriverContext(const CDriverContext&) = delete;
    CDriverContext& operator=(const CDriverContext&) = delete;

    // Brings up the device key, the controller, the codec and the mixer, in
    // that order. Non-zero on success; on failure what was made is left for
    // the destructor.
    DWORD Init(LPCWSTR activeKeyPath);

    // What WAV_IOControl does with a request on an open handle.
    BOOL IoControl(DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD bytesReturned);

    // The waveform messages (WODM_, WIDM_).
    DWORD WaveMessage(PMMDRV_MESSAGE_PARAMS frame);
    // The waveform devices and their streams.
    DWORD GetNumDevs(UINT message) const;
    BOOL CheckDeviceId(UINT message, UINT deviceId) const;
    DWORD GetDevCaps(UINT message, PVOID caps, DWORD size, UINT deviceId) const;
    DWORD GetExtDevCaps(PVOID caps, DWORD size) const;
    BOOL IsFormatSupported(BOOL isOutput, const WAVEFORMATEX* format) const;
    BOOL CheckStreamAvailable(BOOL isOutput, BOOL expansion, UINT deviceId) const;
    DWORD OpenStream(UINT message, DWORD_PTR* out, const WAVEOPENDESC* desc, DWORD flags, UINT deviceId);
    DWORD WaveVolumeMessage(UINT message, DWORD_PTR param1);
    // The mixer messages (MXDM_).
    DWORD MixerMessage(PMMDRV_MESSAGE_PARAMS frame);
    // The private requests of a control panel.
    BOOL PrivateIoControl(DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD bytesReturned);

    // Mixer topology, built once at the end of Init: 1, or 0 when the codec's
    // paths cannot give it.
    DWORD BuildMixerTopology();
    DWORD GetWidgetAmpInfo(CHDWidget* widget, BYTE* nodeId, DWORD* side, WORD* steps);
    DWORD FindConnectionIndex(CHDWidget* owner, CHDWidget* member, BYTE* index);
    MixerLineRecord* FindMixerLine(WORD lineId);
    MixerLineRecord* FindMixerSourceLine(BYTE destination, BYTE source);

    // Mixer message handlers.
    DWORD MixerGetDevCaps(LPMIXERCAPS caps, DWORD size);
    DWORD MixerOpen(DWORD_PTR* instance, LPMIXEROPENDESC desc, DWORD flags);
    DWORD MixerClose(DWORD_PTR handle);
    DWORD MixerGetLineInfo(LPMIXERLINE line, DWORD flags);
    DWORD MixerGetLineControls(LPMIXERLINECONTROLS lineControls, DWORD flags);
    DWORD MixerGetControlDetails(LPMIXERCONTROLDETAILS details, DWORD flags);
    DWORD MixerSetControlDetails(LPMIXERCONTROLDETAILS details, DWORD flags);
    void FillMixerControl(LPMIXERCONTROL control, const MixerControlRecord& record, DWORD controlId);
    // Calls every open handle's callback with (handle, message, 0, param, 0).
    void NotifyMixerHandles(UINT message, DWORD param);
    // Points "Front HP Volume" at the DAC the front headphone runs on now:
    // 1, or 0 when it cannot; on models other than 5 and 7, 1 and nothing changes.
    DWORD RefreshFrontHPVolumeControl();

    // The render settings, read and written under renderLock.
    RenderSettings ReadRenderSettings();

    DWORD hpPinConnectionCount = 0;
    BYTE openOutputs = 0;
    BYTE openInputs = 0;
    CDeviceRegKey* regKey = nullptr;
    CHDController* controller = nullptr;
    CHDCodec* codec = nullptr;
    DWORD bufferSize = 0;
    // Mixer state.
    MixerHandle* mixerHandles = nullptr;
    MixerLineRecord* mixerLines = nullptr;
    DWORD mixerDestinationCount = 0;
    DWORD mixerLineCount = 0;
    DWORD recordSourceCount = 0;
    DWORD mixerLineCapacity = kLineCapacity;
    MixerControlRecord* mixerControls = nullptr;
    DWORD mixerControlCount = 0;
    DWORD mixerControlCapacity = kControlCapacity;
    // Settings from the device key and the render processing.
    DWORD frontVolCtrlAAPath = 0;
    DWORD bandSwitch = 0;
    BandParameterBlock bands;
    DWORD delaySwitch = 0;
    DWORD delayMs = 0;
    // Guards the four render settings above between the private requests
    // that write them and the transfers on the interrupt thread that read
    // them; nothing is taken under it.
    CRITICAL_SECTION renderLock;
    DWORD speakerFill = 0;
    DWORD masterVolSync = 0;
    DWORD stereoExtend = 0;
    // The streams opened by waveform messages; its lock guards the two
    // open counts above.
    COpenStreams openStreams;
};
