// The front headphone pin's input count, which the driver context keeps
// for a control panel.
#include "audio/codec/hd_codec.h"

namespace {
constexpr unsigned kHeadphonePinSlot = 4;
}

DWORD CHDCodec::GetHeadphonePinInputCount(DWORD* count) {
    CHDWidget* pin = pathSlots[kHeadphonePinSlot];
    if (!pin) return 1;
    return pin->GetConnectionListLength(count);
}
