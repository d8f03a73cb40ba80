// The escape tap in front of the real display driver: what a call carried
// both ways, and an armed answer that serves one call without the driver.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/core/tests/escape_fixture.h"
#include "platform/gdi/gdi.h"

namespace {

using escape_test::EscapeBoard;
using escape_test::GuardedBuffer;

constexpr int kUtilityEscape = 0x7FF03000;
constexpr int kQueryEscSupport = 8;

std::vector<BYTE> Bytes(std::initializer_list<DWORD> words) {
    std::vector<BYTE> out;
    for (DWORD w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(w >> (8 * i)));
    return out;
}

// The protocol version request: {0, 0} in, 6 bytes out.
int AskVersion(EscapeBoard& board, BYTE* out) {
    const std::vector<BYTE> in = Bytes({0, 0});
    std::memset(out, 0, 6);
    return board.Escape(kUtilityEscape, in.data(), 8, out, 6);
}

TEST(EscapeTap, RecordsWhatARealCallCarriedBothWays) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    gdi::SetEscapeRecording(true);
    BYTE out[6];
    ASSERT_EQ(AskVersion(board, out), 1);
    const DWORD code = kUtilityEscape;
    EXPECT_EQ(board.Escape(kQueryEscSupport, &code, 4, nullptr, 0), 1);
    const auto log = gdi::EscapeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, kUtilityEscape);
    EXPECT_EQ(log[0].input, Bytes({0, 0}));
    EXPECT_EQ(log[0].outputSize, 6);
    EXPECT_EQ(log[0].result, 1);
    EXPECT_EQ(log[0].output, std::vector<BYTE>(out, out + 6));
    EXPECT_EQ(out[0] | (out[1] << 8), 2);  // the driver's protocol version
    EXPECT_FALSE(log[0].fromTap);
    EXPECT_EQ(log[1].code, kQueryEscSupport);
    EXPECT_EQ(log[1].input, Bytes({kUtilityEscape}));
    EXPECT_TRUE(log[1].output.empty());
}

TEST(EscapeTap, ArmedAnswerServesOneCallWithoutTheDriver) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    gdi::SetEscapeRecording(true);
    // Detecting the devices (12) makes the driver probe the outputs' DDC lines.
    gdi::ArmEscapeAnswer(kUtilityEscape, 12, 0, {});
    gdi::ArmEscapeAnswer(kUtilityEscape, 0, -1, {0x0B, 0x00, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99});
    const size_t writes = board.Board().Mmio().Log().Size();
    const std::vector<BYTE> detect = Bytes({12});
    BYTE devices[4] = {};
    EXPECT_EQ(board.Escape(kUtilityEscape, detect.data(), 4, devices, 4), 0);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
    EXPECT_EQ(std::vector<BYTE>(devices, devices + 4), std::vector<BYTE>(4, 0));
    // The answer is cut to the caller's buffer.
    GuardedBuffer out(6);
    const std::vector<BYTE> in = Bytes({0, 0});
    EXPECT_EQ(board.Escape(kUtilityEscape, in.data(), 8, out.Data(), 6), -1);
    EXPECT_EQ(out.Bytes(), (std::vector<BYTE>{0x0B, 0x00, 0x77, 0x77, 0x77, 0x77}));
    // Used up: the next call reaches the driver again.
    BYTE again[6];
    EXPECT_EQ(AskVersion(board, again), 1);
    EXPECT_EQ(again[0], 2);
    const auto log = gdi::EscapeLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].fromTap);
    EXPECT_TRUE(log[1].fromTap);
    EXPECT_FALSE(log[2].fromTap);
    // Unarmed, the same detection reaches the driver and its probes.
    EXPECT_EQ(board.Escape(kUtilityEscape, detect.data(), 4, devices, 4), 1);
    EXPECT_GT(board.Board().Mmio().Log().Size(), writes);
}

TEST(EscapeTap, AnswerForOneRequestLeavesOthersToTheDriver) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    gdi::ArmEscapeAnswer(kUtilityEscape, 100, 0, {});
    BYTE out[6];
    EXPECT_EQ(AskVersion(board, out), 1);
    const DWORD code = 0x7FF03002;
    EXPECT_EQ(board.Escape(kQueryEscSupport, &code, 4, nullptr, 0), 1);
    gdi::DisarmEscapeAnswers();
    const std::vector<BYTE> in = Bytes({100, 0x1});
    EXPECT_NE(board.Escape(kUtilityEscape, in.data(), 8, out, 6), 0);
}

}  // namespace
