// The front headphone pin's input count, which the driver context keeps
// for a control panel.
#include "audio/codec/hd_codec.h"
#include "audio/codec/path_slots.h"

using namespace path_slot;

DWORD CHDCodec::GetHeadphonePinInputCount(DWORD* count) {
    CHDWidget* pin = pathSlots[kHeadphonePin];
    if (!pin) return 1;
    return pin->GetConnectionListLength(count);
}
