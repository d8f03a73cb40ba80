// The waveform and mixer calls an application makes. Each call becomes one
// message frame (platform/mmsystem.h) sent with IOCTL_WAV_MESSAGE or
// IOCTL_MIX_MESSAGE through the IOControl of the audio device in use: the
// last device that platform::devmgr::UseAudioDevice named. The frame's
// result is the call's result; a failed IOControl gives MMSYSERR_ERROR, and
// no audio device gives MMSYSERR_NODRIVER.
//
// Handles are the manager's own: a small number per open stream or mixer
// that it hands to the driver in the open description (hWave, hmx) and to
// the application. Callbacks (CALLBACK_FUNCTION) go to the driver as they
// are, with the application's instance value, so that a callback the driver
// makes reaches the application's function directly.
//
// The frames:
//   waveOutOpen         {id, WODM_OPEN, &instance, &WAVEOPENDESC, flags}
//   stream calls        {id, WODM_..., instance, param1, param2}, where the
//                       instance is what the driver stored at open
//   waveOutGetDevCaps   {id, WODM_GETDEVCAPS, 0, caps, size}
//   waveOutGetNumDevs   {0, WODM_GETNUMDEVS, 0, 0, 0}
//   mixerOpen           {id, MXDM_OPEN, &instance, &MIXEROPENDESC, flags}
//   mixerClose          {id, MXDM_CLOSE, instance, 0, instance}
//   other mixer calls   {id, MXDM_..., instance (0 for an id), record, flags}
// PrepareHeader and UnprepareHeader set and clear WHDR_PREPARED when the
// driver answers 0, as the platform's waveform layer does.
#pragma once

#include "platform/mmsystem.h"

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT uDeviceID, LPWAVEOUTCAPS pwoc, UINT cbwoc);
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt);
// With a device id in place of a handle (a value the manager never hands
// out), volume calls go to that device without a stream.
MMRESULT waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume);
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCaps(UINT uDeviceID, LPWAVEINCAPS pwic, UINT cbwic);
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveInClose(HWAVEIN hwi);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInStart(HWAVEIN hwi);
MMRESULT waveInStop(HWAVEIN hwi);
MMRESULT waveInReset(HWAVEIN hwi);
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt);

UINT mixerGetNumDevs();
// hmxobj is a mixer handle from mixerOpen, or a device id (MIXER_OBJECTF_MIXER).
MMRESULT mixerGetDevCaps(UINT_PTR uMxId, LPMIXERCAPS pmxcaps, UINT cbmxcaps);
MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT mixerClose(HMIXER hmx);
MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo);
MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls);
MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);

namespace platform::devmgr {

// Makes an activated device the one the calls above reach, opening it
// (the driver's Open) for them; null closes the one in use. The device must
// stay activated while it is in use. FALSE when the Open fails.
BOOL UseAudioDevice(HANDLE device);

}  // namespace platform::devmgr
