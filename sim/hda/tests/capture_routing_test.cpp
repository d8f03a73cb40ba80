// What an input converter of the simulated codec hears: the pin its
// connections lead to through the selected input of each selector, and a
// digital input converter only while its digital enable is set.
#include <gtest/gtest.h>

#include <vector>

#include "sim/hda/codec_bus.h"
#include "sim/hda/codecs/codec_fixtures.h"

namespace {

using sim::hda::MakeNode;
using sim::hda::NodeKind;

// The codec has two capture paths: converter 0x15 through selector 0x18 to pin 0x1D or 0x1E, and
// digital converter 0x16 straight to pin 0x26.
class CaptureRouting : public ::testing::Test {
protected:
    CaptureRouting()
        : codec_(sim::hda::MakeCodec("capture", {0x11061708, 0x00100500},
                                     {MakeNode(0x15, NodeKind::Adc, {0x18}), MakeNode(0x18, NodeKind::Selector, {0x1D, 0x1E}),
                                      MakeNode(0x1D, NodeKind::MicPin), MakeNode(0x1E, NodeKind::InputPin),
                                      MakeNode(0x16, NodeKind::SpdifIn, {0x26}), MakeNode(0x26, NodeKind::SpdifInPin)})) {
        for (BYTE pin : {0x1D, 0x1E, 0x26})
            codec_.SetPinSignal(pin, [pin](uint64_t offset, BYTE* data, size_t bytes) {
                // Each byte encodes pin, offset and index, so a wrong pin or a lost offset shows
                // in the data. Pin 0x1D at offset 8 starts with 0x25.
                for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(pin + offset + i);
            });
    }
    std::vector<BYTE> Heard(BYTE tag, uint64_t offset = 0) {
        // The 0xEE fill tells an untouched buffer from one that Capture filled with silence.
        std::vector<BYTE> data(4, 0xEE);
        heard_ = codec_.Capture(tag, offset, data.data(), data.size());
        return data;
    }
    static std::vector<BYTE> From(BYTE pin, uint64_t offset = 0) {
        return {static_cast<BYTE>(pin + offset), static_cast<BYTE>(pin + offset + 1), static_cast<BYTE>(pin + offset + 2),
                static_cast<BYTE>(pin + offset + 3)};
    }
    sim::hda::Codec codec_;
    bool heard_ = false;
};

TEST_F(CaptureRouting, AnAnalogConverterHearsThePinItsSelectorSelects) {
    codec_.Verb(0x15, 0x70630);  // stream 3
    // No selection has been made yet, so the selector still passes its first connection, 0x1D.
    EXPECT_EQ(Heard(3, 8), From(0x1D, 8));
    EXPECT_TRUE(heard_);
    // Connection index 1 is the second input in the selector's list, 0x1E.
    codec_.Verb(0x18, 0x70101);
    EXPECT_EQ(Heard(3), From(0x1E));
    EXPECT_EQ(Heard(5), std::vector<BYTE>(4, 0xEE)) << "nothing is bound to stream 5";
    EXPECT_FALSE(heard_);
}

TEST_F(CaptureRouting, TheDigitalInputDeliversOnlyWhileItsDigitalEnableIsSet) {
    codec_.Verb(0x16, 0x70640);  // stream 4
    // A bound converter with its enable off delivers zeros and still counts as heard, unlike the
    // unbound stream above.
    EXPECT_EQ(Heard(4), std::vector<BYTE>(4, 0));
    EXPECT_TRUE(heard_);
    codec_.Verb(0x16, 0x70D01);
    EXPECT_EQ(Heard(4), From(0x26));
    // Clearing the enable must silence the input again, so the bit has to count at each capture,
    // not just the first time it is set.
    codec_.Verb(0x16, 0x70D00);
    EXPECT_EQ(Heard(4), std::vector<BYTE>(4, 0));
}

}  // namespace
