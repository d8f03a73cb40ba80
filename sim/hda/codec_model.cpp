/*
 * Builds a minimal codec: a root, one audio function group and blank nodes numbered from 2.
 */
#include "sim/hda/codec_model.h"

namespace sim::hda {

CodecModel IdentityCodec(DWORD vendorDevice, DWORD revision, BYTE widgets) {
    CodecModel model;
    model.name = "identity codec";
    model.nodes.push_back({0, {{kVendorDevice, vendorDevice}, {kRevision, revision}, {kSubordinateNodes, 0x00010001}}, {}});
    // With five widgets the group reports 0x00020005, first node 2 and count 5.
    model.nodes.push_back(
        {1, {{kFunctionGroupType, kAudioFunctionGroup}, {kSubordinateNodes, DWORD{2} << 16 | widgets}}, {}});
    for (BYTE i = 0; i < widgets; ++i) model.nodes.push_back({static_cast<BYTE>(2 + i), {}, {}});
    return model;
}

}  // namespace sim::hda
