// Codec models as data: the nodes of one HD Audio codec with their parameters
// and verb state. One verb engine (Codec) serves every model; the codec
// layers of the driver grow the models, not the engine's branches.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim::hda {

// Parameter ids a model fills (read with the get-parameter verb 0xF00).
enum Parameter : BYTE {
    kVendorDevice = 0x00,
    kRevision = 0x02,
    kSubordinateNodes = 0x04,  // first node << 16 | count
    kFunctionGroupType = 0x05,
    kWidgetCaps = 0x09,
    kPcmRates = 0x0A,
    kStreamFormats = 0x0B,
    kPinCaps = 0x0C,
    kInputAmpCaps = 0x0D,
    kConnectionListLength = 0x0E,
    kPowerStates = 0x0F,
    kProcessingCaps = 0x10,
    kGpioCount = 0x11,
    kOutputAmpCaps = 0x12,
    kVolumeKnobCaps = 0x13,
};

// Function group types (parameter 0x05, bits 7:0).
enum FunctionGroupType : BYTE { kAudioFunctionGroup = 0x01, kModemFunctionGroup = 0x02 };

struct NodeModel {
    BYTE nid = 0;
    std::map<BYTE, DWORD> parameters{};
    // Verb state, by the get verb's 12-bit id (0xF07 pin control, 0xF1C the
    // configuration default, ...); set verbs write into it.
    std::map<WORD, DWORD> state{};
    // Short-form connection list (F02 answers four entries from an offset);
    // its length is what parameter 0x0E says.
    std::vector<BYTE> connections{};
    // Amplifier gain and mute (bit 7 mute, 6:0 gain) by AmpKey.
    std::map<WORD, BYTE> amps{};
    // An output converter's samples: the channel pair it took from each frame
    // of its stream, in the order the frames were consumed.
    std::vector<BYTE> samples{};
};

// Where an amplifier's state is kept: output amplifiers have one gain per
// channel, input amplifiers one per input index.
constexpr WORD AmpKey(bool output, bool right, unsigned index) {
    return static_cast<WORD>((output ? 0x200 : 0) | (right ? 0x100 : 0) | (output ? 0 : index & 0xF));
}

struct CodecModel {
    std::string name{};
    std::vector<NodeModel> nodes{};
    // Strict: a set verb keeps only what the node can do (pin-control bits
    // the pin capabilities do not offer, and reference voltages it cannot
    // produce, are dropped; gains above an amplifier's steps are clamped and
    // the mute bit of an amplifier that cannot mute is dropped).
    bool strict = true;
};

// A codec answering its identity (vendor/device, revision) from node 0, with
// one audio function group at node 1 and `widgets` nodes after it (no
// parameters, so every question about them is answered 0).
CodecModel IdentityCodec(DWORD vendorDevice, DWORD revision, BYTE widgets = 0);

}  // namespace sim::hda
