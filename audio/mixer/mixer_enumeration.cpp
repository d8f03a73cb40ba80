// Mixer enumeration. (Being built: nothing is reported yet.)
#include "audio/driver_context.h"

DWORD CDriverContext::MixerGetDevCaps(LPMIXERCAPS, DWORD) { return MMSYSERR_NOTSUPPORTED; }
DWORD CDriverContext::MixerGetLineInfo(LPMIXERLINE, DWORD) { return MMSYSERR_NOTSUPPORTED; }
DWORD CDriverContext::MixerGetLineControls(LPMIXERLINECONTROLS, DWORD) { return MMSYSERR_NOTSUPPORTED; }
void CDriverContext::FillMixerControl(LPMIXERCONTROL, const MixerControlRecord&, DWORD) {}
