// DisplayPort link training against the simulated sink: the set-up's decision
// to train, software training (clock recovery, equalisation, the fall-back to
// 1.62 Gb/s) and the chip's own training, each judged by what the sink
// reports and by the DPCD writes it took.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/driver_config.h"
#include "driver/display/tests/dp_board.h"
#include "platform/debug.h"
#include "platform/registry.h"

namespace dp_test {
namespace {

using sim::outputs::DpTrainingNeeds;
using sim::outputs::HwTraining;

// One entry per lane: the swing a lane needs before its clock recovers, and the pre-emphasis it
// needs to equalise. Levels run from 0 to 3, so a swing need of 4 makes a lane that cannot
// recover.
DpTrainingNeeds Needs(std::array<BYTE, 4> crSwing, std::array<BYTE, 4> eqPreEmphasis = {}) {
    DpTrainingNeeds n;
    n.crSwing = crSwing;
    n.eqPreEmphasis = eqPreEmphasis;
    return n;
}

// `chip` and `polls` describe the chip's own training and matter only in hardware cases. `rate` is
// compared only when `trained` is set. `messages` lists lines that must appear; their order and
// other lines are not checked.
struct TrainingCase {
    const char* name;
    bool hardware;
    DpTrainingNeeds needs;
    HwTraining chip = HwTraining::AfterPolls;
    unsigned polls = 0;
    bool trained = true;
    BYTE rate = 0x0A;  // the link-rate code the sink ends trained at
    std::vector<std::string> messages;
};
void PrintTo(const TrainingCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const SW_SUCCESS = "DpLinkTrainingSW: Successful Link Training by SW!!";
const char* const SW_FAILURE = "DpLinkTrainingSW: Unsuccessful Link Training by SW!!";
const char* const SW_FALLBACK[] = {"DpLinkTrainingSW: Link training Fail at link speed 2.7 Gbps!",
                                   "DpLinkTrainingSW: Try to training at speed 1.62 Gbps!"};
const char* const HW_START = "SetDpInfo: Dp1 use HW link training!.";

// The lanes need different levels as well as the low rate, so the second attempt has to adapt the
// levels again and cannot succeed with its first write.
DpTrainingNeeds OnlyAt162() {
    DpTrainingNeeds n = Needs({1, 0, 2, 0}, {1, 0, 0, 1});
    n.maxTrainingRate = 0x06;
    return n;
}
// Takes the needs by value and returns the changed copy, so a table row can set one field inline.
// Only lambdas without captures convert to the function pointer.
DpTrainingNeeds With(DpTrainingNeeds n, void (*change)(DpTrainingNeeds&)) {
    change(n);
    return n;
}

// Several rows sit on either side of a limit. Four unfinished equalisation reads still succeed in
// the fifth loop and five do not; nine unfinished polls of the chip succeed in the tenth and ten
// do not. Rows that fail do so at both rates, which is why software ones end with SW_FAILURE after
// the fall-back.
const TrainingCase TrainingCases[] = {
    {"SwLowestLevels", false, {}, {}, 0, true, 0x0A, {SW_SUCCESS}},
    {"SwEachLaneItsOwnSwing", false, Needs({0, 1, 2, 3}, {2, 1, 1, 0}), {}, 0, true, 0x0A, {SW_SUCCESS}},
    {"SwSwingOneWithPreEmphasisTwo", false, Needs({1, 1, 1, 1}, {2, 2, 2, 2}), {}, 0, true, 0x0A, {SW_SUCCESS}},
    {"SwRequestAboveThreeIsLowered", false, Needs({2, 2, 2, 2}, {2, 2, 2, 2}), {}, 0, true, 0x0A,
     {"RequestVoltage + RequestPreEmph > 3 ", SW_SUCCESS}},
    {"SwTrainsOnlyAt162", false, OnlyAt162(), {}, 0, true, 0x06, {SW_FALLBACK[0], SW_FALLBACK[1], SW_SUCCESS}},
    {"SwClockRecoveryLostInEqualisation", false, With({}, [](DpTrainingNeeds& n) { n.crLostInEq = true; }), {}, 0,
     false, 0, {"DpLinkTrainingSW_EQ: CR_DONE bits lost when EQ!", SW_FALLBACK[1], SW_FAILURE}},
    {"SwNeverEqualises", false, With({}, [](DpTrainingNeeds& n) { n.eqNever = true; }), {}, 0, false, 0,
     {"DpLinkTrainingSW_EQ: EQ can't be done within 5 loop!", SW_FALLBACK[1], SW_FAILURE}},
    {"SwEqualisesInTheFifthLoop", false, With({}, [](DpTrainingNeeds& n) { n.eqReadsBeforeDone = 4; }), {}, 0, true,
     0x0A, {SW_SUCCESS}},
    {"SwNotEqualisedAfterFiveLoops", false, With({}, [](DpTrainingNeeds& n) { n.eqReadsBeforeDone = 5; }), {}, 0,
     false, 0, {"DpLinkTrainingSW_EQ: EQ can't be done within 5 loop!", SW_FAILURE}},
    {"SwSwingRequestsStuck", false, With(Needs({1, 1, 1, 1}), [](DpTrainingNeeds& n) { n.stuckSwing = true; }), {}, 0,
     false, 0,
     {"DpLinkTrainingSW_CR: Dp1 same voltage swing settings over 5 times FAIL!",
      "DpLinkTrainingSW_CR: Dp1 CurrentVoltage[0] = 0, RequestVoltage[0] = 0.", SW_FAILURE}},
    {"SwLaneNeverRecoversTheClock", false, Needs({4, 0, 0, 0}), {}, 0, false, 0,
     {"DpLinkTrainingSW_CR: Dp1 check max swing voltage settings failed.",
      "DpLinkTrainingSW_CR: Dp1 CurrentVoltage[0] = 2, RequestVoltage[0] = 3.", SW_FAILURE}},
    {"HwAtOnce", true, {}, HwTraining::AfterPolls, 0, true, 0x0A, {HW_START}},
    {"HwInTheTenthPoll", true, {}, HwTraining::AfterPolls, 9, true, 0x0A, {HW_START}},
    {"HwNotWithinTenPolls", true, {}, HwTraining::AfterPolls, 10, false, 0, {HW_START}},
    {"HwNever", true, {}, HwTraining::Never, 0, false, 0, {HW_START}},
    {"HwChipTrainsOnlyAt162", true, {}, HwTraining::OnlyAt1_62, 0, true, 0x06, {HW_START}},
    {"HwSinkTrainsOnlyAt162", true, OnlyAt162(), HwTraining::AfterPolls, 0, true, 0x06, {HW_START}},
};

class DpTraining : public ::testing::TestWithParam<TrainingCase> {};

TEST_P(DpTraining, EndsWithALinkTheSinkReportsTrainedOrFailsAsTold) {
    const TrainingCase& c = GetParam();
    LinkBoard board(c.hardware, c.needs);
    board.Port(0).SetHwTraining(c.chip, c.polls);
    // Cleared so that a DP1 bit found afterwards must have been set by SetDpInfo.
    SupportedDevices = 0;

    SetDpInfo();

    EXPECT_EQ(DpDevices[0].LinkTrained, c.trained ? 1u : 0u);
    EXPECT_EQ(board.Sink().Trained(), c.trained);
    EXPECT_EQ(SupportedDevices & DP1, c.trained ? DP1 : 0u);
    // The link rate is checked in three places that must agree: the sink's code, the driver's
    // LinkRate (2 for 0x0A, 1 for 0x06) and, below, the number of attempts.
    if (c.trained) {
        EXPECT_EQ(DpLinkIsTrained(DP1), 1u);
        EXPECT_EQ(board.Sink().TrainedRate(), c.rate);
        EXPECT_EQ(DpDevices[0].LinkRate, c.rate == 0x0A ? 2u : 1u);
    }
    // One fall-back at most: the chip is started once per rate, and so is
    // software training's link configuration.
    const size_t attempts = c.trained && c.rate == 0x0A ? 1 : 2;
    // One attempt is expected only when the link came up at 2.7 Gb/s. Ending at 1.62 and failing
    // altogether both mean that each rate was tried, hence 2. In software training each attempt
    // shows as one write at DPCD 0x100.
    if (c.hardware) {
        EXPECT_EQ(board.Port(0).HwTrainingStarts(), attempts);
    } else {
        EXPECT_EQ(board.DpcdWrites(0x100).size(), attempts);
    }
    for (const std::string& message : c.messages) EXPECT_TRUE(LinkBoard::Logged(message)) << message;
    // A run that falls back and then succeeds must not print the final failure line as well.
    if (c.trained && !c.hardware) {
        EXPECT_FALSE(LinkBoard::Logged(SW_FAILURE));
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, DpTraining, ::testing::ValuesIn(TrainingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The levels each TRAINING_LANEx_SET write gave lane `lane`: (swing, pre-emphasis).
std::vector<std::pair<int, int>> LaneLevels(LinkBoard& board, unsigned lane) {
    std::vector<std::pair<int, int>> levels;
    // Bits 0-1 of a lane's byte are the swing and bits 3-4 the pre-emphasis; the maximum-reached
    // bits 2 and 5 are dropped. 0x0A gives (2, 1).
    for (const std::vector<BYTE>& w : board.DpcdWrites(0x103)) levels.push_back({w[lane] & 3, (w[lane] >> 3) & 3});
    return levels;
}

TEST(DpClockRecovery, FailsAfterFiveIterationsAtOneSwingLevelAtEachRate) {
    DpTrainingNeeds needs = Needs({1, 1, 1, 1});
    // The sink needs swing 1 but keeps asking for the level it already gets, so the driver has no
    // reason to raise it and must stop on its own count.
    needs.stuckSwing = true;
    LinkBoard board(false, needs);

    // Calls the training directly, so the mode check and the trained-link check of SetDpInfo play
    // no part in the counts below.
    EXPECT_EQ(DpLinkTrainingSW(DP1, DP_KIND_DP1), 0u);

    // Five iterations at swing 0 at 2.7 Gb/s, five more at 1.62.
    const auto writes = board.DpcdWrites(0x103);
    ASSERT_EQ(writes.size(), 10u);
    for (const std::vector<BYTE>& w : writes) EXPECT_EQ(w, (std::vector<BYTE>{0, 0, 0, 0}));
    const auto configurations = board.DpcdWrites(0x100);
    ASSERT_EQ(configurations.size(), 2u);
    // One write covers three DPCD registers from 0x100: the rate code, the lane count 4 with the
    // enhanced-framing bit 0x80, and training pattern 1. Only the rate differs in the second
    // attempt.
    EXPECT_EQ(configurations[0], (std::vector<BYTE>{0x0A, 0x84, 0x01}));
    EXPECT_EQ(configurations[1], (std::vector<BYTE>{0x06, 0x84, 0x01}));
    // The fall-back stays in the record even though the second attempt failed too.
    EXPECT_EQ(DpDevices[0].LinkRate, 1u);
}

TEST(DpClockRecovery, FailsAtOnceInAnIterationThatStartsAtSwingThree) {
    LinkBoard board(false, Needs({4, 4, 4, 4}));

    // Only the clock recovery phase is called, which works at a single rate. That is why four
    // writes are expected, swings 0 to 3, and not a second round at 1.62 Gb/s.
    EXPECT_EQ(DpLinkTrainingSW_CR(DP1, DP_KIND_DP1), 0u);

    // Swing 3 goes out with its maximum-reached bit, and no iteration follows it.
    const auto writes = board.DpcdWrites(0x103);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0][0], 0x00);
    EXPECT_EQ(writes[1][0], 0x01);
    EXPECT_EQ(writes[2][0], 0x02);
    EXPECT_EQ(writes[3][0], 0x07);
    EXPECT_TRUE(LinkBoard::Logged("DpLinkTrainingSW_CR: Dp1 check max swing voltage settings failed."));
}

TEST(DpEqualisation, SucceedsInItsFifthIterationAndFailsWhenNotDoneAfterIt) {
    for (unsigned notDone : {4u, 5u}) {
        SCOPED_TRACE(notDone);
        DpTrainingNeeds needs;
        needs.eqReadsBeforeDone = notDone;
        LinkBoard board(false, needs);
        // Equalisation starts from the levels clock recovery leaves behind, so that phase must
        // succeed first. Its writes are then cleared from the log, leaving only equalisation's to
        // be counted.
        ASSERT_EQ(DpLinkTrainingSW_CR(DP1, DP_KIND_DP1), 1u);
        board.ClearLogs();

        EXPECT_EQ(DpLinkTrainingSW_EQ(DP1, DP_KIND_DP1), notDone == 4 ? 1u : 0u);
        // Both runs write the levels five times. With 4 the fifth read reports success; with 5 it
        // does not, and no sixth iteration may follow.
        EXPECT_EQ(board.DpcdWrites(0x103).size(), 5u);
    }
}

// A sink that asks for pre-emphasis during clock recovery: a lane's drive
// field then holds more than its swing, so neither phase can take the levels
// back from the field.
TEST(DpEqualisation, StartsFromTheLevelsClockRecoveryEndedWith) {
    DpTrainingNeeds needs = Needs({2, 1, 3, 0}, {1, 2, 0, 3});
    needs.crPreEmphasis = {1, 1, 0, 0};
    LinkBoard board(false, needs);
    ASSERT_EQ(DpLinkTrainingSW_CR(DP1, DP_KIND_DP1), 1u);
    const auto recovered = board.DpcdWrites(0x103).back();
    // Swing plus pre-emphasis times 8: lane 0 is 2 + 8 = 0x0A and lane 1 is 1 + 8 = 0x09. Lane 2
    // is swing 3 with the maximum-reached bit 4, so 0x07.
    ASSERT_EQ(recovered, (std::vector<BYTE>{0x0A, 0x09, 0x07, 0x00}));
    board.ClearLogs();

    ASSERT_EQ(DpLinkTrainingSW_EQ(DP1, DP_KIND_DP1), 1u);

    const auto writes = board.DpcdWrites(0x103);
    ASSERT_GE(writes.size(), 2u);
    // The first write must repeat clock recovery's levels exactly. Lane 0 (swing 2, pre-emphasis
    // 1) and lane 2 (swing 3, none) both add up to 3 in the drive field, so levels rebuilt from
    // that field would come out wrong for one of them.
    EXPECT_EQ(writes[0], recovered);
    // Then the sink's requests, each lane's pre-emphasis lowered to what its
    // swing leaves: lane 3's 3 at swing 0 is sent as it is, with its
    // maximum-reached bit.
    EXPECT_EQ(writes[1], (std::vector<BYTE>{0x0A, 0x11, 0x07, 0x38}));
    // The drive fields hold each lane's swing plus pre-emphasis.
    EXPECT_EQ((board.Board().Mmio().Peek(0xC614) >> 14) & 0xFFFF, 3u | 3u << 4 | 3u << 8 | 3u << 12);
}

TEST(DpEqualisation, RequestOfSwingTwoWithPreEmphasisTwoIsSentAsPreEmphasisOne) {
    LinkBoard board(false, Needs({2, 2, 2, 2}, {2, 2, 2, 2}));

    ASSERT_EQ(DpLinkTrainingSW(DP1, DP_KIND_DP1), 1u);

    const auto levels = LaneLevels(board, 0);
    // The sum may not exceed 3. The swing is kept and the pre-emphasis gives way, so a request of
    // 2 and 2 goes out as 2 and 1. The four lanes ask for the same levels, so lane 0 stands for
    // the rest.
    EXPECT_EQ(levels.back(), (std::pair<int, int>{2, 1}));
    for (const auto& [swing, pre] : levels) EXPECT_LE(swing + pre, 3);
    EXPECT_TRUE(LinkBoard::Logged("RequestVoltage + RequestPreEmph > 3 "));
    // Dp1's analog drive follows lane 0: swing 2 with pre-emphasis 1.
    EXPECT_EQ(board.Board().Mmio().Peek(0xC748) & ~0xFFFFC00Du, 0x11F2u & ~0xFFFFC00Du);
}

TEST(DpSetup, AlreadyTrainedSinkIsNotRetrainedButTheModeMustFitTheLink) {
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware training" : "software training");
        LinkBoard board(hardware);
        // The sink reports a working link before the driver has done anything, so SetDpInfo should
        // find it trained and leave it alone.
        board.Sink().SetTrained(0x0A);
        SupportedDevices = 0;

        SetDpInfo();

        EXPECT_EQ(DpDevices[0].LinkTrained, 1u);
        EXPECT_EQ(SupportedDevices & DP1, DP1);
        // Request 0x8 is a native AUX write. None in the log means that SetDpInfo only read from
        // the sink.
        for (const sim::outputs::AuxTransaction& t : board.Port(0).Log()) EXPECT_NE(t.request, 0x8u) << t.address;
        EXPECT_EQ(board.Port(0).HwTrainingStarts(), 0u);

        // 1920 x 1080 at 360 MHz does not fit four lanes at 2.7 Gb/s.
        ModeTimingTable[CUSTOM_MODE_ROW] = ModeTimingTable[LinkBoard::RowOf(1920, 1080)];
        ModeTimingTable[CUSTOM_MODE_ROW].pixelClockHz = 360000000;
        LinkBoard::UseRow(CUSTOM_MODE_ROW);
        // The DP1 bit is still set from the first call, so this one must take it away. LinkTrained
        // stays 1: the mode is refused, not the link.
        SetDpInfo();
        EXPECT_EQ(DpDevices[0].LinkTrained, 1u);
        EXPECT_EQ(SupportedDevices & DP1, 0u);
    }
}

struct MayTrainCase {
    DWORD width, height;
    bool shrink;
    bool trains;
};
void PrintTo(const MayTrainCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.shrink ? " shrink" : "");
}
// 720 x 480 and 512 x 384 appear with and without shrink and differ in nothing else, so the shrink
// setting alone decides whether they train.
const MayTrainCase MayTrainCases[] = {
    {1024, 768, false, true},  {720, 480, false, false}, {720, 576, false, false}, {848, 480, false, false},
    {512, 384, false, false},  {400, 300, false, false}, {720, 480, true, true},   {512, 384, true, true},
};

class DpMayTrain : public ::testing::TestWithParam<MayTrainCase> {};

TEST_P(DpMayTrain, SetupTrainsOnlyModesItMaySendOrTheShrinkDevice) {
    const MayTrainCase& c = GetParam();
    LinkBoard board(false);
    // Two things make DP1 the shrink device: the switch itself and the registry value that names
    // the output. Both must be in place before SetDpInfo runs.
    if (c.shrink) {
        UseShrink = 1;
        platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"Shrink_Device", DP1);
    }
    LinkBoard::UseRow(LinkBoard::RowOf(c.width, c.height));
    SupportedDevices = 0;

    SetDpInfo();

    // Software training is used on this board, so a write at DPCD 0x100 is the sign that training
    // was started at all; a mode that may not train must leave none.
    EXPECT_EQ(board.DpcdWrites(0x100).empty(), !c.trains);
    EXPECT_EQ(DpDevices[0].LinkTrained, c.trains ? 1u : 0u);
    EXPECT_EQ(SupportedDevices & DP1, c.trains ? DP1 : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, DpMayTrain, ::testing::ValuesIn(MayTrainCases), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.shrink ? "_shrink" : "");
});

// The sink's DPCD stops answering reads partway: the link is not trained, the
// sink is never reported trained and the port is not offered.
TEST(DpBadInput, DpcdReadsFailingDuringTrainingLeaveThePortUntrainedAndUnsupported) {
    // Detection and the trained-link check take four reads; clock recovery
    // then needs three iterations.
    for (int reads : {4, 6, 7}) {
        SCOPED_TRACE(reads);
        LinkBoard board(false, Needs({2, 2, 2, 2}));
        board.Sink().FailReadsAfter(reads);
        // Set beforehand, so the check below proves that SetDpInfo withdraws a port that was
        // offered earlier.
        SupportedDevices = DP1;

        SetDpInfo();

        EXPECT_EQ(DpDevices[0].LinkTrained, 0u);
        EXPECT_EQ(DpLinkIsTrained(DP1), 0u);
        EXPECT_EQ(SupportedDevices & DP1, 0u);
        EXPECT_TRUE(LinkBoard::Logged(SW_FAILURE));
        EXPECT_FALSE(LinkBoard::Logged(SW_SUCCESS));
    }
}

// A trained sink whose alignment read fails: the failed read is not taken as
// the stale status byte the read window still holds.
TEST(DpBadInput, FailedStatusReadMeansNotTrained) {
    LinkBoard board(true);
    board.Sink().SetTrained(0x0A);
    // The sink is trained and its first two reads succeed, so a result of 0 can come only from the
    // read that fails after them.
    board.Sink().FailReadsAfter(2);

    EXPECT_EQ(DpLinkIsTrained(DP1), 0u);
}

TEST(DpBadInput, NoLanesOrNoClockLeavesThePortUnsupportedAndTheStreamUnprogrammed) {
    struct Case {
        const char* name;
        DWORD lanes;
        DWORD clockHz;
    };
    // A clock of 9999 Hz is not zero but lies below 10 kHz, and it must be refused just as no
    // clock is.
    for (const Case& c : {Case{"no lanes", 0, 65000000}, Case{"no clock", 4, 0}, Case{"below 10 kHz", 4, 9999}}) {
        SCOPED_TRACE(c.name);
        LinkBoard board(true);
        // An already trained sink takes training out of the picture, which leaves the lanes and
        // the clock as the reason for refusal.
        board.Sink().SetTrained(0x0A);
        // The limit and the record are both set, so that neither can supply a lane count to
        // replace the other's 0.
        DpMaxLaneCount = c.lanes;
        DpDevices[0].LaneCount = c.lanes;
        ModeTimingTable[CUSTOM_MODE_ROW] = ModeTimingTable[LinkBoard::RowOf(1024, 768)];
        ModeTimingTable[CUSTOM_MODE_ROW].pixelClockHz = c.clockHz;
        LinkBoard::UseRow(CUSTOM_MODE_ROW);
        SupportedDevices = DP1;

        SetDpInfo();
        EXPECT_EQ(SupportedDevices & DP1, 0u);

        board.ClearLogs();
        // Enabled although SetDpInfo has withdrawn the port, since EnableDp must hold back by
        // itself. The loop covers the seven registers from 0xC644 to 0xC65C, and none of them may
        // show up in the log.
        EnableDp(DP1);
        for (DWORD offset = 0xC644; offset <= 0xC65C; offset += 4)
            EXPECT_EQ(board.Board().Mmio().Log().At(offset).size(), 0u) << std::hex << offset;
    }
}

}  // namespace
}  // namespace dp_test
