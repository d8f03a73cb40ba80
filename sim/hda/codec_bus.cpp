/*
 * Runs each command word against the codec at its address, where parameters are fixed answers and
 * a state map holds what set verbs write and get verbs read back. Stream data depends on that same
 * state: TakeFrame and Capture look up the stream tag and digital enable stored on the converters,
 * so a converter takes part only once its tag is set. Exchange logs a verb after the codec has
 * answered it, while a direct call to Codec::Verb leaves no log entry.
 */
#include "sim/hda/codec_bus.h"

#include <algorithm>
#include <cstring>

#include "audio/regs/controller_regs.h"

namespace sim::hda {
namespace {

constexpr WORD kGetParameter = 0xF00;
constexpr WORD kGetPinControl = 0xF07;
constexpr WORD kGetConfigDefault = 0xF1C;
constexpr WORD kSetConfigDefaultByte0 = 0x71C;
constexpr WORD kSetConfigDefaultByte3 = 0x71F;
constexpr WORD kGetConnectionList = 0xF02;
// The digital converter control is one 16-bit state set a byte at a time.
constexpr WORD kGetDigitalControl = 0xF0D;
constexpr WORD kSetDigitalControlLow = 0x70D;
constexpr WORD kSetDigitalControlHigh = 0x70E;
// The 4-bit converter-format verbs (set 0x2, get 0xA) keep their state
// under the get verb's id.
constexpr WORD kSetConverterFormat = 0x2;
constexpr WORD kGetConverterFormat = 0xA;
constexpr WORD kSetAmp = 0x3;
constexpr WORD kGetAmp = 0xB;
constexpr DWORD kAmpOverride = 1u << 3;
constexpr WORD kGetConverterStream = 0xF06;  // stream 7:4, lowest channel 3:0
constexpr DWORD kWidgetTypeAudioOutput = 0x0;
constexpr DWORD kWidgetTypeAudioInput = 0x1;
constexpr DWORD kWidgetTypeSelector = 0x3;
constexpr DWORD kWidgetTypePin = 0x4;
constexpr DWORD kDigitalWidget = 1u << 9;
constexpr WORD kGetConnectionSelect = 0xF01;
constexpr DWORD kDigitalEnable = 1u << 0;

// Verbs whose top nibble is 7 (set) or F (get) carry a 12-bit id and 8-bit
// payload; the others a 4-bit id and a 16-bit payload.
bool IsTwelveBitVerb(DWORD verb) {
    // Expects the bare 20-bit verb: 0x70740 gives 0x7, so id 0x707 with payload 0x40, while
    // 0x3B020 gives 0x3, a 4-bit id with payload 0xB020.
    const DWORD top = verb >> 16;
    return top == 0x7 || top == 0xF;
}

// Pin control as a pin can hold it: headphone drive, output and input
// enables only where the pin capabilities offer them, and a reference
// voltage only of a kind the pin can produce.
DWORD SupportedPinControl(DWORD pinCaps, DWORD control) {
    constexpr DWORD kHeadphoneEnable = 0x80, kOutEnable = 0x40, kInEnable = 0x20, kVrefField = 0x07;
    DWORD kept = control & ~(kHeadphoneEnable | kOutEnable | kInEnable | kVrefField);
    if ((control & kHeadphoneEnable) && (pinCaps & 0x08)) kept |= kHeadphoneEnable;
    if ((control & kOutEnable) && (pinCaps & 0x10)) kept |= kOutEnable;
    if ((control & kInEnable) && (pinCaps & 0x20)) kept |= kInEnable;
    const DWORD vref = control & kVrefField;
    // The field value indexes the voltage capabilities from bit 8 up, so value 4 tests bit 12. A
    // voltage the pin lacks leaves the field at 0.
    if (pinCaps & (1u << (8 + vref))) kept |= vref;
    return kept;
}

}  // namespace

// The first node with the number wins. The pointer leads into the model's vector, so it holds only
// while no nodes are added or removed.
NodeModel* Codec::Node(BYTE nid) {
    for (auto& node : model_.nodes)
        if (node.nid == nid) return &node;
    return nullptr;
}

// State is filed under the get verb's id, which is where Verb looks when that get verb arrives. In
// strict mode a node without pin capabilities counts as offering none, so it loses its enables and
// reference voltage.
DWORD Codec::SetVerb(NodeModel& node, WORD getVerb, DWORD payload) {
    if (getVerb == kGetPinControl && model_.strict) {
        auto caps = node.parameters.find(kPinCaps);
        payload = SupportedPinControl(caps == node.parameters.end() ? 0 : caps->second, payload);
    }
    node.state[getVerb] = payload;
    return 0;
}

// A widget without its amplifier-override bit has the function group's
// amplifier.
DWORD Codec::AmpCaps(const NodeModel& node, bool output) {
    const BYTE parameter = output ? kOutputAmpCaps : kInputAmpCaps;
    auto caps = node.parameters.find(kWidgetCaps);
    // A node with no widget capabilities at all skips this branch and answers from its own
    // parameters. Checking the group type keeps a modem group, which may come first, from
    // supplying the amplifier.
    if (caps != node.parameters.end() && !(caps->second & kAmpOverride)) {
        for (const NodeModel& group : model_.nodes) {
            auto type = group.parameters.find(kFunctionGroupType);
            if (type != group.parameters.end() && (type->second & 0xFF) == kAudioFunctionGroup) {
                auto found = group.parameters.find(parameter);
                return found == group.parameters.end() ? 0 : found->second;
            }
        }
        return 0;
    }
    auto found = node.parameters.find(parameter);
    return found == node.parameters.end() ? 0 : found->second;
}

// Set amplifier: bit 15 output, 14 input, 13 left, 12 right, 11:8 index,
// 7 mute, 6:0 gain.
void Codec::SetAmp(NodeModel& node, DWORD payload) {
    const unsigned index = payload >> 8 & 0xF;
    BYTE gain = payload & 0x7F;
    bool mute = payload & 0x80;
    for (bool output : {true, false}) {
        if (!(payload & (output ? 0x8000 : 0x4000))) continue;
        if (model_.strict) {
            const DWORD caps = AmpCaps(node, output);
            // With 0x27 steps, payload 0xB07F stores gain 0x27 for both output channels. Missing
            // capabilities read as 0, which means no steps and no mute, so the stored value is 0.
            gain = static_cast<BYTE>(std::min<DWORD>(gain, caps >> 8 & 0x7F));
            mute = mute && (caps & 0x80000000u);
        }
        const BYTE value = static_cast<BYTE>((mute ? 0x80 : 0) | gain);
        // Left and right are selected independently, and a payload with neither bit set stores
        // nothing.
        if (payload & 0x2000) node.amps[AmpKey(output, false, index)] = value;
        if (payload & 0x1000) node.amps[AmpKey(output, true, index)] = value;
    }
}

// Get amplifier: bit 15 output (else input), bit 13 left (else right), 3:0 index.
DWORD Codec::GetAmp(NodeModel& node, DWORD payload) {
    // AmpKey ignores the index for output amplifiers. One that was never set reads 0, which is
    // gain 0 and not muted.
    auto found = node.amps.find(AmpKey(payload & 0x8000, !(payload & 0x2000), payload & 0xF));
    return found == node.amps.end() ? 0 : found->second;
}

DWORD Codec::Verb(BYTE nid, DWORD verb) {
    NodeModel* node = Node(nid);
    // A missing node still answers 0, unlike a missing codec, for which Exchange returns no
    // response.
    if (!node) return 0;
    if (!IsTwelveBitVerb(verb)) {
        const WORD id = static_cast<WORD>(verb >> 16);
        const DWORD payload = verb & 0xFFFF;
        if (id == kSetConverterFormat) return SetVerb(*node, kGetConverterFormat, payload);
        if (id == kGetConverterFormat) return node->state[kGetConverterFormat];
        if (id == kSetAmp) {
            SetAmp(*node, payload);
            return 0;
        }
        if (id == kGetAmp) return GetAmp(*node, payload);
        return 0;
    }
    const WORD id = static_cast<WORD>(verb >> 8);
    const DWORD payload = verb & 0xFF;
    if (id == kGetParameter) {
        auto found = node->parameters.find(static_cast<BYTE>(payload));
        return found == node->parameters.end() ? 0 : found->second;
    }
    // The byte-wise verbs must be caught before the general 0x7xx rule below, which would store
    // 0x71C's single byte as the whole configuration value and file 0x71D under an id of its own.
    if (id >= kSetConfigDefaultByte0 && id <= kSetConfigDefaultByte3) {
        // Verb 0x71E gives shift 16, so its payload replaces bits 23:16 and the other three bytes
        // stay.
        const unsigned shift = 8 * (id - kSetConfigDefaultByte0);
        DWORD& config = node->state[kGetConfigDefault];
        config = (config & ~(0xFFu << shift)) | payload << shift;
        return 0;
    }
    if (id == kGetConnectionList) {
        // The payload is the index of the first entry wanted. With six connections and payload 4,
        // the two low bytes hold entries 4 and 5 and the rest stay 0.
        DWORD entries = 0;
        for (unsigned i = 0; i < 4 && payload + i < node->connections.size(); ++i)
            entries |= DWORD{node->connections[payload + i]} << (8 * i);
        return entries;
    }
    if (id == kSetDigitalControlLow || id == kSetDigitalControlHigh) {
        // The digital enable is bit 0 of the combined value, so a write to the high byte leaves
        // S/PDIF on or off as it was.
        const unsigned shift = id == kSetDigitalControlLow ? 0 : 8;
        DWORD& control = node->state[kGetDigitalControl];
        control = (control & ~(0xFFu << shift)) | payload << shift;
        return 0;
    }
    // The set id maps to its get id by its low byte: 0x706 is stored under 0xF06. Get verbs fall
    // through to the lookup, where state that was never written reads 0.
    if ((id >> 8) == 0x7) return SetVerb(*node, static_cast<WORD>(0xF00 | (id & 0xFF)), payload);
    auto found = node->state.find(id);
    return found == node->state.end() ? 0 : found->second;
}

std::vector<NodeModel*> Codec::ConvertersOn(BYTE tag) {
    std::vector<NodeModel*> bound;
    // Tag 0 means unbound, and a converter whose stream state is 0 would otherwise match it.
    if (tag == 0) return bound;
    for (NodeModel& node : model_.nodes) {
        auto caps = node.parameters.find(kWidgetCaps);
        if (caps == node.parameters.end() || (caps->second >> 20 & 0xF) != kWidgetTypeAudioOutput) continue;
        auto stream = node.state.find(kGetConverterStream);
        // A stored value of 0x52 is stream 5 starting at channel 2. Several converters may share a
        // tag, and each then gets its own copy of the frame.
        if (stream != node.state.end() && (stream->second >> 4 & 0xF) == tag) bound.push_back(&node);
    }
    return bound;
}

void Codec::TakeFrame(BYTE tag, const BYTE* frame, unsigned containerBytes, unsigned channels) {
    for (NodeModel* node : ConvertersOn(tag)) {
        const unsigned lowest = node->state[kGetConverterStream] & 0xF;
        // A pair reaching past the frame's last channel carries only what is there.
        const unsigned last = std::min(lowest + 2, channels);
        // This also skips a converter whose lowest channel lies beyond the frame, where the
        // pointers below would run backwards.
        if (lowest >= last) continue;
        // With 2-byte containers, six channels and lowest channel 2, the pair is bytes 4 to 7 of
        // the frame.
        const BYTE* from = frame + lowest * containerBytes;
        const BYTE* to = frame + last * containerBytes;
        node->samples.insert(node->samples.end(), from, to);
        auto digital = node->state.find(kGetDigitalControl);
        if (digital != node->state.end() && (digital->second & kDigitalEnable)) spdif_.insert(spdif_.end(), from, to);
    }
}

bool Codec::Capture(BYTE tag, uint64_t offset, BYTE* data, size_t bytes) {
    auto typeOf = [](const NodeModel& node) -> DWORD {
        auto caps = node.parameters.find(kWidgetCaps);
        // A node without widget capabilities counts as type 0xF, so it is neither a converter nor
        // a pin and ends the walk below in silence.
        return caps == node.parameters.end() ? 0xF : caps->second >> 20 & 0xF;
    };
    NodeModel* converter = nullptr;
    // The search does not stop at a match, so the last input converter with this tag is the one
    // used.
    for (NodeModel& node : model_.nodes) {
        auto stream = node.state.find(kGetConverterStream);
        if (typeOf(node) == kWidgetTypeAudioInput && stream != node.state.end() && (stream->second >> 4 & 0xF) == tag)
            converter = &node;
    }
    if (tag == 0 || !converter) return false;
    // Clearing the buffer first lets every later return of true hand back silence. The return of
    // false above leaves the caller's data untouched.
    std::memset(data, 0, bytes);
    if (converter->parameters[kWidgetCaps] & kDigitalWidget) {
        auto digital = converter->state.find(kGetDigitalControl);
        if (digital == converter->state.end() || !(digital->second & kDigitalEnable)) return true;
    }
    // Converters and selectors pass on the input they select; a mixer sums
    // what the model does not simulate, and gives silence.
    NodeModel* node = converter;
    // The hop limit ends the walk when connections form a loop.
    for (int hops = 0; node && typeOf(*node) != kWidgetTypePin && hops < 8; ++hops) {
        const DWORD type = typeOf(*node);
        if ((type != kWidgetTypeAudioInput && type != kWidgetTypeSelector) || node->connections.empty()) return true;
        // A single connection needs no selection, so the select state matters only with two or
        // more. If it was never written it reads 0, the first input.
        const DWORD index = node->connections.size() > 1 ? node->state[kGetConnectionSelect] & 0xFF : 0;
        if (index >= node->connections.size()) return true;
        node = Node(node->connections[index]);
    }
    // Catches a connection to a node that does not exist as well as a walk that ran out of hops.
    if (!node || typeOf(*node) != kWidgetTypePin) return true;
    auto signal = pins_.find(node->nid);
    // A pin with no signal set leaves the cleared buffer as it is.
    if (signal != pins_.end()) signal->second(offset, data, bytes);
    return true;
}

// An address out of range is ignored. Plugging into a taken address destroys the old codec, so
// pointers from At to it become invalid.
void CodecBus::Plug(BYTE address, CodecModel model) {
    if (address < kAddresses) codecs_[address] = std::make_unique<Codec>(std::move(model));
}

Codec* CodecBus::At(BYTE address) { return address < kAddresses ? codecs_[address].get() : nullptr; }

WORD CodecBus::PresentMask() const {
    WORD mask = 0;
    for (unsigned i = 0; i < kAddresses; ++i)
        if (codecs_[i]) mask |= static_cast<WORD>(1u << i);
    return mask;
}

std::optional<DWORD> CodecBus::Exchange(DWORD command) {
    using ::hda::CorbCommand;
    const BYTE address = static_cast<BYTE>(CorbCommand::CAD::Get(command));
    const BYTE nid = static_cast<BYTE>(CorbCommand::NID::Get(command));
    const DWORD verb = CorbCommand::VERB::Get(command);
    Codec* codec = At(address);
    // Nothing is logged here. The address field can hold 15, one past the last slot, and At turns
    // that into null too.
    if (!codec) return std::nullopt;
    const DWORD response = codec->Verb(nid, verb);
    const bool twelve = IsTwelveBitVerb(verb);
    // Command 0x01470740 is logged as codec 0, node 0x14, verb 0x707, payload 0x40.
    log_.push_back({address, nid, static_cast<WORD>(twelve ? verb >> 8 : verb >> 16),
                    static_cast<WORD>(twelve ? verb & 0xFF : verb & 0xFFFF), response});
    return response;
}

}  // namespace sim::hda
