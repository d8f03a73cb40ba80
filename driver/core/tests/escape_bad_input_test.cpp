// Escapes with buffers too small or missing, and requests for registers,
// ports or rows that do not exist. Every buffer ends against an inaccessible
// page, so a handler that reads or writes past the size the escape names
// faults; the tests also hold that nothing in the buffers changed and that no
// register and no registry value was written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/core/tests/escape_fixture.h"
#include "driver/display/gamma.h"
#include "driver/display/utility_escape.h"
#include "platform/error.h"

namespace escape_test {
namespace {

struct BadCase {
    const char* name;
    ULONG code;
    std::vector<DWORD> in;  // the words the input starts with
    ULONG inSize;           // bytes named and provided
    ULONG outSize;
    int result = -1;
    bool invalidParameter = true;  // last error 87
    bool nullIn = false;           // a null input with inSize named
    bool nullOut = false;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD kReadCr = REGISTER_ACCESS_READ_CR;

const BadCase BadCases[] = {
    // QUERYESCSUPPORT needs the queried code.
    {"QueryWithThreeBytes", QUERYESCSUPPORT, {UtilityEscape}, 3, 0},
    {"QueryWithNullInput", QUERYESCSUPPORT, {}, 4, 0, -1, true, true},
    // Register access: a whole request, registers that exist, a window word inside the window.
    {"RegisterRequestOfTwelveBytes", RegisterAccessEscape, {kReadCr, 0x17, 0}, 12, 4},
    {"RegisterNumberPastSRFF", RegisterAccessEscape, {kReadCr, 0x200, 0, 0}, 16, 4},
    {"RegisterWriteNumberPastSRFF", RegisterAccessEscape, {REGISTER_ACCESS_WRITE_CR, 0x1FF00, 1, 0}, 16, 0},
    {"SequencerIndexPastFF", RegisterAccessEscape, {REGISTER_ACCESS_READ_SR, 0x100, 0, 0}, 16, 4},
    {"SequencerWriteIndexPastFF", RegisterAccessEscape, {REGISTER_ACCESS_WRITE_SR, 0x11A, 1, 0}, 16, 0},
    {"WindowReadPastTheWindow", RegisterAccessEscape, {REGISTER_ACCESS_READ_MMIO, 0x800000, 0, 0}, 16, 4},
    {"WindowReadOfTheLastBytes", RegisterAccessEscape, {REGISTER_ACCESS_READ_MMIO, 0x7FFFFE, 0, 0}, 16, 4},
    {"WindowWriteUnaligned", RegisterAccessEscape, {REGISTER_ACCESS_WRITE_MMIO, 0x2D1, 1, 0}, 16, 0},
    {"WindowWriteFarOutside", RegisterAccessEscape, {REGISTER_ACCESS_WRITE_MMIO, 0xFFFFFFFC, 1, 0}, 16, 0},
    {"RegisterReadWithoutOutput", RegisterAccessEscape, {kReadCr, 0x17, 0, 0}, 16, 0},
    {"RegisterReadWithNullOutput", RegisterAccessEscape, {kReadCr, 0x17, 0, 0}, 16, 4, -1, true, false, true},
    {"WindowReadIntoThreeBytes", RegisterAccessEscape, {REGISTER_ACCESS_READ_MMIO, 0x200, 0, 0}, 16, 3},
    {"QueryIntoThreeBytes", RegisterAccessEscape, {REGISTER_ACCESS_QUERY, 0, 0, 0}, 16, 3},
    {"I2CAddressWiderThanAByte", RegisterAccessEscape, {REGISTER_ACCESS_READ_I2C31, 0x1A0, 0, 0}, 16, 4},
    {"I2CRegisterWiderThanAByte", RegisterAccessEscape, {REGISTER_ACCESS_WRITE_I2C2C, 0xA0, 0x100, 1}, 16, 0},
    // I2C access.
    {"I2CRequestOfTwelveBytes", I2CAccessEscape, {I2C_ACCESS_READ, kEdidAddress, 0}, 12, 4},
    {"I2CNullRequest", I2CAccessEscape, {}, 16, 4, -1, true, true},
    {"I2CReadIntoThreeBytes", I2CAccessEscape, {I2C_ACCESS_READ, kEdidAddress, 0, 0}, 16, 3},
    {"I2CWriteOfAWord", I2CAccessEscape, {I2C_ACCESS_WRITE, kEdidAddress, 0, 0x100}, 16, 0},
    {"I2CUnknownOperation", I2CAccessEscape, {3, kEdidAddress, 0, 0}, 16, 4, -1, false},
    // EDID: 91 bytes.
    {"EdidInto90Bytes", ReadEdidEscape, {}, 0, 90},
    {"EdidIntoNull", ReadEdidEscape, {}, 0, 91, -1, true, false, true},
    // Mode table: the query word, then the row.
    {"ModeTableWithoutQuery", ModeTableEscape, {}, 0, 3},
    // Mode and panel information: 16 input bytes, then the six answer words.
    {"ModeInfoOfTwelveBytes", ModeInfoEscape, {0, 0, 0}, 12, 24},
    {"ModeInfoRowIntoFiveWords", ModeInfoEscape, {7, 0, 0, 0}, 16, 20},
    {"ModeInfoPastTheTableIntoNothing", ModeInfoEscape, {223, 0, 0, 0}, 16, 0},
    {"PanelInfoOfTwelveBytes", PanelInfoEscape, {0, 0, 0}, 12, 24},
    {"PanelInfoIntoNothing", PanelInfoEscape, {22, 0, 0, 0}, 16, 0},
    // Skew: the sub-function, then the record of 16 and 18, the answer word of
    // 17 and 18, the 40-byte chip name of 19; the dispatcher passes -1 on.
    {"SkewWithoutSubFunction", SkewPatchEscape, {16}, 3, 48},
    {"SkewNullInput", SkewPatchEscape, {}, 4, 48, -1, true, true},
    {"SkewReadInto47Bytes", SkewPatchEscape, {16}, 4, 47},
    {"SkewReadIntoNull", SkewPatchEscape, {16}, 4, 48, -1, true, false, true},
    {"SkewRestoreIntoThreeBytes", SkewPatchEscape, {17}, 4, 3},
    {"SkewSetOf51Bytes", SkewPatchEscape, {18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 51, 4},
    {"SkewSetIntoNothing", SkewPatchEscape, {18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 52, 0},
    {"SkewChipNameInto39Bytes", SkewPatchEscape, {19}, 4, 39},
    // Capture decoder: a whole request, a real I2C port.
    {"CaptureDecoderOfTwelveBytes", CaptureDecoderEscape, {CAPTURE_DECODER_PATH0, 0, 0}, 12, 4},
    {"CaptureDecoderWriteOnAnotherRegister", CaptureDecoderEscape, {CAPTURE_DECODER_WRITE, 0x1A05, 0xB0, 0}, 16, 0},
    {"CaptureDecoderReadOnAnotherRegister", CaptureDecoderEscape, {CAPTURE_DECODER_READ, 0x2400, 0xB0, 0}, 16, 4},
    {"CaptureDecoderAddressWiderThanAByte", CaptureDecoderEscape, {CAPTURE_DECODER_READ, 0x3100, 0x1B0, 0}, 16, 4},
    {"CaptureDecoderPathIntoThreeBytes", CaptureDecoderEscape, {CAPTURE_DECODER_PATH1, 0, 0, 0}, 16, 3},
    // Plane control: seven words, the caller's record, a key mode that exists.
    {"PlaneControlOfSixWords", PlaneControlEscape, {0, 0, 10, 10, 0, 1}, 24, 24},
    {"PlaneControlMaskIntoSixteenBytes", PlaneControlEscape, {0, 0, 10, 10, 0, 1, 1}, 28, 16},
    {"PlaneControlClearIntoNothing", PlaneControlEscape, {0, 0, 0, 0, 0, 0, 3}, 28, 0},
    {"PlaneControlUnknownKeyMode", PlaneControlEscape, {0, 0, 10, 10, 0x40, 7, 2}, 28, 24},
    // Forwarded escapes whose first word the driver core reads itself.
    {"OverlayChainWithoutSubCode", OverlayChainEscape, {}, 0, 0},
    {"SelectVideoPortOfThreeBytes", SelectVideoPortEscape, {0x31305654}, 3, 0},
    {"D3DMProxyIntoFourBytes", CreateD3DMProxyEscape, {0}, 4, 0},
    // Power escapes answer -1 as their handlers say, without a last error.
    {"SetPowerOfEightBytes", SETPOWERMANAGEMENT, {12, 0}, 8, 0, -1, false},
    {"SetPowerWithShortLength", SETPOWERMANAGEMENT, {11, 0, 4}, 12, 0, -1, false},
    {"SetPowerToAnUnknownState", SETPOWERMANAGEMENT, {12, 0, 2}, 12, 0, -1, false},
    {"GetPowerIntoElevenBytes", GETPOWERMANAGEMENT, {}, 0, 11, -1, false},
    {"PowerCapsIntoFortySeven", IOCTL_POWER_CAPABILITIES, {}, 0, 47, -1, false},
    {"PowerCapsIntoFortyNine", IOCTL_POWER_CAPABILITIES, {}, 0, 49, -1, false},
    {"PowerQueryIntoEight", IOCTL_POWER_QUERY, {}, 0, 8, -1, false},
    {"PowerGetIntoThree", IOCTL_POWER_GET, {}, 0, 3, -1, false},
    {"PowerSetOfEight", IOCTL_POWER_SET, {}, 0, 8, -1, false},
    {"PowerSetNull", IOCTL_POWER_SET, {}, 0, 4, -1, false, false, true},
    // UtilityEscape: the request number, then each row's input and answer.
    {"UtilityOfThreeBytes", UtilityEscape, {0}, 3, 8},
    {"UtilityVersionIntoOneByte", UtilityEscape, {GetProtocolVersionRequest}, 4, 1},
    {"UtilityDriverVersionInto33Bytes", UtilityEscape, {GetDriverVersionRequest}, 4, 33},
    {"UtilityMemorySizeIntoNull", UtilityEscape, {GetVideoMemorySizeRequest}, 4, 4, -1, true, false, true},
    {"UtilitySwitchWithoutMask", UtilityEscape, {SetActiveDevicesRequest}, 4, 0},
    {"UtilityRotationIntoOneWord", UtilityEscape, {GetRotationRequest, 0}, 8, 4},
    {"UtilitySetRotationWithoutAngle", UtilityEscape, {SetRotationRequest, 0}, 8, 0},
    {"UtilitySetPositionWithoutV", UtilityEscape, {SetTvPositionRequest, 0x4, 1}, 12, 0},
    {"UtilityCapsWithoutDevice", UtilityEscape, {GetTvAdjustCapsRequest}, 4, 4},
    {"UtilityPanelInfoIntoFiveBytes", UtilityEscape, {GetPanelInfoRequest, 0x2}, 8, 5},
    {"UtilitySetFlickerWithoutValue", UtilityEscape, {SetFlickerFilterRequest, 0x4, 1}, 12, 0},
    // GammaEscape: the request, the output of requests 0 and 1, the whole ramp of request 2.
    {"GammaOfThreeBytes", GammaEscape, {GammaQueryRequest}, 3, 4},
    {"GammaQueryIntoNull", GammaEscape, {GammaQueryRequest}, 4, 4, -1, true, false, true},
    {"GammaRampInto1023Bytes", GammaEscape, {GammaGetRampRequest}, 4, 1023},
    {"GammaSetOf1031Bytes", GammaEscape, {GammaSetRampRequest, 0, 0xFFFFFFFF}, 1031, 0},
    {"GammaUnknownRequest", GammaEscape, {3}, 4, 4, -1, false},
};

class BadEscapeInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadEscapeInput, IsRefusedWithoutTouchingAnything) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const BadCase& c = GetParam();
    // The words the input starts with, cut at the size named.
    GuardedBuffer in(c.inSize);
    for (size_t i = 0; i < c.inSize && i < c.in.size() * sizeof(DWORD); ++i)
        in.Data()[i] = static_cast<BYTE>(c.in[i / sizeof(DWORD)] >> (8 * (i % sizeof(DWORD))));
    GuardedBuffer out(c.outSize);
    const auto inBefore = in.Bytes();
    const size_t registerWrites = board.Board().Mmio().Log().Size();
    const size_t portWrites = board.Board().Ports().Writes().size();
    const size_t registryWrites = platform::RegistryWriteLog().size();

    SetLastError(0);
    const int result = board.Escape(c.code, c.nullIn ? nullptr : in.Data(), c.inSize,
                                    c.nullOut ? nullptr : out.Data(), c.outSize);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(GetLastError(), c.invalidParameter ? ERROR_INVALID_PARAMETER : 0u);
    EXPECT_EQ(in.Bytes(), inBefore);
    EXPECT_TRUE(out.AllFill());
    EXPECT_EQ(board.Board().Mmio().Log().Size(), registerWrites);
    EXPECT_EQ(board.Board().Ports().Writes().size(), portWrites);
    EXPECT_EQ(platform::RegistryWriteLog().size(), registryWrites);
}

INSTANTIATE_TEST_SUITE_P(Escapes, BadEscapeInput, ::testing::ValuesIn(BadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture itself: the byte after a buffer cannot be read or written.
TEST(GuardedBufferDeathTest, TheBytePastTheEndFaults) {
    GuardedBuffer buffer(5);
    volatile BYTE* bytes = buffer.Data();
    bytes[4] = 1;
    EXPECT_DEATH(bytes[5] = 1, "");
    EXPECT_DEATH((void)bytes[5], "");
}

// The control utility probes with an output of exactly what it reads; the
// answers fit and nothing beyond them is written.
TEST(EscapeAnswers, FillExactlyTheNamedOutput) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    struct Exact {
        ULONG code;
        std::vector<DWORD> in;
        ULONG outSize;
    };
    const Exact exact[] = {
        {UtilityEscape, {GetDriverVersionRequest}, 34},
        {UtilityEscape, {GetProtocolVersionRequest, 0}, 2},
        {UtilityEscape, {GetPanelInfoRequest, 0x1}, 6},
        {GammaEscape, {GammaGetRampRequest}, 1024},
        {ReadEdidEscape, {}, 91},
        {ModeInfoEscape, {7, 0, 0, 0}, 24},
        {GETPOWERMANAGEMENT, {}, 12},
        {IOCTL_POWER_CAPABILITIES, {}, 48},
    };
    for (const Exact& e : exact) {
        GuardedBuffer out(e.outSize);
        const int result = board.Escape(e.code, e.in.data(), static_cast<ULONG>(e.in.size() * sizeof(DWORD)),
                                        out.Data(), e.outSize);
        EXPECT_GT(result, 0) << std::hex << e.code;
    }
}

}  // namespace
}  // namespace escape_test
