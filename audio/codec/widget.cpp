// Widget objects: what a node has, read once at start-up.
#include "audio/codec/hd_codec.h"
#include "audio/codec/hd_widget.h"

#include "audio/controller/hd_controller.h"

namespace {

using Row = CHDWidget::Row;

// Parameters a widget may have, read with the get-parameter verb.
constexpr std::array<Row, CHDWidget::kParameterRows> kParameterTemplate = {{
    {0xF0009, 1, 0},  // audio widget capabilities
    {0xF000A, 0, 0},  // supported PCM sizes and rates
    {0xF000B, 0, 0},  // supported stream formats
    {0xF000C, 0, 0},  // pin capabilities
    {0xF000D, 0, 0},  // input amplifier capabilities
    {0xF000E, 0, 0},  // connection list length
    {0xF000F, 0, 0},  // supported power states
    {0xF0010, 0, 0},  // processing capabilities
    {0xF0011, 0, 0},  // GPI/O count
    {0xF0012, 0, 0},  // output amplifier capabilities
    {0xF0013, 0, 0},  // volume knob capabilities
}};

// Verb states a widget may have, each read with payload 0.
constexpr std::array<Row, CHDWidget::kVerbStateRows> kVerbStateTemplate = {{
    {0xF0100, 0, 0},  // connection select
    {0xF0200, 0, 0},  // connection list entries 0-3
    {0xF0300, 0, 0},  // processing state
    {0xD0000, 0, 0},  // coefficient index
    {0xC0000, 0, 0},  // processing coefficient
    {0xA0000, 0, 0},  // converter format
    {0xF0D00, 0, 0},  // digital converter control
    {0xF0500, 0, 0},  // power state
    {0xF0600, 0, 0},  // converter stream and channel
    {0xF0400, 0, 0},  // SDI select
    {0xF0700, 0, 0},  // pin widget control
    {0xF0800, 0, 0},  // unsolicited response
    {0xF0900, 0, 0},  // pin sense
    {0xF0C00, 0, 0},  // EAPD/BTL enable
    {0xF0F00, 0, 0},  // volume knob control
    {0xF1C00, 0, 0},  // configuration default
}};

// The numeric order matters: the amplifier checks in IsParameterApplicable compare ranges of these
// values.
enum WidgetType : DWORD { kOutput = 0, kInput = 1, kMixer = 2, kSelector = 3, kPin = 4, kPower = 5, kKnob = 6 };

namespace caps {
constexpr DWORD kInputAmp = 1u << 1;
constexpr DWORD kOutputAmp = 1u << 2;
// Without this bit ReadParameter reports 0 for the amplifier capabilities instead of asking the
// node; kFormatOverride does the same for rates and formats.
constexpr DWORD kAmpOverride = 1u << 3;
constexpr DWORD kFormatOverride = 1u << 4;
constexpr DWORD kProcessing = 1u << 6;
constexpr DWORD kUnsolicited = 1u << 7;
constexpr DWORD kConnectionList = 1u << 8;
constexpr DWORD kDigital = 1u << 9;
constexpr DWORD kPowerControl = 1u << 10;
constexpr DWORD kLrSwap = 1u << 11;
}  // namespace caps

namespace pin {
// Bits of the pin capabilities parameter, not of the widget capabilities above; they mean
// something only when that row is present.
constexpr DWORD kPresenceDetect = 1u << 2;
constexpr DWORD kHeadphone = 1u << 3;
constexpr DWORD kBalanced = 1u << 6;
constexpr DWORD kEapd = 1u << 16;
}  // namespace pin

}  // namespace

CHDWidget::CHDWidget() = default;

// The widget owns its input amplifier cache and releases it here.
CHDWidget::~CHDWidget() { FreeInputAmpCache(); }

// Fills the widget from its node; 0 is success. The templates go in first because they bring the
// verbs that the reads send. The owner must not be null, as its controller is fetched here and its
// verb calls are used from then on.
DWORD CHDWidget::Init(DWORD address, DWORD nid, DWORD caps, CHDCodec* owner) {
    parameters = kParameterTemplate;
    verbStates = kVerbStateTemplate;
    codecAddress = address;
    nodeId = nid;
    capabilities = caps;
    // The capabilities come from the caller, and the template already marks this row present, so
    // ReadParameters does not ask for them again.
    parameters[kCapsRow].value = caps;
    codec = owner;
    controller = owner->Controller();
    // Parameters have to be read before the verb states: IsVerbApplicable looks at the connection
    // list length and the pin capabilities.
    if (ReadParameters() == 1) return 1;
    return ReadVerbState() != 0 ? 1 : 0;
}

// Decides from the widget type and the capability bits alone, so it can run before anything has
// been read from the node.
bool CHDWidget::IsParameterApplicable(unsigned row) const {
    const DWORD type = Type();
    const bool converter = type == kOutput || type == kInput;
    switch (row) {
    case kCapsRow: return true;
    case kPcmRatesRow:
    case kStreamFormatsRow: return converter;
    case kPinCapsRow: return type == kPin;
    // Types 1 to 4: an output converter has no input side, and power and knob widgets are left
    // out.
    case kInputAmpCapsRow: return type >= kInput && type <= kPin && (capabilities & caps::kInputAmp);
    case kConnectionLengthRow: return capabilities & caps::kConnectionList;
    case kPowerStatesRow: return capabilities & caps::kPowerControl;
    case kProcessingCapsRow: return capabilities & caps::kProcessing;
    // The GPI/O count belongs to the function group, not to a widget.
    case kGpioCountRow: return false;
    // Types 0, 2, 3 and 4, the mirror of the input case: here it is the input converter that is
    // left out.
    case kOutputAmpCapsRow: return type != kInput && type <= kPin && (capabilities & caps::kOutputAmp);
    case kVolumeKnobCapsRow: return type == kKnob;
    default: return false;
    }
}

// The function group's default amplifier and format parameters are not
// read: a widget without its override bit has none of its own.
DWORD CHDWidget::ReadParameter(unsigned row) {
    switch (row) {
    case kPcmRatesRow:
    case kStreamFormatsRow:
        // The row still ends up present, with value 0, since presence says that the parameter
        // applies to the widget and not that the node was asked.
        if (!(capabilities & caps::kFormatOverride)) return 0;
        break;
    case kInputAmpCapsRow:
    case kOutputAmpCapsRow:
        if (!(capabilities & caps::kAmpOverride)) return 0;
        break;
    default: break;
    }
    return GetParameter(parameters[row].verb);
}

// Starts at row 1 because Init fills row 0. Returns 1 when nothing beyond the capabilities
// applies, as for a beep generator without a connection list, and Init then fails.
DWORD CHDWidget::ReadParameters() {
    bool any = false;
    for (unsigned row = 1; row < kParameterRows; ++row) {
        if (!IsParameterApplicable(row)) continue;
        parameters[row].present = 1;
        parameters[row].value = ReadParameter(row);
        any = true;
    }
    return any ? 0 : 1;
}

bool CHDWidget::IsVerbApplicable(unsigned row) const {
    const DWORD type = Type();
    const bool converter = type == kOutput || type == kInput;
    const Row& length = parameters[kConnectionLengthRow];
    // An absent length row counts as an empty list.
    const DWORD listLength = length.present ? length.value : 0;
    const Row& pinCaps = parameters[kPinCapsRow];
    switch (row) {
    // Needs at least two entries, as with one there is nothing to choose. Mixers are not in the
    // list because they sum their inputs and select none.
    case kConnectionSelectRow:
        return (type == kInput || type == kSelector || type == kPin) && (capabilities & caps::kConnectionList) &&
               listLength > 1;
    case kConnectionListRow: return listLength != 0;
    case kProcessingStateRow:
    case kCoefficientIndexRow:
    case kCoefficientRow: return capabilities & caps::kProcessing;
    case kConverterFormatRow: return converter;
    case kDigitalControlRow: return converter && (capabilities & caps::kDigital);
    case kPowerStateRow: return (capabilities & caps::kPowerControl) || type == kPower;
    case kStreamChannelRow:
    case kSdiSelectRow: return converter;
    case kPinControlRow: return type == kPin;
    case kUnsolicitedRow: return capabilities & caps::kUnsolicited;
    case kPinSenseRow: return pinCaps.present && (pinCaps.value & pin::kPresenceDetect);
    // One verb holds the balanced output, EAPD and L-R swap bits, so any one of the three
    // capabilities makes the row apply.
    case kEapdRow:
        return pinCaps.present &&
               ((pinCaps.value & (pin::kBalanced | pin::kEapd)) || (capabilities & caps::kLrSwap));
    case kVolumeKnobRow: return type == kKnob;
    case kConfigDefaultRow: return type == kPin;
    default: return false;
    }
}

// Keeps each answer as it arrives; only the amplifier read at the end can make this fail.
DWORD CHDWidget::ReadVerbState() {
    for (unsigned row = 0; row < kVerbStateRows; ++row) {
        if (!IsVerbApplicable(row)) continue;
        verbStates[row].present = 1;
        // Payload 0 fetches just the first four entries of the connection list;
        // GetConnectionListEntry asks again for whichever entry it needs.
        verbStates[row].value = SendVerb(verbStates[row].verb, 0);
    }
    if (capabilities & (caps::kInputAmp | caps::kOutputAmp)) return ReadAmpState();
    return 0;
}

// The parameter number is already in the low byte of the verb, as in 0xF0009, so there is no
// payload.
DWORD CHDWidget::GetParameter(DWORD verb) { return codec->GetVerb(codecAddress, nodeId, verb); }

// Used for reads as well as writes, since states and list entries also need a payload.
DWORD CHDWidget::SendVerb(DWORD verb, DWORD payload) { return codec->SetVerb(codecAddress, nodeId, verb, payload); }

// Answers from the kept row without asking the codec. Returns 1 and leaves the output untouched
// when the widget has no such control; the getters for list length, digital control and stream tag
// follow the same rule.
DWORD CHDWidget::GetConnectionSelect(BYTE* index) const {
    if (!verbStates[kConnectionSelectRow].present) return 1;
    *index = static_cast<BYTE>(verbStates[kConnectionSelectRow].value);
    return 0;
}

DWORD CHDWidget::GetConnectionListLength(DWORD* length) const {
    if (!parameters[kConnectionLengthRow].present) return 1;
    *length = parameters[kConnectionLengthRow].value;
    return 0;
}

DWORD CHDWidget::GetDigitalControl(WORD* value) const {
    if (!verbStates[kDigitalControlRow].present) return 1;
    *value = static_cast<WORD>(verbStates[kDigitalControlRow].value);
    return 0;
}

// The stream number is in bits 7:4 and the channel in bits 3:0: a value of 0x53 gives tag 5.
DWORD CHDWidget::GetStreamTag(DWORD* tag) const {
    if (!verbStates[kStreamChannelRow].present) return 1;
    *tag = verbStates[kStreamChannelRow].value >> 4 & 0xF;
    return 0;
}

// Steps are bits 14:8, one fewer than the number of gains: 0x2A steps are 43 gains. An amplifier
// without the override bit succeeds with 0 steps, so callers must not take success for an
// adjustable gain.
DWORD CHDWidget::GetAmpSteps(bool isOutput, WORD* steps) const {
    const Row& row = parameters[isOutput ? kOutputAmpCapsRow : kInputAmpCapsRow];
    if (!row.present) return 1;
    *steps = static_cast<WORD>(row.value >> 8 & 0x7F);
    return 0;
}

// The output amplifier wins when the widget has both. With neither, the result is 1 and the output
// is left alone.
DWORD CHDWidget::GetVolumeAmpDirection(DWORD* isOutput) const {
    if (capabilities & caps::kOutputAmp) {
        *isOutput = 1;
        return 0;
    }
    if (capabilities & caps::kInputAmp) {
        *isOutput = 0;
        return 0;
    }
    return 1;
}

// Clears the output on failure too, so a caller that ignores the result sees a widget that is not
// a pin as not capable.
DWORD CHDWidget::IsHeadphoneCapable(DWORD* capable) const {
    if (!parameters[kPinCapsRow].present) {
        *capable = 0;
        return 1;
    }
    *capable = parameters[kPinCapsRow].value & pin::kHeadphone ? 1 : 0;
    return 0;
}

// Narrower than the test for the EAPD row: balanced output or L-R swap gives a pin that row, but
// only the EAPD bit counts here.
DWORD CHDWidget::IsEapdCapable() const { return PinCaps() & pin::kEapd ? 1 : 0; }

// The configuration default is read anew each time. A widget without one
// (not a pin) reads as a jack of device 0, so nothing is dropped for it.
DWORD CHDWidget::ReadConfigDefault() {
    if (!verbStates[kConfigDefaultRow].present) return 0;
    return SendVerb(verbStates[kConfigDefaultRow].verb, 0);
}

// Bits 31:30 of the configuration default: 0x40000000 gives 1, a pin the board does not connect.
DWORD CHDWidget::GetPortConnectivity() { return ReadConfigDefault() >> 30 & 0x3; }

// Bits 23:20 of the configuration default: 0x00A00000 gives 0xA, a microphone.
DWORD CHDWidget::GetDefaultDevice() { return ReadConfigDefault() >> 20 & 0xF; }

// Short-form lists: four one-byte entries per answer.
DWORD CHDWidget::GetConnectionListEntry(DWORD index, DWORD* entry) {
    if (!parameters[kConnectionLengthRow].present) return 1;
    if (static_cast<BYTE>(index) >= static_cast<BYTE>(parameters[kConnectionLengthRow].value)) return 1;
    // The payload is the index rounded down to a multiple of four. Entry 6 asks with payload 4 and
    // takes the answer's third byte, shifted down by 16.
    const DWORD response = SendVerb(0xF0200, index - index % 4);
    *entry = response >> (8 * (index % 4)) & 0xFF;
    return 0;
}

// An index out of range is ignored. A null name is replaced before the assignment, because the
// stored string cannot be built from a null pointer.
void CHDWidget::SetAmpValueName(unsigned index, bool right, LPCWSTR name) {
    if (index >= kAmpIndexes) return;
    ampValueNames[index][right ? 1 : 0] = name ? name : u"";
}

// The pointer belongs to the stored string, so it holds only until that entry is named again or
// the widget is destroyed.
LPCWSTR CHDWidget::AmpValueName(unsigned index, bool right) const {
    if (index >= kAmpIndexes) return u"";
    return ampValueNames[index][right ? 1 : 0].c_str();
}
