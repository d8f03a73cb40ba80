// Codec fixtures changed where a mixer rule shows: pins left unconnected by
// the board, an analog mixer with fewer steps.
#pragma once

#include <functional>
#include <initializer_list>

#include "sim/hda/codecs/codec_fixtures.h"

inline sim::hda::CodecModel Changed(sim::hda::CodecModel codec, std::initializer_list<BYTE> nids,
                                    const std::function<void(sim::hda::NodeModel&)>& change) {
    for (sim::hda::NodeModel& node : codec.nodes)
        for (BYTE nid : nids)
            if (node.nid == nid) change(node);
    return codec;
}

// The configuration default's port connectivity (bits 31:30) set to "no
// physical connection".
inline void Unconnected(sim::hda::NodeModel& pin) { pin.state[0xF1C] = (pin.state[0xF1C] & 0x3FFFFFFFu) | 1u << 30; }

// Model 0 with the pins of its three extra pairs unconnected: two channels.
inline sim::hda::CodecModel Model0TwoChannelFixture() {
    return Changed(sim::hda::ModelFixture(0), {0x1C, 0x22, 0x23}, Unconnected);
}
inline sim::hda::CodecModel Model0WithoutMicrophoneFixture() {
    return Changed(sim::hda::ModelFixture(0), {0x1D}, Unconnected);
}
