// The widget graph: every role filled from the model's nodes, then devices
// whose pins the board does not connect dropped, with the counts lowered.
#include <gtest/gtest.h>

#include <functional>

#include "audio/codec/tests/codec_rig.h"

namespace {

// GetPortConnectivity takes bits 31:30 as 0x40000000 >> 30 & 3 = 1, the value at which the graph
// drops a pin's device.
constexpr DWORD kNoPhysicalConnection = 0x40000000;  // configuration default bits 31:30 = 1

TEST(HdaWidgetGraph, WithEveryPinConnectedEachModelFillsItsRolesAndKeepsItsCounts) {
    struct Counts {
        DWORD analogOut, analogIn, spdifOut, spdifIn, maxChannels;
    };
    // Rows are in model order, fields in the order of Counts. The last two rows, models 12 and 13,
    // expect no S/PDIF device in either direction.
    const Counts counts[kCodecModels] = {
        {2, 2, 1, 1, 8}, {2, 2, 1, 1, 8}, {1, 2, 1, 1, 4}, {2, 2, 1, 1, 8}, {1, 2, 1, 1, 6},
        {2, 2, 2, 0, 2}, {2, 2, 1, 0, 8}, {2, 2, 2, 0, 8}, {2, 2, 1, 0, 2}, {2, 2, 2, 1, 8},
        {2, 2, 1, 0, 2}, {2, 2, 2, 1, 8}, {1, 1, 0, 0, 2}, {1, 1, 0, 0, 2},
    };
    // A fresh rig for each model, so no widget or count carries over from the one before.
    for (unsigned model = 0; model < kCodecModels; ++model) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CodecRig rig;
        rig.Plug(0, sim::hda::ModelFixture(model));
        ASSERT_EQ(rig.Start(), 0u);
        const CHDCodec& codec = rig.Codec();
        EXPECT_EQ(codec.AnalogOutputCount(), counts[model].analogOut);
        EXPECT_EQ(codec.AnalogInputCount(), counts[model].analogIn);
        EXPECT_EQ(codec.SpdifOutputCount(), counts[model].spdifOut);
        EXPECT_EQ(codec.SpdifInputCount(), counts[model].spdifIn);
        EXPECT_EQ(codec.MaxOutputChannels(), counts[model].maxChannels);
        for (unsigned slot = 0; slot < CHDCodec::kPathSlots; ++slot) {
            // The other vendor's codecs have S/PDIF nodes but no S/PDIF device.
            const bool unused = model >= 12 && slot >= 25;
            const BYTE expected = unused ? 0 : sim::hda::ModelRoleNode(model, slot);
            CHDWidget* widget = codec.PathSlot(slot);
            // An empty slot compares as node 0, so an expected 0 demands a null widget there and
            // not merely some other node.
            EXPECT_EQ(widget ? widget->GetNid() : 0u, expected) << "slot " << slot;
        }
    }
}

TEST(HdaWidgetGraph, UnconnectedPinsDropTheirDevices) {
    struct Case {
        const char* what;
        unsigned model;
        std::vector<BYTE> unconnected;
        // Extra edit of the fixture, or null when the connectivity change is all the case needs.
        std::function<void(sim::hda::CodecModel&)> change;
        DWORD analogOut, analogIn, spdifOut, spdifIn, maxChannels, droppedSpdifIn;
        std::vector<std::pair<unsigned, BYTE>> slots;  // slot, node (0: empty)
    };
    // Builds an edit that replaces bits 23:20 of the configuration default, the field
    // GetDefaultDevice reads, and leaves the connectivity bits alone: device 8 ORs in 0x00800000.
    // The inner lambda captures by value because it runs after this call has returned.
    auto setDevice = [](BYTE nid, DWORD device) {
        return [=](sim::hda::CodecModel& model) {
            for (auto& node : model.nodes)
                if (node.nid == nid) node.state[0xF1C] = (node.state[0xF1C] & ~0x00F00000u) | device << 20;
        };
    };
    // The two cases on pin 0x24 differ in the device alone: as device 3 it keeps slot 8 though
    // unconnected, as device 8 the slot empties while slot 9 stays. Losing the rear pair costs two
    // channels, 8 to 6, but no output device. An S/PDIF input that is dropped leaves its pin in
    // slot 30 and is counted apart.
    const Case cases[] = {
        {"model 7, headphone pin 0x1D", 7, {0x1D}, nullptr, 1, 2, 2, 0, 8, 0, {{0, 0x10}, {1, 0}, {3, 0x1C}, {4, 0}}},
        {"model 0, CD pin 0x24", 0, {0x24}, setDevice(0x24, 3), 2, 2, 1, 1, 8, 0, {{8, 0x24}}},
        {"model 0, pin 0x24 as line-in", 0, {0x24}, setDevice(0x24, 8), 2, 2, 1, 1, 8, 0, {{8, 0}, {9, 0x1D}}},
        {"model 1, front microphone 0x1E", 1, {0x1E}, nullptr, 2, 1, 1, 1, 8, 0,
         {{5, 0x13}, {6, 0}, {11, 0}, {12, 0}, {8, 0x1F}}},
        {"model 0, rear pair pin 0x1C", 0, {0x1C}, nullptr, 2, 2, 1, 1, 6, 0,
         {{16, 0}, {19, 0}, {22, 0}, {17, 0x12}, {18, 0x13}, {21, 0x1B}, {24, 0x23}}},
        {"model 9, S/PDIF pin 0x2D", 9, {0x2D}, nullptr, 2, 2, 1, 1, 8, 0, {{25, 0x0F}, {27, 0x2E}, {26, 0}, {28, 0}}},
        {"model 0, S/PDIF input pin 0x26", 0, {0x26}, nullptr, 2, 2, 1, 0, 8, 1, {{29, 0}, {30, 0x26}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::hda::CodecModel model = sim::hda::ModelFixture(c.model);
        // Bits 31:30 are cleared before the new value goes in, since ORing 1 into a field that
        // held 2 would give 3.
        for (auto& node : model.nodes)
            for (BYTE nid : c.unconnected)
                if (node.nid == nid) node.state[0xF1C] = (node.state[0xF1C] & 0x3FFFFFFF) | kNoPhysicalConnection;
        if (c.change) c.change(model);
        CodecRig rig;
        rig.Plug(0, model);
        // The model's edits all have to be in place by now, because the graph is built and the
        // counts lowered during start-up.
        ASSERT_EQ(rig.Start(), 0u);
        const CHDCodec& codec = rig.Codec();
        EXPECT_EQ(codec.AnalogOutputCount(), c.analogOut);
        EXPECT_EQ(codec.AnalogInputCount(), c.analogIn);
        EXPECT_EQ(codec.SpdifOutputCount(), c.spdifOut);
        EXPECT_EQ(codec.SpdifInputCount(), c.spdifIn);
        EXPECT_EQ(codec.MaxOutputChannels(), c.maxChannels);
        EXPECT_EQ(codec.DroppedSpdifInputCount(), c.droppedSpdifIn);
        // Just the slots a case names are compared; those not listed may hold anything.
        for (const auto& [slot, nid] : c.slots) {
            CHDWidget* widget = codec.PathSlot(slot);
            EXPECT_EQ(widget ? widget->GetNid() : 0u, nid) << "slot " << slot;
        }
    }
}

TEST(HdaWidgetGraph, AModelWhoseRecordSelectorIsMissingFailsToStart) {
    sim::hda::CodecModel model = sim::hda::ModelFixture(0);
    // Node 0x18 stays in the node range but reports itself as vendor-defined, a type that gets no
    // widget, so the role it should fill finds nothing.
    for (auto& node : model.nodes)
        if (node.nid == 0x18) node.parameters = {{sim::hda::kWidgetCaps, sim::hda::widget_caps::Type(sim::hda::kVendorDefined)}};
    CodecRig rig;
    rig.Plug(0, model);
    EXPECT_EQ(rig.Start(), 1u);
}

}  // namespace
