// A simulated controller with codecs plugged in, the controller brought up
// as the driver context does it, and the codec started over it with the
// device key.
#pragma once

#include <memory>
#include <vector>

#include "audio/codec/hd_codec.h"
#include "audio/controller/tests/controller_rig.h"
#include "platform/threads.h"
#include "sim/hda/codecs/codec_fixtures.h"

// Model 0 with a front pin 0x1F whose output amplifier has one step and a
// mute: a mute switch, not a volume.
inline sim::hda::CodecModel Model0WithOneStepFrontPin() {
    sim::hda::CodecModel model = sim::hda::ModelFixture(0);
    for (auto& node : model.nodes)
        if (node.nid == 0x1F) node.parameters[sim::hda::kOutputAmpCaps] = 0x80000101;
    return model;
}

class CodecRig {
public:
    CodecRig() {
        // The codec's settling waits pass on the board's clock, not in real time.
        platform::SetBoardTimeMode(true);
        controllers_.Add({}, false);
        platform::LoadRegText("[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\PCI\\Instance\\Sonoria]\n", "device key");
        // The maker's codecs do not start without their record source.
        for (const char16_t* name : {u"RecordSelect", u"AU30_RecordSelect", u"AU31_RecordSelect", u"AU40_RecordSelect",
                                     u"AU12_RecordSelect"})
            platform::SetRegistryDword(kDeviceKey, name, 0);
    }

    sim::hda::HdaController& Hda() { return controllers_.Hda(); }
    sim::hda::CodecBus& Bus() { return controllers_.Hda().Codecs(); }
    void Plug(BYTE address, sim::hda::CodecModel model) { Bus().Plug(address, std::move(model)); }
    // The board's codec at an address, and one of its nodes.
    sim::hda::Codec& BoardCodec(BYTE address = 0) { return *Bus().At(address); }
    sim::hda::NodeModel& BoardNode(BYTE nid, BYTE address = 0) { return *BoardCodec(address).Node(nid); }

    // Brings the controller up; false when that failed.
    bool StartController() {
        if (controllers_.Init() != 0) return false;
        key_ = std::make_unique<CDeviceRegKey>(kActivePath);
        return true;
    }
    // Starts the controller when it is not yet, then runs the codec's Init
    // with the controller's codec mask; the verb log starts empty.
    DWORD Start() {
        if (!key_ && !StartController()) return 0xDEAD;
        codec_ = std::make_unique<CHDCodec>();
        Bus().ClearLog();
        return codec_->Init(&controllers_.Controller(), controllers_.Controller().CodecMask(), key_.get());
    }
    CHDCodec& Codec() { return *codec_; }
    CHDController& Controller() { return controllers_.Controller(); }
    void DestroyCodec() { codec_.reset(); }

    CHDWidget* Widget(BYTE nid) {
        CHDWidget* widget = nullptr;
        return codec_->FindWidget(nid, &widget) == 0 ? widget : nullptr;
    }

    // Verbs that went to one node, in order, as {verb, payload}.
    std::vector<std::pair<WORD, WORD>> VerbsTo(BYTE nid) {
        std::vector<std::pair<WORD, WORD>> verbs;
        for (const auto& entry : Bus().Log())
            if (entry.nid == nid) verbs.emplace_back(entry.verb, entry.payload);
        return verbs;
    }

private:
    ControllerRig controllers_;
    std::unique_ptr<CDeviceRegKey> key_;
    std::unique_ptr<CHDCodec> codec_;
};
