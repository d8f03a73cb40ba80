// The output sets the Display page lets the user make: the table of legal
// combinations against the list of pairs the page allows, and the pending
// set each checkbox click leaves, on chips whose embedded TV encoder shares
// the CRT's pipe and on those whose does not.
#include <string>
#include <vector>

#include "utility/display/device_records.h"
#include "utility/escape/escape_client.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

// The device bits the driver of this system speaks.
constexpr DWORD CRT = 0x1, LCD = 0x2, TV = 0x4, DVI = 0x8, HDMI = 0x10, DP = 0x20, CRT2 = 0x100, LCD2 = 0x200,
                TV2 = 0x400, DVI2 = 0x800, HDMI2 = 0x1000, DP2 = 0x2000, HDTV = 0, HDTV2 = 0;
constexpr DWORD kEmbeddedTvMark = 0x1000000;

// Each device with the devices after it that it may be active with, in
// record order, as the page allows them: TV never with HDTV, DVI never with
// HDMI or DP, HDMI never with DP, CRT2 and LCD2 never with DVI2, TV2 never with HDTV2.
struct PairRow {
    DWORD first;
    std::vector<DWORD> partners;
    int firstEntry;
};
const std::vector<PairRow> kPairs = {
    {CRT, {LCD, TV, HDTV, DVI, HDMI, DP, CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 14},
    {LCD, {TV, HDTV, DVI, HDMI, DP, CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 27},
    {TV, {DVI, HDMI, DP, CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 39},
    {HDTV, {DVI, HDMI, DP, CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 49},
    {DVI, {CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 59},
    {HDMI, {CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 66},
    {DP, {CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2}, 73},
    {CRT2, {LCD2, TV2, HDTV2, HDMI2, DP2}, 80},
    {LCD2, {TV2, HDTV2, HDMI2, DP2}, 85},
    {TV2, {DVI2, HDMI2, DP2}, 89},
    {HDTV2, {DVI2, HDMI2, DP2}, 92},
    {DVI2, {HDMI2, DP2}, 95},
    {HDMI2, {DP2}, 97},
};

void SpeakNewProtocol() {
    ProtocolVersion = 2;
    SetDeviceBits(2);
    for (UtilityEscapeClient* client : {&InfoClient, &DeviceConfigClient, &TvAdjustClient, &TvStandardClient,
                                        &PanelClient})
        client->LoadRequestNumbers();
}

TEST(LegalCombinations, TheTableHoldsEachDeviceAloneThenThePairsTheDevicesMayMake) {
    SpeakNewProtocol();
    BuildLegalCombinations();
    const DWORD singles[] = {CRT, LCD, TV, HDTV, DVI, HDMI, DP, CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(LegalCombinationTable[i], singles[i]) << "entry " << i;
    int at = 14;
    for (const PairRow& row : kPairs) {
        EXPECT_EQ(at, row.firstEntry) << "the pairs of 0x" << std::hex << row.first;
        for (DWORD partner : row.partners) {
            EXPECT_EQ(LegalCombinationTable[at], row.first + partner) << "entry " << at;
            ++at;
        }
    }
    EXPECT_EQ(at, 98);
    EXPECT_EQ(LegalCombinationTable[18], CRT | HDMI);
    EXPECT_EQ(LegalCombinationTable[97], HDMI2 | DP2);
    EXPECT_EQ(LegalCombinationTable[98], 0u);
    EXPECT_EQ(LegalCombinationTable[99], 0u);
    // HDTV has no bit of its own here: its pairs are its partners alone.
    EXPECT_EQ(LegalCombinationTable[16], CRT);
    EXPECT_EQ(LegalCombinationTable[49], DVI);
}

// The old numbering gives HDTV bits of their own, so its pairs hold both devices.
TEST(LegalCombinations, TheOldNumberingPairsTheHdtvOutputsToo) {
    ProtocolVersion = 1;
    SetDeviceBits(1);
    BuildLegalCombinations();
    EXPECT_EQ(LegalCombinationTable[3], 0x10u);            // HDTV
    EXPECT_EQ(LegalCombinationTable[16], 0x1u | 0x10u);    // CRT + HDTV
    EXPECT_EQ(LegalCombinationTable[18], 0x1u | 0x400u);   // CRT + HDMI
    EXPECT_EQ(LegalCombinationTable[49], 0x10u | 0x8u);    // HDTV + DVI
    EXPECT_EQ(LegalCombinationTable[92], 0x40u | 0x100u);  // HDTV2 + DVI2
    SpeakNewProtocol();
}

struct PickCase {
    const char* name;
    WORD chip;
    DWORD present;  // answered by the tap; 0: the driver's own answer
    DWORD pending;
    DWORD clicked;
    bool checked;  // the clicked checkbox's state before the click
    DWORD expected;
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class Pick : public UtilityBoard, public ::testing::WithParamInterface<PickCase> {};

TEST_P(Pick, LeavesThePendingSetOfTheFirstFittingEntry) {
    const PickCase& c = GetParam();
    Boot({.chipId = c.chip});
    SpeakNewProtocol();
    if (c.present) {
        DWORD answer[1] = {c.present};
        gdi::ArmEscapeAnswer(UtilityEscape, 10, 1,
                             std::vector<BYTE>(reinterpret_cast<BYTE*>(answer), reinterpret_cast<BYTE*>(answer + 1)));
    }
    BuildLegalCombinations();
    PruneLegalCombinations();
    EXPECT_EQ(PickLegalCombination(c.pending, c.clicked, c.checked), c.expected);
}

constexpr WORD kRk80 = 0x7122, kRk20 = 0x3157, kRk30 = 0x3225;

INSTANTIATE_TEST_SUITE_P(
    Clicks, Pick,
    ::testing::Values(
        PickCase{"AddingTvToCrtAndLcdDropsLcd", kRk80, 0, CRT | LCD, TV, false, CRT | TV},
        PickCase{"TheLastDeviceStays", kRk80, 0, CRT, CRT, true, CRT},
        PickCase{"HdmiBesideCrtAndDviKeepsTheCrt", kRk80, 0, CRT | DVI, HDMI, false, CRT | HDMI},
        PickCase{"HdmiNeverBesideDvi", kRk80, 0, DVI, HDMI, false, HDMI},
        PickCase{"RemovingOneOfAPairLeavesTheOther", kRk80, 0, LCD | DVI, LCD, true, DVI},
        PickCase{"AddingToASecondInstance", kRk80, 0, CRT2, LCD2, false, CRT2 | LCD2},
        PickCase{"Crt2NeverBesideDvi2", kRk80, 0, CRT2, DVI2, false, DVI2},
        PickCase{"Rk20WithTv2TakesTv2Alone", kRk20, CRT | TV2, CRT, TV2, false, TV2},
        PickCase{"Rk20WithTv2StillPairsTheCrtWithTheEmbeddedTv", kRk20, CRT | TV | TV2 | kEmbeddedTvMark, CRT, TV,
                 false, CRT | TV},
        PickCase{"Rk30WithTheEmbeddedTvTakesTvAlone", kRk30, CRT | TV | kEmbeddedTvMark, CRT, TV, false, TV},
        PickCase{"AnotherChipPairsTheCrtWithTheEmbeddedTv", kRk80, CRT | TV | kEmbeddedTvMark, CRT, TV, false,
                 CRT | TV}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace utility_test
