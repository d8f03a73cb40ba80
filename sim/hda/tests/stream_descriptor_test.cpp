// The simulated controller's stream descriptors as a driver sees them: the
// SRST and RUN handshakes, status write-1-to-clear, writes that a running
// engine must not see, and the DMA engine walking a hand-built descriptor
// list at the rate of its format word.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "audio/regs/controller_regs.h"
#include "platform/ddk.h"
#include "sim/hda/hda_controller.h"

namespace {

using namespace hda;
using sim::hda::ControllerConfig;
using sim::hda::HdaController;

// Input descriptors come first in the numbering, so this index is right only while a test
// configures exactly one input stream.
constexpr unsigned kOut = 1;  // the output descriptor with one input before it

// Turns an offset within descriptor n into a controller offset; the length register of descriptor
// 1 is 0x80 + 0x20 + 0x08 = 0xA8.
DWORD At(unsigned n, DWORD offset) { return StreamDescriptors::kBase + StreamDescriptors::kStride * n + offset; }

// A streaming test calls Make, BuildList, Program and Run in that order: BuildList needs the
// board, Program writes the list address that BuildList left in bdl_, and Run expects a programmed
// descriptor.
class StreamDescriptor : public ::testing::Test {
protected:
    // Returns the controller already out of reset. The wait is needed because leaving reset takes
    // effect only after leaveResetUs, and register writes made before that change nothing.
    HdaController& Make(ControllerConfig config = {.inputStreams = 1, .outputStreams = 1}) {
        hda_ = &board_.Attach<HdaController>(board_, std::move(config));
        board_.Install();
        hda_->Write(GCTL::kOffset, 4, 1);
        StallExecution(hda_->Config().leaveResetUs);
        return *hda_;
    }
    // A buffer of `lengths` segments, each 128-byte aligned unless `skew`
    // moves the second one, with IOC on every entry.
    void BuildList(std::vector<DWORD> lengths, DWORD skew = 0) {
        // Each call takes new pages, so streams started earlier in the same test keep their own
        // lists and data. bdl_ and data_ refer to the latest call only.
        ASSERT_TRUE(board_.Memory().Allocate(4096, 4096, &bdl_));
        ASSERT_TRUE(board_.Memory().Allocate(16384, 4096, &data_));
        std::vector<BdlEntry> list;
        DWORD offset = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            // With lengths {256, 256} and a skew of 100, the second entry starts at data_ + 356,
            // which is no multiple of 128.
            const DWORD at = data_ + offset + (i == 1 ? skew : 0);
            list.push_back({at, 0, lengths[i], BdlEntry::IOC::Bits(1)});
            // Rounds the next start up to 128 bytes, counting the skew so that segments cannot
            // overlap: 256 + 100 becomes 384.
            offset += (lengths[i] + (i == 1 ? skew : 0) + 127) / 128 * 128;
        }
        board_.Memory().Write(bdl_, list.data(), static_cast<DWORD>(list.size() * sizeof(BdlEntry)));
        std::vector<BYTE> pattern(16384);
        // The byte at offset k is k + 1 modulo 256, so the values run from 1 to 255, then 0, and
        // repeat.
        std::iota(pattern.begin(), pattern.end(), BYTE{1});
        board_.Memory().Write(data_, pattern.data(), 16384);
    }
    // Sets everything the engine takes at its start but leaves RUN clear. cbl is the buffer length
    // in bytes and lvi the index of the last entry, one less than the number of entries.
    void Program(unsigned n, DWORD cbl, BYTE lvi, WORD format) {
        hda_->Write(At(n, 0x08), 4, cbl);
        hda_->Write(At(n, 0x0C), 1, lvi);
        hda_->Write(At(n, 0x12), 2, format);
        hda_->Write(At(n, 0x18), 4, bdl_);
        hda_->Write(At(n, 0x1C), 4, 0);
        hda_->Write(At(n, 0x00), 1, SDnCTL::IOCE::kMask);
    }
    // The write replaces the whole control byte, so IOCE is repeated to keep it on. RUN takes
    // effect only after its delay, hence the wait before the check.
    void Run(unsigned n) {
        hda_->Write(At(n, 0x00), 1, SDnCTL::IOCE::kMask | SDnCTL::RUN::kMask);
        StallExecution(hda_->Config().streamRunUs);
        ASSERT_TRUE(hda_->StreamRunning(n));
    }
    // Reads only the lowest control byte, which holds SRST in bit 0 and RUN in bit 1.
    BYTE Ctl(unsigned n) { return static_cast<BYTE>(hda_->Read(At(n, 0), 1)); }

    sim::Board board_{{.displayPresent = false}};
    HdaController* hda_ = nullptr;
    DWORD bdl_ = 0, data_ = 0;
};

TEST_F(StreamDescriptor, ResetAndRunFollowTheirWritesAfterTheirDelays) {
    auto& hda = Make({.inputStreams = 1, .outputStreams = 1, .streamResetSetUs = 2, .streamResetClearUs = 3,
                      .streamRunUs = 4});
    // A value other than zero must be there first, or the later check that reset clears the
    // register would prove nothing.
    hda.Write(At(kOut, 0x08), 4, 4096);
    hda.Write(At(kOut, 0x00), 1, SDnCTL::SRST::kMask);
    // Each delay is tested one microsecond early and then exactly on time: with 2 us to enter,
    // SRST still reads 0 after 1 us and reads 1 after 2.
    StallExecution(1);
    EXPECT_EQ(Ctl(kOut) & 1, 0);
    StallExecution(1);
    EXPECT_EQ(Ctl(kOut) & 1, 1);
    EXPECT_EQ(hda.Read(At(kOut, 0x08), 4), 0u) << "in reset the descriptor's registers are at their reset values";
    hda.Write(At(kOut, 0x00), 1, 0);
    StallExecution(2);
    EXPECT_EQ(Ctl(kOut) & 1, 1);
    StallExecution(1);
    EXPECT_EQ(Ctl(kOut) & 1, 0);

    // RUN is set only once SRST reads back as 0. With a delay of 4 us it reads 0 after 3 us and 1
    // after the fourth.
    hda.Write(At(kOut, 0x00), 1, SDnCTL::RUN::kMask);
    StallExecution(3);
    EXPECT_EQ(Ctl(kOut) & 2, 0);
    StallExecution(1);
    EXPECT_EQ(Ctl(kOut) & 2, 2);
}

TEST_F(StreamDescriptor, WritesThatTheRunningEngineTookAreFlagged) {
    auto& hda = Make();
    BuildList({2048, 2048});
    Program(kOut, 4096, 1, 0x0011);
    Run(kOut);
    // The list is well formed, with 2048 + 2048 equal to the CBL of 4096, so starting it raises no
    // flag and those counted below come from the writes alone.
    ASSERT_TRUE(hda.Flags().empty());
    const struct {
        DWORD offset;
        unsigned width;
        const char* name;
    } rows[] = {{0x08, 4, "SD1CBL"}, {0x0C, 1, "SD1LVI"}, {0x12, 2, "SD1FMT"}, {0x18, 4, "SD1BDPL"}, {0x1C, 4, "SD1BDPU"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = hda.Flags().size();
        hda.Write(At(kOut, row.offset), row.width, 0);
        ASSERT_EQ(hda.Flags().size(), before + 1);
        EXPECT_EQ(hda.Flags().back(), std::string(row.name) + " written while the stream runs");
    }
    // Status is write 1 to clear, and the status bits of other descriptors stay.
    hda.Registers().Poke(At(kOut, 0x03), 0x3C);
    // The poked 0x3C has bits 2 to 5 set. Writing a 1 to bit 2 clears just that bit and leaves
    // 0x38.
    hda.Write(At(kOut, 0x03), 1, SDnSTS::BCIS::kMask);
    EXPECT_EQ(hda.Read(At(kOut, 0x03), 1), 0x38u);
}

TEST_F(StreamDescriptor, TheEngineMovesAtTheFormatsRateWrapsAtTheBufferEndAndCompletesEachEntry) {
    auto& hda = Make();
    BuildList({256, 256});
    // 48 kHz stereo 16-bit: 192 bytes per millisecond.
    Program(kOut, 512, 1, 0x0011);
    Run(kOut);
    const DWORD lpib = At(kOut, 0x04), sts = At(kOut, 0x03);
    ASSERT_TRUE(hda.Advance(1000));
    EXPECT_EQ(hda.Read(lpib, 4), 192u);
    EXPECT_EQ(hda.Read(sts, 1) & SDnSTS::BCIS::kMask, 0u);
    ASSERT_TRUE(hda.Advance(1000));  // 384: the first entry ended on the way
    EXPECT_EQ(hda.Read(lpib, 4), 384u);
    EXPECT_NE(hda.Read(sts, 1) & SDnSTS::BCIS::kMask, 0u);
    EXPECT_EQ(hda.Read(INTSTS::kOffset, 4), 1u << kOut) << "SIS without SIE is no GIS";
    ASSERT_TRUE(hda.Advance(1000));  // 576 bytes in all: past the end, wrapped
    // LPIB is a position within the buffer, not a running total, so it restarts from zero at the
    // wrap and reads 64.
    EXPECT_EQ(hda.Read(lpib, 4), 576u - 512u);
    EXPECT_EQ(hda.DmaMicroseconds(), 3000u);

    std::vector<BYTE> expected(576);
    std::vector<BYTE> buffer(512);
    board_.Memory().Read(data_, buffer.data(), 256);
    board_.Memory().Read(data_ + 256, buffer.data() + 256, 256);
    // The second lap starts again at the first entry, so bytes 512 to 575 must equal bytes 0 to
    // 63.
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = buffer[i % 512];
    EXPECT_EQ(hda.Played(kOut), expected);
    EXPECT_TRUE(hda.Flags().empty());
}

TEST_F(StreamDescriptor, SampleContainersFollowTheFormatWord) {
    struct Row {
        WORD format;
        DWORD bytesPerMs;
    };
    // In 0x1817 bits 13:11 hold 3 for a multiplier of 4, bits 6:4 hold 1 for 16 bits, and the low
    // four bits hold 7 for 8 channels. In 0x0510 bits 10:8 hold 5, which divides 48 kHz by 6.
    const Row rows[] = {
        {0x0000, 48},        // 48 kHz, 8 bits, mono: one byte per sample
        {0x0011, 192},       // 16 bits stereo
        {0x0021, 384},       // 20 bits in 4-byte containers
        {0x0031, 384},       // 24 bits
        {0x0041, 384},       // 32 bits
        {0x4011, 176},       // 44.1 kHz stereo 16-bit: 176.4 per ms
        {0x0510, 16},        // 8 kHz mono 16-bit
        {0x1817, 192 * 16},  // 192 kHz, 8 channels, 16-bit
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.format);
        sim::hda::StreamFormat format;
        std::string why;
        ASSERT_TRUE(sim::hda::DecodeStreamFormat(row.format, &format, &why));
        // Integer division drops the fraction, so 44100 frames of 4 bytes give 176 rather than
        // 176.4.
        EXPECT_EQ(uint64_t{format.rateNumerator} * format.FrameBytes() / 1000 / format.rateDenominator, row.bytesPerMs);
    }
    sim::hda::StreamFormat format;
    std::string why;
    EXPECT_FALSE(sim::hda::DecodeStreamFormat(0x8011, &format, &why)) << "not PCM";
    EXPECT_FALSE(sim::hda::DecodeStreamFormat(0x2011, &format, &why)) << "multiplier 5";
    EXPECT_FALSE(sim::hda::DecodeStreamFormat(0x0051, &format, &why)) << "sample size 5";
}

TEST_F(StreamDescriptor, ListsTheEngineCannotTrustAreFlaggedWhenTheStreamRuns) {
    struct Row {
        const char* what;
        std::vector<DWORD> lengths;
        DWORD skew, cbl;
        BYTE lvi;
        const char* flag;
        bool moves;
    };
    // Each row breaks one rule and keeps the others, so exactly one flag is expected. The empty
    // entry, for instance, has a CBL of 256 that matches its sum.
    const Row rows[] = {
        {"misaligned second entry", {256, 256}, 100, 512, 1, "BDL entry 1 at 0x", true},
        {"CBL not the sum", {256, 256}, 0, 1024, 1, "CBL 1024 is not the sum of the entry lengths, 512", true},
        {"one entry", {512}, 0, 512, 0, "runs with LVI 0", true},
        {"an empty entry", {256, 0}, 0, 256, 1, "BDL entry 1 has length 0", false},
    };
    // Four outputs give each row a descriptor of its own, numbered from 1 after the single input,
    // so no stream has to be stopped and reset between rows.
    auto& hda = Make({.inputStreams = 1, .outputStreams = 4});
    for (unsigned i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const unsigned n = 1 + i;
        BuildList(row.lengths, row.skew);
        Program(n, row.cbl, row.lvi, 0x0011);
        const size_t before = hda.Flags().size();
        Run(n);
        ASSERT_EQ(hda.Flags().size(), before + 1);
        const std::string prefix = "SD" + std::to_string(n) + " ";
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The rest of the message, such as the address after 0x, is left open.
        EXPECT_EQ(hda.Flags().back().rfind(prefix + row.flag, 0), 0u) << hda.Flags().back();
        ASSERT_TRUE(hda.Advance(1000));
        // A stream that moves has reached byte 192 after this millisecond, short of its buffer's
        // end, so its position cannot have wrapped to 0. One that cannot move reports a descriptor
        // error instead.
        EXPECT_EQ(hda.Read(At(n, 0x04), 4) != 0, row.moves);
        EXPECT_EQ((hda.Read(At(n, 0x03), 1) & SDnSTS::DESE::kMask) != 0, !row.moves);
    }
}

}  // namespace
