// The output converters of a codec on the simulated link: each takes its
// channel pair from the frames of the stream whose number it is bound to,
// a digital one also sends it out on S/PDIF, and a converter whose format
// differs from its stream's is flagged. Driven through the registers and
// verbs alone.
#include <gtest/gtest.h>

#include <vector>

#include "audio/regs/controller_regs.h"
#include "platform/ddk.h"
#include "sim/hda/codecs/codec_fixtures.h"
#include "sim/hda/hda_controller.h"

namespace {

using namespace hda;
using sim::hda::HdaController;
using sim::hda::MakeNode;
using sim::hda::NodeKind;

constexpr unsigned kOut = 1;         // the output descriptor, after one input
constexpr BYTE kTag = 5;             // the stream number it carries
constexpr WORD kEightChannels = 0x0017;  // 48 kHz, 16 bits, 8 channels
constexpr unsigned kFrames = 64;

DWORD At(unsigned n, DWORD offset) { return StreamDescriptors::kBase + StreamDescriptors::kStride * n + offset; }

// Sample c of frame f is f * 16 + c, so every sample names where it came from.
std::vector<BYTE> PairsOf(unsigned lowest, unsigned frames) {
    std::vector<BYTE> bytes;
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = lowest; c < lowest + 2; ++c) {
            const WORD sample = static_cast<WORD>(f * 16 + c);
            bytes.push_back(static_cast<BYTE>(sample));
            bytes.push_back(static_cast<BYTE>(sample >> 8));
        }
    return bytes;
}

class ConverterRouting : public ::testing::Test {
protected:
    void SetUp() override {
        hda_ = &board_.Attach<HdaController>(board_, sim::hda::ControllerConfig{.inputStreams = 1, .outputStreams = 1});
        hda_->Codecs().Plug(0, sim::hda::MakeCodec("four DACs", {0x11060397, 0x00100000},
                                                   {MakeNode(0x10, NodeKind::Dac), MakeNode(0x11, NodeKind::Dac),
                                                    MakeNode(0x12, NodeKind::Dac), MakeNode(0x13, NodeKind::Dac),
                                                    MakeNode(0x14, NodeKind::SpdifOut)}));
        board_.Install();
        hda_->Write(GCTL::kOffset, 4, 1);
        StallExecution(hda_->Config().leaveResetUs);
        // Numbered frames in two entries without IOC: nothing to serve.
        ASSERT_TRUE(board_.Memory().Allocate(4096, 4096, &bdl_));
        ASSERT_TRUE(board_.Memory().Allocate(kFrames * 16, 4096, &data_));
        std::vector<WORD> frames(kFrames * 8);
        for (unsigned i = 0; i < frames.size(); ++i) frames[i] = static_cast<WORD>(i / 8 * 16 + i % 8);
        board_.Memory().Write(data_, frames.data(), kFrames * 16);
        const BdlEntry list[2] = {{data_, 0, kFrames * 8, 0}, {data_ + kFrames * 8, 0, kFrames * 8, 0}};
        board_.Memory().Write(bdl_, list, sizeof list);
    }
    sim::hda::Codec& Codec() { return *hda_->Codecs().At(0); }
    void Bind(BYTE nid, BYTE tag, unsigned lowest, WORD format = kEightChannels) {
        Codec().Verb(nid, 0x70600 | DWORD{tag} << 4 | lowest);
        Codec().Verb(nid, 0x20000 | format);
    }
    void Play(unsigned frames) {
        hda_->Write(At(kOut, 0x08), 4, kFrames * 16);
        hda_->Write(At(kOut, 0x0C), 1, 1);
        hda_->Write(At(kOut, 0x12), 2, kEightChannels);
        hda_->Write(At(kOut, 0x18), 4, bdl_);
        hda_->Write(At(kOut, 0x1C), 4, 0);
        hda_->Write(At(kOut, 0x02), 1, kTag << 4);
        hda_->Write(At(kOut, 0x00), 1, SDnCTL::RUN::kMask);
        StallExecution(hda_->Config().streamRunUs);
        ASSERT_TRUE(hda_->StreamRunning(kOut));
        ASSERT_TRUE(hda_->AdvanceFrames(kOut, frames));
    }

    sim::Board board_{{.displayPresent = false}};
    HdaController* hda_ = nullptr;
    DWORD bdl_ = 0, data_ = 0;
};

TEST_F(ConverterRouting, EachConverterLogsExactlyItsPairInFrameOrder) {
    Bind(0x10, kTag, 0);
    Bind(0x11, kTag, 2);
    Bind(0x12, kTag, 4);
    Bind(0x13, kTag, 6);
    Bind(0x14, kTag + 1, 0);  // another stream's converter
    // Past the end of the list: the frames wrap and keep their order.
    Play(kFrames + 16);
    std::vector<BYTE> wrapped = PairsOf(0, kFrames);
    for (const BYTE nid : {0x10, 0x11, 0x12, 0x13}) {
        SCOPED_TRACE(testing::Message() << "node 0x" << std::hex << int{nid});
        const unsigned lowest = (nid - 0x10u) * 2;
        std::vector<BYTE> expected = PairsOf(lowest, kFrames);
        const std::vector<BYTE> again = PairsOf(lowest, 16);
        expected.insert(expected.end(), again.begin(), again.end());
        EXPECT_EQ(Codec().Node(nid)->samples, expected);
    }
    EXPECT_TRUE(Codec().Node(0x14)->samples.empty());
    EXPECT_TRUE(Codec().SpdifLog().empty()) << "no digital enable set";
    EXPECT_TRUE(hda_->Flags().empty()) << hda_->Flags().front();
}

TEST_F(ConverterRouting, ADigitalConverterFeedsTheSpdifLog) {
    Bind(0x14, kTag, 2);
    Codec().Verb(0x14, 0x70D01);
    Bind(0x10, kTag, 0);
    Play(8);
    EXPECT_EQ(Codec().SpdifLog(), PairsOf(2, 8));
    EXPECT_EQ(Codec().Node(0x10)->samples, PairsOf(0, 8));
}

TEST_F(ConverterRouting, AConverterWhoseFormatDiffersFromItsStreamIsFlaggedOnce) {
    Bind(0x10, kTag, 0);
    Bind(0x11, kTag, 2, 0x0011);     // stereo where the stream carries 8 channels
    Bind(0x12, kTag + 1, 0, 0x0011);  // bound to no running stream: nothing to compare
    EXPECT_TRUE(hda_->FormatMismatches().empty()) << "no descriptor carries the tag yet";
    Play(16);
    const std::string expected = "codec 0 node 0x11 on stream 5 has format 0x0011, SD1 carries 0x0017";
    EXPECT_EQ(hda_->FormatMismatches(), std::vector<std::string>{expected});
    EXPECT_EQ(hda_->Flags(), std::vector<std::string>{expected});
    ASSERT_TRUE(hda_->AdvanceFrames(kOut, 16));
    EXPECT_EQ(hda_->Flags().size(), 1u);
    Bind(0x11, kTag, 2);
    EXPECT_TRUE(hda_->FormatMismatches().empty());
}

}  // namespace
