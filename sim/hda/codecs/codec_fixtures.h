// Codec fixtures: whole codecs described as data, node by node. A node is
// built from its kind (what an HD Audio widget of that kind answers: widget
// capabilities, parameters 0x0A-0x13, configuration default, connection
// list); a codec from its identity and its nodes, with an audio function
// group (after an optional modem group) whose widget range runs from its
// lowest node to its highest. Numbers inside the range that the fixture does
// not list are vendor-defined widgets, which no driver treats as audio.
//
// ModelFixture(m) is the codec of each of the fourteen models the driver
// knows, its nodes placed as the driver's model table expects them.
#pragma once

#include <vector>

#include "platform/types.h"
#include "sim/hda/codec_model.h"

namespace sim::hda {

// Widget types (audio widget capabilities, bits 23:20).
enum WidgetType : BYTE {
    kAudioOutput = 0,
    kAudioInput = 1,
    kAudioMixer = 2,
    kAudioSelector = 3,
    kPinComplex = 4,
    kPowerWidget = 5,
    kVolumeKnob = 6,
    kBeepGenerator = 7,
    kVendorDefined = 0xF,
};

// Audio widget capability bits.
namespace widget_caps {
inline constexpr DWORD kStereo = 1u << 0;
inline constexpr DWORD kInputAmp = 1u << 1;
inline constexpr DWORD kOutputAmp = 1u << 2;
inline constexpr DWORD kAmpOverride = 1u << 3;
inline constexpr DWORD kFormatOverride = 1u << 4;
inline constexpr DWORD kProcessing = 1u << 6;
inline constexpr DWORD kUnsolicited = 1u << 7;
inline constexpr DWORD kConnectionList = 1u << 8;
inline constexpr DWORD kDigital = 1u << 9;
inline constexpr DWORD kPowerControl = 1u << 10;
inline constexpr DWORD kLrSwap = 1u << 11;
constexpr DWORD Type(BYTE type) { return DWORD{type} << 20; }
}  // namespace widget_caps

// Pin capability bits.
namespace pin_caps {
inline constexpr DWORD kPresenceDetect = 1u << 2;
inline constexpr DWORD kHeadphoneDrive = 1u << 3;
inline constexpr DWORD kOutput = 1u << 4;
inline constexpr DWORD kInput = 1u << 5;
inline constexpr DWORD kBalanced = 1u << 6;
inline constexpr DWORD kVrefHiZ = 1u << 8;
inline constexpr DWORD kVref50 = 1u << 9;
inline constexpr DWORD kVrefGround = 1u << 10;
inline constexpr DWORD kVref80 = 1u << 12;
inline constexpr DWORD kVref100 = 1u << 13;
inline constexpr DWORD kEapd = 1u << 16;
}  // namespace pin_caps

enum class NodeKind {
    Dac,          // output converter, 44.1/48 kHz 16-bit, output amplifier
    Adc,          // input converter with an input amplifier, fed by one selector
    SpdifOut,     // digital output converter
    SpdifIn,      // digital input converter
    Mixer,        // stereo mixer with input and output amplifiers
    Selector,     // stereo selector without amplifiers
    OutputPin,    // line-out pin with an output amplifier and EAPD
    HeadphonePin, // output pin with headphone drive
    InputPin,     // line-in pin
    MicPin,       // microphone pin with 50 % and 80 % reference voltages
    CdPin,        // CD input pin
    SpdifOutPin,  // digital output pin
    SpdifInPin,   // digital input pin
    Beep,         // beep generator (type 7)
};

NodeModel MakeNode(BYTE nid, NodeKind kind, std::vector<BYTE> connections = {});

struct CodecIdentity {
    DWORD vendorDevice;  // vendor in bits 31:16, device in 15:0
    DWORD revision;      // parameter 0x02
    bool modemGroupFirst = false;
};

// The root node, the function group(s) and the widgets (in any order).
CodecModel MakeCodec(const char* name, CodecIdentity identity, std::vector<NodeModel> widgets);

inline constexpr unsigned kModelFixtures = 14;
// The node a model fixture places in each of the 31 roles (0: none).
BYTE ModelRoleNode(unsigned model, unsigned role);
// The identity each model fixture carries by default.
CodecIdentity ModelIdentity(unsigned model);
// The codec of model 0-13 with the given identity (ModelIdentity by default).
CodecModel ModelFixture(unsigned model);
CodecModel ModelFixture(unsigned model, CodecIdentity identity);
// The same with further nodes (a node of a nid the model has replaces it).
CodecModel ModelFixture(unsigned model, CodecIdentity identity, std::vector<NodeModel> extra);

}  // namespace sim::hda
