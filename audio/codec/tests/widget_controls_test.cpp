// Changing widgets on the board's strict codec: each control written, read
// back and kept; a control the node cannot take reads back different.
#include <gtest/gtest.h>

#include <optional>

#include "audio/codec/tests/codec_rig.h"
#include "platform/registry.h"

namespace {

using sim::hda::MakeNode;
using sim::hda::NodeKind;
using Verbs = std::vector<std::pair<WORD, WORD>>;

enum : BYTE { kDac = 0x40, kSpdif = 0x41, kLineOut = 0x42, kHeadphone = 0x43, kSelector = 0x44, kMic = 0x45, kLineIn = 0x46 };

// A codec of model 7 (the maker's) or 12 (the other vendor's) with nodes of
// each kind after its own.
sim::hda::CodecModel Controls(DWORD vendorDevice) {
    const unsigned model = vendorDevice >> 16 == 0x1106 ? 7 : 12;
    return sim::hda::ModelFixture(model, {vendorDevice, 0x00100000},
                     {MakeNode(kDac, NodeKind::Dac), MakeNode(kSpdif, NodeKind::SpdifOut),
                      MakeNode(kLineOut, NodeKind::OutputPin, {kDac}),
                      MakeNode(kHeadphone, NodeKind::HeadphonePin, {kDac, kSpdif}),
                      MakeNode(kSelector, NodeKind::Selector, {kMic, kLineIn, kDac, kSpdif}),
                      MakeNode(kMic, NodeKind::MicPin), MakeNode(kLineIn, NodeKind::InputPin)});
}

class HdaWidgetControls : public ::testing::Test {
protected:
    void Start(DWORD vendorDevice = 0x11060397) {
        rig_.Plug(0, Controls(vendorDevice));
        ASSERT_EQ(rig_.Start(), 0u);
        rig_.Bus().ClearLog();
    }
    CHDWidget& W(BYTE nid) { return *rig_.Widget(nid); }
    DWORD Board(BYTE nid, WORD verb) { return rig_.BoardNode(nid).state[verb]; }
    CodecRig rig_;
};

TEST_F(HdaWidgetControls, ConnectionSelectIsWrittenReadBackAndKept) {
    Start();
    EXPECT_EQ(W(kSelector).SetConnectionSelect(2), 0u);
    EXPECT_EQ(Board(kSelector, 0xF01), 2u);
    BYTE select = 0;
    EXPECT_EQ(rig_.Codec().GetConnectionSelect(kSelector, &select), 0u);
    EXPECT_EQ(select, 2);
    EXPECT_EQ(rig_.VerbsTo(kSelector), (Verbs{{0x701, 2}, {0xF01, 0}}));
    EXPECT_EQ(rig_.Codec().SetConnectionSelect(kSelector, 3), 0u);
    EXPECT_EQ(Board(kSelector, 0xF01), 3u);
    // A node with one entry has nothing to select; a node without a widget is no widget.
    EXPECT_EQ(rig_.Codec().SetConnectionSelect(kLineOut, 0), 1u);
    EXPECT_EQ(rig_.Codec().SetConnectionSelect(0x50, 0), 1u);
}

TEST_F(HdaWidgetControls, TheMakersCodecsSaveTheConnectionSelectUnderItsName) {
    struct Case {
        DWORD vendorDevice;
        std::optional<DWORD> saved;
    };
    for (const Case& c : {Case{0x11060397, 1}, Case{0x10EC0880, std::nullopt}}) {
        SCOPED_TRACE(c.vendorDevice);
        CodecRig rig;
        rig.Plug(0, Controls(c.vendorDevice));
        ASSERT_EQ(rig.Start(), 0u);
        CHDWidget& headphone = *rig.Widget(kHeadphone);
        EXPECT_EQ(headphone.SetConnectionSelect(1), 0u);  // no name yet: nothing saved
        EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"FrontHPSelect"), std::nullopt);
        headphone.SetAmpValueName(1, false, u"FrontHPSelect");
        EXPECT_EQ(headphone.SetConnectionSelect(1), 0u);
        EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"FrontHPSelect"), c.saved);
    }
}

TEST_F(HdaWidgetControls, PinControlKeepsTheLowBitsAndAPinDropsWhatItCannotDo) {
    Start();
    rig_.BoardNode(kMic).state[0xF07] = 0x04;  // 80 % reference, as the pin came up
    rig_.Start();                              // read again into the rows
    rig_.Bus().ClearLog();
    EXPECT_EQ(W(kMic).SetPinControl(1), 0u);
    EXPECT_EQ(Board(kMic, 0xF07), 0x24u);
    EXPECT_EQ(rig_.VerbsTo(kMic), (Verbs{{0x707, 0x24}, {0xF07, 0}}));

    EXPECT_EQ(W(kHeadphone).SetPinControl(6), 0u);
    EXPECT_EQ(Board(kHeadphone, 0xF07), 0xC0u);
    // A line-out pin has no headphone drive: the codec keeps only the output enable.
    EXPECT_EQ(W(kLineOut).SetPinControl(6), 1u);
    EXPECT_EQ(Board(kLineOut, 0xF07), 0x40u);
    EXPECT_EQ(W(kLineOut).VerbRowAt(CHDWidget::kPinControlRow).value, 0x40u);
    EXPECT_EQ(W(kDac).SetPinControl(2), 1u);  // not a pin
}

TEST_F(HdaWidgetControls, ReferenceVoltageOnlyWhereThePinOffersOne) {
    Start();
    ASSERT_EQ(W(kMic).SetPinControl(1), 0u);
    EXPECT_EQ(W(kMic).SetPinVRef(1), 0u);
    EXPECT_EQ(Board(kMic, 0xF07), 0x21u);
    // No reference voltages at all, and Hi-Z asked: refused before anything is sent.
    rig_.Bus().ClearLog();
    EXPECT_EQ(W(kLineIn).SetPinVRef(0), 1u);
    EXPECT_TRUE(rig_.VerbsTo(kLineIn).empty());
    // 50 % asked of a pin that cannot: the codec drops it and the read-back differs.
    EXPECT_EQ(W(kLineIn).SetPinVRef(1), 1u);
    EXPECT_EQ(Board(kLineIn, 0xF07) & 7, 0u);
    EXPECT_EQ(W(kLineIn).VerbRowAt(CHDWidget::kPinControlRow).value & 7, 0u);
}

TEST_F(HdaWidgetControls, EapdIsALiveReadModifyWriteAndTheRowKeepsItsStartUpValue) {
    Start();
    rig_.BoardNode(kLineOut).state[0xF0C] = 0x03;  // changed behind the driver's back: BTL and EAPD
    EXPECT_EQ(W(kLineOut).SetEapd(0), 0u);
    EXPECT_EQ(rig_.VerbsTo(kLineOut), (Verbs{{0xF0C, 0}, {0x70C, 0x01}, {0xF0C, 0}}));
    EXPECT_EQ(Board(kLineOut, 0xF0C), 0x01u);
    EXPECT_EQ(W(kLineOut).VerbRowAt(CHDWidget::kEapdRow).value, 0x02u);
    EXPECT_EQ(W(kLineOut).SetEapd(1), 0u);
    EXPECT_EQ(Board(kLineOut, 0xF0C), 0x03u);
    // A pin with neither balanced I/O nor EAPD, nor L-R swap, has no EAPD control.
    rig_.Bus().ClearLog();
    EXPECT_EQ(W(kMic).SetEapd(1), 1u);
    EXPECT_TRUE(rig_.VerbsTo(kMic).empty());
}

TEST_F(HdaWidgetControls, DigitalControlIsTwoBytesReadBackWhole) {
    Start();
    EXPECT_EQ(W(kSpdif).SetDigitalControl(0x0201), 0u);
    EXPECT_EQ(rig_.VerbsTo(kSpdif), (Verbs{{0x70D, 0x01}, {0x70E, 0x02}, {0xF0D, 0}}));
    EXPECT_EQ(Board(kSpdif, 0xF0D), 0x0201u);
    WORD value = 0;
    EXPECT_EQ(W(kSpdif).GetDigitalControl(&value), 0u);
    EXPECT_EQ(value, 0x0201);
    EXPECT_EQ(W(kDac).SetDigitalControl(1), 1u);  // not digital
    EXPECT_EQ(W(kDac).GetDigitalControl(&value), 1u);
}

}  // namespace
