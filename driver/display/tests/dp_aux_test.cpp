// The AUX channel as a DisplayPort sink sees it: what arrives at its DPCD and
// its I2C bus, what comes back, the retries, and the inputs refused before a
// register is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "driver/display/tests/dp_board.h"

namespace dp_test {
namespace {

using sim::outputs::AuxReply;
using sim::outputs::AuxTransaction;
using sim::outputs::DpSink;

// Differs from 0 and from the 0x5C that FillReadWindow is given, so a guard byte shows whether it
// was left alone, zeroed or overwritten from the window.
constexpr BYTE STALE = 0xA5;

// The parameter is the port index, 0 or 1. Register offsets for port 1 lie 0x80 above those of
// port 0, which is why the tests add 0x80 * GetParam(); Kind() turns the same index into the
// driver's own constant.
class DpAux : public ::testing::TestWithParam<unsigned> {
protected:
    // The logs are cleared after the plug, so each test counts only its own transactions.
    // ClearLogs does not reset the delay count, a running total, so its value is kept here and
    // tests compare the difference.
    DpAux() : sink_(board_.Port(GetParam()).Plug(EdidOfOneBlock())) {
        board_.ClearLogs();
        delaysBefore_ = board_.Delays();
    }
    static std::vector<BYTE> EdidOfOneBlock() {
        std::vector<BYTE> edid(128);
        // 7 is odd, so the 128 values modulo 256 are all different and a read from a wrong offset
        // cannot match by chance. Offset 0x10 holds 16 * 7 + 3 = 0x73, offset 0x20 holds 0xE3. The
        // bytes are no valid EDID; these tests only move them.
        for (size_t i = 0; i < edid.size(); ++i) edid[i] = static_cast<BYTE>(i * 7 + 3);
        return edid;
    }
    BYTE Kind() const { return KindOfPort(GetParam()); }
    sim::outputs::DpPort& Port() { return board_.Port(GetParam()); }
    std::vector<AuxTransaction> Log() { return Port().Log(); }
    // Leaves the previous message in the read window, as a real transaction would.
    void FillReadWindow(BYTE value) {
        // Four dwords make up the 16-byte window, at 0xC720 for port 0 and 0xC7A0 for port 1. The
        // multiplication repeats the byte in each lane: 0x5C becomes 0x5C5C5C5C.
        for (DWORD i = 0; i < 4; ++i)
            board_.Board().Mmio().Poke(0xC720 + 0x80 * GetParam() + 4 * i,
                                       value * 0x01010101u);
    }

    // Must stay declared before sink_: members are initialised in declaration order, and sink_
    // refers to a sink plugged into this board.
    DpBoard board_;
    DpSink& sink_;
    unsigned long long delaysBefore_ = 0;
};

TEST_P(DpAux, NativeWriteArrivesAsExactlyItsBytesWithTheRestOfTheWindowZero) {
    // Ones in the whole write window first, so the zeros expected after the third byte can only
    // come from the driver clearing it.
    for (DWORD i = 0; i < 4; ++i)
        board_.Board().Mmio().Poke(0xC710 + 0x80 * GetParam() + 4 * i, 0xFFFFFFFF);
    const BYTE bytes[] = {0x0A, 0x84, 0x21};

    EXPECT_EQ(DpAuxWriteDpcd(0x100, 3, bytes, Kind()), 1u);

    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    // Request codes are those of the DisplayPort AUX channel: 8 is a native write, 9 a native
    // read, 4 an I2C write that keeps the bus open, 1 an I2C read that ends the transfer.
    EXPECT_EQ(log[0].request, 8u);
    EXPECT_EQ(log[0].address, 0x100u);
    EXPECT_EQ(log[0].count, 3u);
    EXPECT_EQ(log[0].data, std::vector<BYTE>(std::begin(bytes), std::end(bytes)));
    // The 13 elements not listed are zero-initialised, so this compares the unused part of the
    // window as well.
    const std::array<BYTE, 16> window = {0x0A, 0x84, 0x21};
    EXPECT_EQ(log[0].writeWindow, window);
    EXPECT_EQ(sink_.Dpcd(0x100), 0x0A);
    EXPECT_EQ(sink_.Dpcd(0x101), 0x84);
    EXPECT_EQ(sink_.Dpcd(0x102), 0x21);
    EXPECT_EQ(sink_.Dpcd(0x103), 0x00);
    EXPECT_EQ(board_.Delays() - delaysBefore_, 1000u);  // one attempt
}

TEST_P(DpAux, NativeReadGivesWhatTheDpcdHolds) {
    // Thirteen bytes are set but twelve are read, so the last one, 0x0C, must not turn up in
    // caps[12].
    sink_.SetCapabilities({0x12, 0x06, 0x82, 0x00, 0x01, 0x05, 0x01, 0x81, 0x02, 0x04, 0x06, 0x08, 0x0C});
    sink_.SetDpcd(0x205, 0x77);
    std::array<BYTE, 16> caps{};
    std::array<BYTE, 16> status{};

    ASSERT_EQ(DpAuxReadDpcd(0, 12, caps.data(), Kind()), 1u);
    ASSERT_EQ(DpAuxReadDpcd(0x202, 6, status.data(), Kind()), 1u);

    const std::array<BYTE, 16> expectedCaps = {0x12, 0x06, 0x82, 0x00, 0x01, 0x05, 0x01, 0x81, 0x02, 0x04, 0x06, 0x08};
    EXPECT_EQ(caps, expectedCaps);
    // The read starts at 0x202, so address 0x205 lands at index 3.
    EXPECT_EQ(status[3], 0x77);
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].request, 9u);
    EXPECT_EQ(log[0].count, 12u);
    EXPECT_EQ(log[1].address, 0x202u);
    // The channel is left idle: the control bits read back as no transaction.
    EXPECT_EQ(board_.Board().Mmio().Peek(0xC730 + 0x80 * GetParam()) & 0xF, 0u);
}

// The read window holds a whole message; the caller gets only the bytes it
// asked for, and a buffer of that size suffices.
TEST_P(DpAux, ReadCopiesOnlyTheCountIntoTheBuffer) {
    FillReadWindow(0x5C);
    std::array<BYTE, 16> guarded;
    guarded.fill(STALE);

    // The first read may fill bytes 0 to 4 and the second bytes 8 to 10. The gaps between and
    // after them keep STALE unless a copy runs past its count.
    ASSERT_EQ(DpAuxReadDpcd(0, 5, guarded.data(), Kind()), 1u);
    ASSERT_EQ(DpAuxReadI2C(0xA0, 0x10, 3, guarded.data() + 8, Kind()), 1u);

    for (int i = 0; i < 5; ++i) EXPECT_EQ(guarded[i], DpSink::kCapabilities[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guarded[8 + i], EdidOfOneBlock()[0x10 + i]) << i;
    for (int i : {5, 6, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(guarded[i], STALE) << "guard byte " << i;
}

// The previous message stays in the window when a transaction fails; it must
// not reach the caller as data.
TEST_P(DpAux, FailedReadLeavesTheBufferZero) {
    ASSERT_EQ(DpAuxReadDpcd(0, 16, std::array<BYTE, 16>{}.data(), Kind()), 1u);  // a message in the window
    // Five errors use up every attempt, so the read fails for good instead of recovering on a
    // retry.
    Port().Script(std::vector<AuxReply>(5, AuxReply::Nack));
    std::array<BYTE, 16> buffer;
    buffer.fill(STALE);

    EXPECT_EQ(DpAuxReadDpcd(0, 12, buffer.data(), Kind()), 0u);

    // Only the 12 bytes asked for are zeroed; the four after them still belong to the caller.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer[i], 0) << i;
    for (int i = 12; i < 16; ++i) EXPECT_EQ(buffer[i], STALE) << "guard byte " << i;
}

TEST_P(DpAux, I2cReadWritesTheOffsetThenReadsFromTheSevenBitAddress) {
    std::array<BYTE, 16> buffer{};

    ASSERT_EQ(DpAuxReadI2C(0xA0, 0x20, 16, buffer.data(), Kind()), 1u);

    const std::vector<BYTE> edid = EdidOfOneBlock();
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), edid.begin() + 0x20));
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].request, 4u);
    // The caller passes the 8-bit form 0xA0, and the channel carries 0xA0 >> 1 = 0x50. On the
    // sink's bus the direction bit returns, giving 0xA0 for the write and 0xA1 for the read.
    EXPECT_EQ(log[0].address, 0x50u);
    EXPECT_EQ(log[0].count, 1u);
    EXPECT_EQ(log[0].data, std::vector<BYTE>{0x20});
    EXPECT_EQ(log[1].request, 1u);
    EXPECT_EQ(log[1].address, 0x50u);
    EXPECT_EQ(log[1].count, 16u);
    // On the sink's bus: the offset written, then a repeated start and 16 bytes read.
    const auto transfers = sink_.I2c().Transfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].address, 0xA0);
    EXPECT_EQ(transfers[0].bytes, std::vector<BYTE>{0x20});
    EXPECT_EQ(transfers[1].address, 0xA1);
    EXPECT_EQ(transfers[1].bytes.size(), 16u);
    // A single stop shows that the bus was held between the offset write and the read; a stop in
    // between would make two.
    EXPECT_EQ(sink_.I2c().Stops(), 1u);
}

TEST_P(DpAux, I2cReadOfADeviceThatDoesNotAnswerFails) {
    std::array<BYTE, 16> buffer{};
    EXPECT_EQ(DpAuxReadI2C(0xA2, 0, 1, buffer.data(), Kind()), 0u);  // no EDID 2.0 EEPROM
    // The same address answers in the tests above, so this failure comes from the silent device
    // and not from the address.
    sink_.SetI2cAnswering(false);
    EXPECT_EQ(DpAuxReadI2C(0xA0, 0, 1, buffer.data(), Kind()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ports, DpAux, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Dp1" : "Dp2"; });

// Replies the sink's side gives the first attempts, and what the caller sees.
struct RetryCase {
    const char* name;
    // Replies are used up one per attempt; once they run out the sink answers normally, so an
    // empty script succeeds at once.
    std::vector<AuxReply> script;
    DWORD result;
    // Attempts that reach the sink, the successful one included. Each costs 1000 delay writes, so
    // three attempts make 3000.
    size_t attempts;
};
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class DpAuxRetries : public ::testing::TestWithParam<RetryCase> {};

TEST_P(DpAuxRetries, TriedAgainAfterErrorsAndDefersAtMostFiveTimes) {
    DpBoard board;
    board.Port(1).Plug();
    board.Port(1).Script(GetParam().script);
    board.ClearLogs();
    const unsigned long long before = board.Delays();
    std::array<BYTE, 16> buffer{};

    EXPECT_EQ(DpAuxReadDpcd(0, 4, buffer.data(), DP_KIND_DP2), GetParam().result);

    EXPECT_EQ(board.Port(1).Log().size(), GetParam().attempts);
    EXPECT_EQ(board.Delays() - before, 1000u * GetParam().attempts);
    // An error is cleared by writing 0 before the next attempt.
    const DWORD errors = std::count_if(GetParam().script.begin(), GetParam().script.end(),
                                       [](AuxReply r) { return r == AuxReply::Nack || r == AuxReply::Timeout; });
    // 0xC7B0 is port 1's control register, 0xC730 + 0x80. Defers and successes must not add a
    // zero: the mixed case has two errors among five attempts and expects two zeros. With six
    // scripted errors only five are ever met, hence the cap.
    const auto zeros = board.Board().Mmio().Log().ValuesAt(0xC7B0);
    EXPECT_EQ(std::count(zeros.begin(), zeros.end(), 0u), static_cast<long>(std::min<DWORD>(errors, 5)));
}

const RetryCase RETRY_CASES[] = {
    {"FirstAttempt", {}, 1, 1},
    {"FourErrorsThenDone", std::vector<AuxReply>(4, AuxReply::Nack), 1, 5},
    {"FiveErrors", std::vector<AuxReply>(5, AuxReply::Nack), 0, 5},
    {"SixErrorsNeverReachASixthAttempt", std::vector<AuxReply>(6, AuxReply::Nack), 0, 5},
    {"DefersThenDone", {AuxReply::Defer, AuxReply::Defer}, 1, 3},
    {"FiveDefers", std::vector<AuxReply>(5, AuxReply::Defer), 0, 5},
    {"ErrorAndDefersThenDone", {AuxReply::Nack, AuxReply::Defer, AuxReply::Timeout, AuxReply::Defer}, 1, 5},
};
INSTANTIATE_TEST_SUITE_P(Cases, DpAuxRetries, ::testing::ValuesIn(RETRY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Refused inputs touch no register and make no delay.
struct BadCall {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    DWORD (*call)(BYTE* buffer);
};
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class DpAuxBadInput : public ::testing::TestWithParam<BadCall> {};

TEST_P(DpAuxBadInput, GivesZeroAndTouchesNoRegister) {
    DpBoard board;
    // Both ports get a sink, so a refused call that went to either port by mistake would show in
    // that port's log.
    board.Port(0).Plug();
    board.Port(1).Plug();
    board.ClearLogs();
    const unsigned long long before = board.Delays();
    // Larger than the 17 bytes the oversized calls name, so even a call that was not refused would
    // stay inside the buffer.
    std::array<BYTE, 32> buffer{};

    EXPECT_EQ(GetParam().call(buffer.data()), 0u);

    EXPECT_EQ(board.Board().Mmio().Log().Size(), 0u);
    EXPECT_EQ(board.Delays(), before);
    EXPECT_TRUE(board.Port(0).Log().empty());
    EXPECT_TRUE(board.Port(1).Log().empty());
}

// Each refused call has one bad argument and otherwise usable ones, so a refusal can be put down
// to that argument. The count of 17 is the first beyond the 16-byte window.
const BadCall BAD_CALLS[] = {
    {"ReadCountAbove16", [](BYTE* b) { return DpAuxReadDpcd(0, 17, b, DP_KIND_DP1); }},
    {"ReadNullBuffer", [](BYTE*) { return DpAuxReadDpcd(0, 4, nullptr, DP_KIND_DP1); }},
    {"ReadKind4", [](BYTE* b) { return DpAuxReadDpcd(0, 4, b, 4); }},
    {"ReadKind7", [](BYTE* b) { return DpAuxReadDpcd(0, 4, b, 7); }},
    {"WriteCountAbove16", [](BYTE* b) { return DpAuxWriteDpcd(0x100, 17, b, DP_KIND_DP2); }},
    {"WriteNullBuffer", [](BYTE*) { return DpAuxWriteDpcd(0x100, 1, nullptr, DP_KIND_DP2); }},
    {"WriteKind0", [](BYTE* b) { return DpAuxWriteDpcd(0x100, 1, b, 0); }},
    {"I2cCountAbove16", [](BYTE* b) { return DpAuxReadI2C(0xA0, 0, 17, b, DP_KIND_DP1); }},
    {"I2cNullBuffer", [](BYTE*) { return DpAuxReadI2C(0xA0, 0, 1, nullptr, DP_KIND_DP1); }},
    {"I2cKind255", [](BYTE* b) { return DpAuxReadI2C(0xA0, 0, 1, b, 255); }},
    {"ResultKind3", [](BYTE*) { return DpAuxResult(3); }},
    {"ClearAndIdleKind7",
     [](BYTE*) {
         // The row supplies the 0 itself, so what it really tests is that the logs stay empty and
         // the delay count does not move.
         DpAuxClearData(7);
         DpAuxIdle(7);
         DpAuxTransaction(7);
         return DWORD{0};
     }},
};
INSTANTIATE_TEST_SUITE_P(Calls, DpAuxBadInput, ::testing::ValuesIn(BAD_CALLS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DpAuxClearData, ZeroesBothWindowsOfItsPortOnly) {
    DpBoard board;
    auto& mmio = board.Board().Mmio();
    // The first and last dwords of both of port 0's windows, then port 1's first write dword and
    // last read dword, which must survive.
    for (DWORD offset : {0xC710u, 0xC71Cu, 0xC720u, 0xC72Cu, 0xC790u, 0xC7ACu}) mmio.Poke(offset, 0x12345678);

    DpAuxClearData(DP_KIND_DP1);

    // Eight dwords: the write window from 0xC710 and the read window from 0xC720. The loop stops
    // short of the control register at 0xC730.
    for (DWORD offset = 0xC710; offset < 0xC730; offset += 4) EXPECT_EQ(mmio.Peek(offset), 0u) << std::hex << offset;
    EXPECT_EQ(mmio.Peek(0xC790), 0x12345678u);
    EXPECT_EQ(mmio.Peek(0xC7AC), 0x12345678u);
}

}  // namespace
}  // namespace dp_test
