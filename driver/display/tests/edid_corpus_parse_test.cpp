// Every corpus EDID parsed from its file, held against edid-decode's report of
// the same file. The deliberate differences of the driver's reading are named
// below; any other disagreement fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "driver/display/edid_parse.h"
#include "edid_corpus.h"
#include "edid_decode.h"
#include "edid_test_support.h"

namespace {

using edid_decode::Report;
using edid_decode::Timing;

// Named differences between the driver's reading and the standard.
//
// Blocks: the driver reads the base block and the number of extensions byte 126
// names; edid-decode decodes every block in the file (some files carry a second
// copy of the EEPROM after them).
//
// Established and standard timings are kept at the whole rate they are named
// by (72 for 640x480 at 72.81 Hz; a standard timing's rate byte), not the
// rate of the DMT timing edid-decode finds for them.
constexpr double kNominalRateTolerance = 1.0;
//
// Standard timing aspect 00 is read as 16:10 in every revision; EDID 1.0-1.2
// meant 1:1 by it.
//
// A standard timing is its code's arithmetic; edid-decode shows a code that
// the DMT list assigns to a mode with that mode (the code for 1024 x 768 at
// 72 Hz is DMT 0x11, 1024 x 768 at 70 Hz).
struct DmtCode {
    DWORD width, height, refreshHz;  // what the code computes to
    double dmtRefreshHz;             // the DMT mode edid-decode shows
};
constexpr DmtCode kDmtCodes[] = {{1024, 768, 72, 70.069359}};
//
// Detailed timings come from the base block and CEA-861 blocks only (not from
// DisplayID or VTB blocks); their rate is pixel clock / (H total x V total)
// truncated, where an interlaced timing's V total is one field without the
// half line, so it can come out 1 Hz above the true field rate. A timing
// with a zero total has rate 0.
//
// Short video codes 60 and above are not in the table the driver knows and are
// left out; pixel-repeated formats are 720 wide; a code's bit 7 is its native
// flag (codes 193 and above are newer formats, also left out by their low bits);
// a video data block's list ends at a zero code, which the standard skips.

class EdidCorpusParse : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!edid_decode::Available()) GTEST_SKIP() << "edid-decode is not installed";
        bytes_ = edid_corpus::Read(GetParam());
        ASSERT_GE(bytes_.size(), 128u);
        report_ = edid_decode::ParseReport(edid_decode::Run("-s '" + GetParam() + "'"));
        ASSERT_FALSE(report_.blocks.empty()) << "edid-decode gave no report";
        edid_test::ClassifyAndParse(bytes_, &parsed_);
        ASSERT_EQ(parsed_.accepted, 1u);
    }
    // The blocks the driver reads: 0 .. extension count.
    std::vector<const edid_decode::Block*> ReadBlocks() const {
        std::vector<const edid_decode::Block*> out;
        for (const auto& b : report_.blocks)
            if (b.index <= static_cast<int>(parsed_.info.extensionCount)) out.push_back(&b);
        return out;
    }
    const edid_decode::Block& Base() const { return report_.blocks.front(); }

    std::vector<uint8_t> bytes_;
    Report report_;
    edid_test::ParsedEdid parsed_;
};

TEST_P(EdidCorpusParse, ClassBitsAndExtensionCountAgree) {
    ASSERT_EQ(report_.version, 1);
    const DWORD revisionBit[] = {0x01, 0x02, 0x04, 0x08, 0x08};
    ASSERT_LE(report_.revision, 4);
    DWORD expectedKind = 0x100 | revisionBit[report_.revision];
    const DWORD expectedExtensions = report_.revision >= 3 ? report_.extensionBlocks : 0;
    if (expectedExtensions > 0) expectedKind |= 0x10;
    EXPECT_EQ(parsed_.info.kind, expectedKind);
    EXPECT_EQ(parsed_.info.extensionCount, expectedExtensions);
    EXPECT_EQ(parsed_.info.preferred, report_.preferredTiming ? 1u : 0u);
}

TEST_P(EdidCorpusParse, EstablishedTimingsAgree) {
    std::vector<EdidTimingEntry> ours;
    for (const EdidTimingEntry& e : parsed_.info.established)
        if (e.width != 0) ours.push_back(e);
    const auto& theirs = Base().established;
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i].width, theirs[i].width);
        EXPECT_EQ(ours[i].height, theirs[i].height);
        EXPECT_EQ(ours[i].interlaced != 0, theirs[i].interlaced);
        EXPECT_LT(std::fabs(ours[i].refreshHz - theirs[i].refreshHz), kNominalRateTolerance);
    }
    EXPECT_EQ(edid_test::ToVector(parsed_.info.modeLists->established).size(), ours.size());
}

TEST_P(EdidCorpusParse, StandardTimingsAgree) {
    std::vector<std::pair<int, EdidTimingEntry>> ours;  // slot, entry
    for (int slot = 0; slot < 8; ++slot)
        if (parsed_.info.standard[slot].width != 0) ours.push_back({slot, parsed_.info.standard[slot]});
    const auto& theirs = Base().standard;
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        const EdidTimingEntry& e = ours[i].second;
        const uint8_t second = bytes_[38 + 2 * ours[i].first + 1];
        EXPECT_EQ(e.width, theirs[i].width);
        const bool dmtCode = std::any_of(std::begin(kDmtCodes), std::end(kDmtCodes), [&](const DmtCode& c) {
            return c.width == e.width && c.height == e.height && c.refreshHz == e.refreshHz &&
                   std::fabs(c.dmtRefreshHz - theirs[i].refreshHz) < 1e-3;
        });
        if (second >> 6 == 0 && report_.revision < 3) {
            EXPECT_EQ(theirs[i].height, theirs[i].width) << "aspect 00 before EDID 1.3 is 1:1";
            EXPECT_EQ(e.height, e.width * 10 / 16);
        } else {
            EXPECT_EQ(e.height, theirs[i].height);
        }
        if (!dmtCode) {
            EXPECT_LT(std::fabs(e.refreshHz - theirs[i].refreshHz), kNominalRateTolerance);
        }
    }
    // The standard list ends at the first empty slot.
    size_t prefix = 0;
    while (prefix < 8 && parsed_.info.standard[prefix].width != 0) ++prefix;
    EXPECT_EQ(edid_test::ToVector(parsed_.info.modeLists->standard).size(), prefix);
}

TEST_P(EdidCorpusParse, DetailedTimingsAndNativeMarksAgree) {
    std::vector<Timing> theirs;
    int native = 0;
    for (const auto* block : ReadBlocks()) {
        if (block->index > 0 && block->kind != "CTA-861 Extension Block") continue;
        theirs.insert(theirs.end(), block->detailed.begin(), block->detailed.end());
        native = std::max(native, block->nativeDetailedModes);
    }
    const auto ours = edid_test::ToVector(parsed_.info.modeLists->detailed);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i].width, theirs[i].width);
        EXPECT_EQ(ours[i].height, theirs[i].height);
        EXPECT_EQ(ours[i].interlaced != 0, theirs[i].interlaced);
        if (std::isinf(theirs[i].refreshHz)) {
            EXPECT_EQ(ours[i].refreshHz, 0u);
        } else {
            const auto below = static_cast<DWORD>(std::floor(theirs[i].refreshHz - 1e-6));
            const auto above = static_cast<DWORD>(std::floor(theirs[i].refreshHz + 1e-6));
            const DWORD highest = theirs[i].interlaced ? above + 1 : above;
            EXPECT_TRUE(ours[i].refreshHz >= below && ours[i].refreshHz <= highest)
                << ours[i].refreshHz << " against " << theirs[i].refreshHz;
        }
        EXPECT_EQ(ours[i].native, static_cast<int>(i) < native ? 1u : 0u);
        EXPECT_EQ(ours[i].preferred, i == 0 ? parsed_.info.preferred : 0u);
    }
}

TEST_P(EdidCorpusParse, ShortVideoDescriptorsAgree) {
    std::vector<Timing> theirs;
    for (const auto* block : ReadBlocks()) {
        if (block->kind != "CTA-861 Extension Block" || block->ceaRevision != 3) continue;
        if (parsed_.info.extensionCount == 3 && block->index == 2) continue;
        const auto codes = edid_test::VideoDataBlocks(bytes_.data() + 128 * block->index);
        ASSERT_EQ(codes.size(), block->videoData.size());
        for (size_t k = 0; k < codes.size(); ++k) {
            const size_t beforeZero = std::find(codes[k].begin(), codes[k].end(), 0) - codes[k].begin();
            for (size_t i = 0; i < block->videoData[k].size() && i < beforeZero; ++i)
                if (block->videoData[k][i].vic < 60) theirs.push_back(block->videoData[k][i]);
        }
    }
    const auto ours = edid_test::ToVector(parsed_.info.modeLists->shortVideo);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        const unsigned width = edid_test::IsPixelRepeatedVic(theirs[i].vic) ? theirs[i].width / 2 : theirs[i].width;
        EXPECT_EQ(ours[i].width, width) << "VIC " << theirs[i].vic;
        EXPECT_EQ(ours[i].height, theirs[i].height);
        EXPECT_EQ(ours[i].interlaced != 0, theirs[i].interlaced);
        EXPECT_EQ(ours[i].refreshHz, static_cast<DWORD>(std::lround(theirs[i].refreshHz)));
        EXPECT_EQ(ours[i].native != 0, theirs[i].native);
    }
}

// The last name the report gives with any text: monitors that follow their
// name with an empty name descriptor keep their name.
TEST_P(EdidCorpusParse, MonitorNameAgrees) {
    std::string theirs;
    for (const std::string& name : Base().names)
        if (!name.empty()) theirs = name;
    EXPECT_EQ(std::string(parsed_.info.name), theirs);
}

TEST_P(EdidCorpusParse, EveryTimingLineOfTheReportWasRead) {
    for (const auto* block : ReadBlocks())
        EXPECT_TRUE(block->unreadLines.empty()) << "block " << block->index << ": " << block->unreadLines.front();
}

INSTANTIATE_TEST_SUITE_P(Corpus, EdidCorpusParse, testing::ValuesIn(edid_corpus::Files()),
                         [](const testing::TestParamInfo<std::string>& p) { return edid_corpus::TestName(p.param); });

TEST(EdidCorpus, HoldsTheRealMonitors) {
    EXPECT_GE(edid_corpus::Files().size(), 320u) << "no corpus at " << ORVASTA_EDID_CORPUS;
}

}  // namespace
