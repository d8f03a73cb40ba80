// The mixer messages as they arrive through WAV_IOControl.
#include "audio/codec/hd_codec.h"
#include "audio/device_reg_key.h"
#include "audio/driver_context.h"
#include "platform/registry.h"

// Unpacks the frame and passes it to the method for its message. The codec test comes first, so
// even a device count is refused for other codecs, and that count also needs device id 0. For most
// messages dwParam1 is the caller's structure and dwParam2 its flags or size; open also returns
// its handle through dwUser, and close takes that handle in dwParam2.
DWORD CDriverContext::MixerMessage(PMMDRV_MESSAGE_PARAMS frame) {
    // Only the maker's codecs have a mixer; there is one mixer device.
    if (!codec->IsTamberCodec()) return MMSYSERR_NOTSUPPORTED;
    if (frame->uDeviceId != 0) return MMSYSERR_BADDEVICEID;
    switch (frame->uMsg) {
    case MXDM_GETNUMDEVS:
        return 1;
    case MXDM_GETDEVCAPS:
        return MixerGetDevCaps(reinterpret_cast<LPMIXERCAPS>(frame->dwParam1), static_cast<DWORD>(frame->dwParam2));
    case MXDM_OPEN:
        return MixerOpen(reinterpret_cast<DWORD_PTR*>(frame->dwUser),
                         reinterpret_cast<LPMIXEROPENDESC>(frame->dwParam1), static_cast<DWORD>(frame->dwParam2));
    case MXDM_CLOSE: {
        // The answer is fixed before the flush, so a flush that fails does not change what the
        // caller sees.
        const DWORD result = MixerClose(frame->dwParam2);
        // Settings the mixer changed are kept in the device key: make them last.
        if (regKey->Key()) RegFlushKey(regKey->Key());
        return result;
    }
    case MXDM_GETLINEINFO:
        return MixerGetLineInfo(reinterpret_cast<LPMIXERLINE>(frame->dwParam1), static_cast<DWORD>(frame->dwParam2));
    case MXDM_GETLINECONTROLS:
        return MixerGetLineControls(reinterpret_cast<LPMIXERLINECONTROLS>(frame->dwParam1),
                                    static_cast<DWORD>(frame->dwParam2));
    case MXDM_GETCONTROLDETAILS:
        return MixerGetControlDetails(reinterpret_cast<LPMIXERCONTROLDETAILS>(frame->dwParam1),
                                      static_cast<DWORD>(frame->dwParam2));
    case MXDM_SETCONTROLDETAILS:
        return MixerSetControlDetails(reinterpret_cast<LPMIXERCONTROLDETAILS>(frame->dwParam1),
                                      static_cast<DWORD>(frame->dwParam2));
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
