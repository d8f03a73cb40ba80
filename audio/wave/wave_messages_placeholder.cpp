// The waveform messages are not served yet: every one answers "not
// supported", and no stream can be opened.
#include "audio/driver_context.h"

DWORD CDriverContext::WaveMessage(PMMDRV_MESSAGE_PARAMS) { return MMSYSERR_NOTSUPPORTED; }
