// Changing a widget: each control is written with its set verb and read
// back with its get verb, and the read-back is what the widget keeps.
#include "audio/codec/hd_codec.h"
#include "audio/codec/hd_widget.h"
#include "audio/device_reg_key.h"

namespace {

constexpr DWORD kSetConnectionSelect = 0x70100;
constexpr DWORD kSetPinControl = 0x70700;
constexpr DWORD kGetEapd = 0xF0C00;
constexpr DWORD kSetEapd = 0x70C00;
constexpr DWORD kEapdBit = 0x02;
constexpr DWORD kSetDigitalControlLow = 0x70D00;
constexpr DWORD kSetDigitalControlHigh = 0x70E00;
constexpr unsigned kConnectionSelectName = 1;  // the left name of amplifier index 1

}  // namespace

DWORD CHDWidget::WriteAndReadBack(unsigned row, DWORD setVerb, DWORD value) {
    SendVerb(setVerb, value);
    verbStates[row].value = SendVerb(verbStates[row].verb, 0);
    return verbStates[row].value == value ? 0 : 1;
}

DWORD CHDWidget::SetConnectionSelect(BYTE index) {
    if (!verbStates[kConnectionSelectRow].present) return 1;
    const DWORD result = WriteAndReadBack(kConnectionSelectRow, kSetConnectionSelect, index);
    // What the codec took is saved, whether or not it was what was asked.
    const std::u16string& name = ampValueNames[kConnectionSelectName][0];
    if (codec->Info().vendorId == kMakerVendor && !name.empty() && codec->RegKey())
        codec->RegKey()->SetDword(name.c_str(), verbStates[kConnectionSelectRow].value);
    return result;
}

DWORD CHDWidget::SetPinControl(DWORD bits) {
    if (!verbStates[kPinControlRow].present) return 1;
    const DWORD value = (verbStates[kPinControlRow].value & 0x1F) | (bits & 0x4) << 5 | (bits & 0x2) << 5 |
                        (bits & 0x1) << 5;
    return WriteAndReadBack(kPinControlRow, kSetPinControl, value);
}

DWORD CHDWidget::SetPinVRef(DWORD vref) {
    if (!verbStates[kPinControlRow].present) return 1;
    if ((PinCaps() >> 8 & 0xFF) == 0 && vref == 0) return 1;
    const DWORD value = (verbStates[kPinControlRow].value & 0xF8) | (vref & 0x7);
    return WriteAndReadBack(kPinControlRow, kSetPinControl, value);
}

// A live read-modify-write of the EAPD bit; the row keeps its start-up value.
DWORD CHDWidget::SetEapd(DWORD on) {
    if (!verbStates[kEapdRow].present) return 1;
    const DWORD current = SendVerb(kGetEapd, 0);
    const DWORD value = ((current & ~kEapdBit) | (on ? kEapdBit : 0)) & 0xFF;
    SendVerb(kSetEapd, value);
    const DWORD now = SendVerb(kGetEapd, 0);
    return ((now & kEapdBit) != 0) == (on != 0) ? 0 : 1;
}

DWORD CHDWidget::SetDigitalControl(WORD value) {
    if (!verbStates[kDigitalControlRow].present) return 1;
    SendVerb(kSetDigitalControlLow, value & 0xFF);
    SendVerb(kSetDigitalControlHigh, value >> 8);
    verbStates[kDigitalControlRow].value = SendVerb(verbStates[kDigitalControlRow].verb, 0);
    return verbStates[kDigitalControlRow].value == value ? 0 : 1;
}
