// What each kind of node answers. The numbers are HD Audio's own encodings
// (widget capabilities, PCM rate bits, amplifier and pin capabilities,
// configuration default); the choices (which amplifiers, how many steps,
// which reference voltages) are the fixtures' own.
#include <algorithm>

#include "sim/hda/codecs/codec_fixtures.h"

namespace sim::hda {
namespace {

using namespace widget_caps;
using namespace pin_caps;

// Parameter 0x0A: 44.1 and 48 kHz (bits 5 and 6), 16-bit samples (bit 17).
constexpr DWORD kRates44And48At16Bits = 1u << 17 | 1u << 6 | 1u << 5;
constexpr DWORD kPcmStreams = 1;  // parameter 0x0B: PCM
// Amplifier capabilities: mute capable (31), step size (22:16), number of
// steps (14:8), offset (6:0).
constexpr DWORD AmpCaps(bool mute, BYTE steps, BYTE offset) {
    // AmpCaps(true, 0x27, 0x27) gives 0x80052727. Steps and offset must stay within 7 bits, or
    // they spill out of their fields.
    return (mute ? 1u << 31 : 0u) | 0x05u << 16 | DWORD{steps} << 8 | offset;
}
// Configuration default: port connectivity (31:30), default device (23:20).
enum Connectivity : DWORD { kJack = 0, kNoConnection = 1, kFixed = 2 };
// A fixed CD connection gives 0x80300010.
constexpr DWORD ConfigDefault(DWORD connectivity, DWORD device) { return connectivity << 30 | device << 20 | 0x10; }
enum Device : DWORD { kLineOut = 0x0, kHeadphone = 0x2, kCd = 0x3, kSpdifOutDevice = 0x4, kLineIn = 0x8,
                      kMicIn = 0xA, kSpdifInDevice = 0xC };

NodeModel Widget(BYTE nid, BYTE type, DWORD caps) {
    NodeModel node;
    node.nid = nid;
    node.parameters[kWidgetCaps] = Type(type) | caps;
    return node;
}

// The configuration default goes into state and not into parameters, because the driver can
// rewrite it a byte at a time with verbs 0x71C to 0x71F.
NodeModel Pin(BYTE nid, DWORD caps, DWORD pinCaps, DWORD config) {
    NodeModel node = Widget(nid, kPinComplex, caps | kStereo);
    node.parameters[kPinCaps] = pinCaps;
    node.state[0xF1C] = config;
    return node;
}

}  // namespace

// The switch sets what is particular to a kind, and the code after it fills in the format and
// connection parameters from the capability bits. A new kind therefore only needs the right bits
// to get them.
NodeModel MakeNode(BYTE nid, NodeKind kind, std::vector<BYTE> connections) {
    NodeModel node;
    switch (kind) {
    case NodeKind::Dac:
        // The amplifier override bit makes the verb engine use this node's own amplifier
        // capabilities. Without it the function group's would be used and the next line would have
        // no effect.
        node = Widget(nid, kAudioOutput, kStereo | kOutputAmp | kAmpOverride | kFormatOverride);
        // An offset equal to the number of steps puts 0 dB at the top of the range, so this
        // amplifier can only attenuate.
        node.parameters[kOutputAmpCaps] = AmpCaps(true, 0x27, 0x27);
        break;
    case NodeKind::Adc:
        node = Widget(nid, kAudioInput, kStereo | kInputAmp | kAmpOverride | kFormatOverride | kConnectionList);
        node.parameters[kInputAmpCaps] = AmpCaps(true, 0x1F, 0x00);
        break;
    case NodeKind::SpdifOut:
        node = Widget(nid, kAudioOutput, kStereo | kFormatOverride | kDigital);
        break;
    case NodeKind::SpdifIn:
        node = Widget(nid, kAudioInput, kStereo | kFormatOverride | kDigital | kConnectionList);
        break;
    case NodeKind::Mixer:
        node = Widget(nid, kAudioMixer, kStereo | kInputAmp | kOutputAmp | kAmpOverride | kConnectionList);
        // The offset 0x17 out of 0x1F steps leaves eight steps of gain above 0 dB.
        node.parameters[kInputAmpCaps] = AmpCaps(true, 0x1F, 0x17);
        node.parameters[kOutputAmpCaps] = AmpCaps(true, 0x1F, 0x1F);
        break;
    case NodeKind::Selector:
        node = Widget(nid, kAudioSelector, kStereo | kConnectionList);
        break;
    case NodeKind::OutputPin:
        node = Pin(nid, kOutputAmp | kAmpOverride | kConnectionList, kOutput | kEapd | kPresenceDetect,
                   ConfigDefault(kJack, kLineOut));
        node.parameters[kOutputAmpCaps] = AmpCaps(true, 0x2A, 0x2A);
        node.state[0xF0C] = 0x02;  // EAPD on at power-up
        break;
    case NodeKind::HeadphonePin:
        node = Pin(nid, kOutputAmp | kAmpOverride | kConnectionList, kOutput | kHeadphoneDrive | kPresenceDetect,
                   ConfigDefault(kJack, kHeadphone));
        node.parameters[kOutputAmpCaps] = AmpCaps(true, 0x1F, 0x1F);
        break;
    case NodeKind::InputPin:
        node = Pin(nid, 0, kInput | kPresenceDetect, ConfigDefault(kJack, kLineIn));
        break;
    case NodeKind::MicPin:
        // In strict mode these bits let pin control keep reference values 0, 1, 2, 4 and 5, while
        // 3, 6 and 7 fall back to 0.
        node = Pin(nid, 0, kInput | kPresenceDetect | kVrefHiZ | kVref50 | kVrefGround | kVref80 | kVref100,
                   ConfigDefault(kJack, kMicIn));
        break;
    case NodeKind::CdPin:
        // A fixed connection has no jack to sense, so presence detect is left out.
        node = Pin(nid, 0, kInput, ConfigDefault(kFixed, kCd));
        break;
    case NodeKind::SpdifOutPin:
        node = Pin(nid, kDigital | kConnectionList, kOutput, ConfigDefault(kJack, kSpdifOutDevice));
        break;
    case NodeKind::SpdifInPin:
        // Also an output with EAPD: some boards drive an amplifier from it
        // when the digital input is not wired.
        node = Pin(nid, kDigital, kInput | kOutput | kEapd, ConfigDefault(kJack, kSpdifInDevice));
        break;
    case NodeKind::Beep:
        node = Widget(nid, kBeepGenerator, 0);
        break;
    }
    const DWORD caps = node.parameters[kWidgetCaps];
    if (caps & kFormatOverride) {
        node.parameters[kPcmRates] = kRates44And48At16Bits;
        node.parameters[kStreamFormats] = kPcmStreams;
    }
    // Connections passed for a kind without this bit, such as a DAC or an input pin, are dropped.
    // The length is taken from the stored list, so it agrees with what the connection list verb
    // returns.
    if (caps & kConnectionList) {
        node.connections = std::move(connections);
        node.parameters[kConnectionListLength] = static_cast<DWORD>(node.connections.size());
    }
    return node;
}

CodecModel MakeCodec(const char* name, CodecIdentity identity, std::vector<NodeModel> widgets) {
    CodecModel model;
    model.name = name;
    // The bounds start reversed so that the first widget sets both. With no widgets they would
    // stay that way, hence the reset to 0 below.
    BYTE first = 0xFF, last = 0;
    for (const NodeModel& widget : widgets) {
        first = std::min(first, widget.nid);
        last = std::max(last, widget.nid);
    }
    if (widgets.empty()) first = last = 0;
    // This is both the number of groups and the node number of the audio group. Widget numbers
    // must lie above it, since Codec::Node returns the first match and would find the root or a
    // group instead.
    const BYTE groups = identity.modemGroupFirst ? 2 : 1;
    model.nodes.push_back({0,
                           {{kVendorDevice, identity.vendorDevice},
                            {kRevision, identity.revision},
                            {kSubordinateNodes, DWORD{1} << 16 | groups}},
                           {},
                           {}});
    if (identity.modemGroupFirst)
        model.nodes.push_back({1, {{kFunctionGroupType, kModemFunctionGroup}, {kSubordinateNodes, 0}}, {}, {}});
    // Widgets from 0x10 to 0x1A give count 11, and the group then reports 0x0010000B. Gaps in the
    // numbering are counted because the loop below fills them.
    const DWORD count = widgets.empty() ? 0 : DWORD{last} - first + 1;
    // The audio group has to be the last node added before the vendor controls are written,
    // because they go to nodes.back().
    model.nodes.push_back({groups,
                           {{kFunctionGroupType, kAudioFunctionGroup},
                            {kSubordinateNodes, DWORD{first} << 16 | count},
                            // The group's defaults, which a widget without its
                            // override bits must not be taken to have.
                            {kPcmRates, 0x000E07FF},
                            {kStreamFormats, 1},
                            {kInputAmpCaps, AmpCaps(true, 0x7F, 0x40)},
                            {kOutputAmpCaps, AmpCaps(true, 0x7F, 0x40)}},
                           {},
                           {}});
    // The group's vendor controls: each get verb answers four distinct bytes.
    for (WORD get : {0xF74, 0xF84, 0xF8C, 0xF9C, 0xFB4, 0xFBC}) model.nodes.back().state[get] = 0x40302000u | (get & 0xFF);
    // The counter is wider than a node number so that the loop still ends when the last widget is
    // 0xFF. Testing count keeps an empty list, where both bounds are 0, from adding a second node
    // 0.
    for (DWORD nid = first; count && nid <= last; ++nid) {
        // If two widgets share a number, the first in the list is used and the other is left out.
        // Each number is visited once, so a moved-from widget is not picked again.
        auto listed = std::find_if(widgets.begin(), widgets.end(), [&](const NodeModel& w) { return w.nid == nid; });
        if (listed != widgets.end())
            model.nodes.push_back(std::move(*listed));
        else
            model.nodes.push_back(Widget(static_cast<BYTE>(nid), kVendorDefined, 0));
    }
    return model;
}

}  // namespace sim::hda
