// Opening and closing mixer handles and reading or setting control values
// are not served yet: each answers "not supported", no handle is kept, no
// amplifier is read or written and no callback is made.
#include "audio/driver_context.h"

DWORD CDriverContext::MixerOpen(DWORD_PTR*, LPMIXEROPENDESC, DWORD) { return MMSYSERR_NOTSUPPORTED; }
DWORD CDriverContext::MixerClose(DWORD_PTR) { return MMSYSERR_NOTSUPPORTED; }
DWORD CDriverContext::MixerGetControlDetails(LPMIXERCONTROLDETAILS, DWORD) { return MMSYSERR_NOTSUPPORTED; }
DWORD CDriverContext::MixerSetControlDetails(LPMIXERCONTROLDETAILS, DWORD) { return MMSYSERR_NOTSUPPORTED; }
