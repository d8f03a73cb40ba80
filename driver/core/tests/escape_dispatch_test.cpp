// The escape table as a caller sees it through ExtEscape: which codes are
// handled, what each answers, and what QUERYESCSUPPORT owns up to.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "driver/core/tests/escape_fixture.h"
#include "driver/display/gamma.h"
#include "driver/display/utility_escape.h"
#include "platform/error.h"

namespace escape_test {
namespace {

struct CodeCase {
    const char* name;
    ULONG code;
    std::vector<DWORD> in;
    size_t outWords;
    int result;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

// One harmless request of every code the dispatcher handles, and the result
// its row gives. Escapes whose owners are not built yet answer as their
// placeholders do; the dispatcher's own rule (the handler's value, or 1
// whatever the handler did) is what is held here.
const CodeCase EveryCode[] = {
    {"QueryEscSupport", QUERYESCSUPPORT, {UtilityEscape}, 0, 1},
    {"SetPowerManagement", SETPOWERMANAGEMENT, {12, 0, 1}, 0, 1},
    {"GetPowerManagement", GETPOWERMANAGEMENT, {}, 3, 12},
    {"PowerCapabilities", IOCTL_POWER_CAPABILITIES, {}, 12, 1},
    {"PowerGet", IOCTL_POWER_GET, {}, 1, 1},
    {"PowerSet", IOCTL_POWER_SET, {}, 1, 1},
    {"PowerQuery", IOCTL_POWER_QUERY, {}, 1, 1},
    {"DxvaAnswersOneWhateverItsHandlerDid", DxvaEscape, {0, 0, 0, 0}, 4, 1},
    {"OverlayColorAnswersItsHandler", OverlayColorEscape, {0}, 1, -1},
    {"Utility", UtilityEscape, {GetProtocolVersionRequest, 0}, 2, 1},
    {"Gamma", GammaEscape, {GammaQueryRequest}, 1, 1},
    {"PlaneControlOtherKind", PlaneControlEscape, {0, 0, 0, 0, 0, 0, 9}, 6, 1},
    {"ReadEdid", ReadEdidEscape, {}, 23, 1},
    {"ModeTable", ModeTableEscape, {}, 5, 1},
    {"SetDisplayModeAnswersItsHandler", SetDisplayModeEscape, {0, 0, 0, 0, 0, 0}, 0, -1},
    {"I2CAccess", I2CAccessEscape, {I2C_ACCESS_READ, kEdidAddress, 0, 0}, 1, 1},
    {"SkewPatch", SkewPatchEscape, {16}, 12, 1},
    {"RegisterAccess", RegisterAccessEscape, {REGISTER_ACCESS_QUERY, 0, 0, 0}, 1, 1},
    {"CaptureDecoder", CaptureDecoderEscape, {CAPTURE_DECODER_PATH0, 0, 0, 0}, 1, 1},
    {"Capture", CaptureEscape, {0}, 1, 1},
    {"VideoDecodeAnswersItsHandler", VideoDecodeEscape, std::vector<DWORD>(18), 0, -1},
    {"ModeInfo", ModeInfoEscape, {0, 0, 0, 0}, 6, 1},
    {"PanelInfo", PanelInfoEscape, {0, 0, 0, 0}, 6, 1},
    {"OverlayChain", OverlayChainEscape, {0x5011}, 0, 1},
    {"SelectVideoPort", SelectVideoPortEscape, {0x32305654}, 0, 1},
    {"CreateD3DMProxy", CreateD3DMProxyEscape, {0, 0}, 0, 1},
};

class EveryEscapeCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(EveryEscapeCode, AnswersWithItsRowsResult) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const CodeCase& c = GetParam();
    std::vector<DWORD> out(c.outWords, 0);
    EXPECT_EQ(board.Escape(c.code, c.in, &out), c.result);
}

INSTANTIATE_TEST_SUITE_P(Dispatcher, EveryEscapeCode, ::testing::ValuesIn(EveryCode),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatcher, UnknownCodesAnswerZeroAndLeaveTheBuffersAlone) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    for (ULONG code : {0x0u, 0x1u, 0x7u, 0x9u, 0x1802u, 0x1805u, 0x321010u, 0x7FF03001u, 0x7FF04100u,
                       0x7FF04105u, 0x7FF06003u, 0xFFFFFFFFu}) {
        GuardedBuffer in({code, 1, 2, 3}, 16);
        GuardedBuffer out(64);
        const auto before = in.Bytes();
        EXPECT_EQ(board.Escape(code, in.Data(), 16, out.Data(), 64), 0) << std::hex << code;
        EXPECT_EQ(in.Bytes(), before) << std::hex << code;
        EXPECT_TRUE(out.AllFill()) << std::hex << code;
    }
}

TEST(Dispatcher, QueryEscSupportOwnsUpToNineCodesOnly) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    const ULONG announced[] = {UtilityEscape,   GammaEscape,     SETPOWERMANAGEMENT,
                               GETPOWERMANAGEMENT, OverlayColorEscape, IOCTL_POWER_SET,
                               IOCTL_POWER_GET, IOCTL_POWER_QUERY, IOCTL_POWER_CAPABILITIES};
    for (ULONG code : announced) EXPECT_EQ(board.Escape(QUERYESCSUPPORT, {code}), 1) << std::hex << code;
    // Handled, yet not announced; and neither handled nor announced.
    for (ULONG code : std::vector<ULONG>{ModeTableEscape, RegisterAccessEscape, DxvaEscape, PlaneControlEscape,
                                         QUERYESCSUPPORT, 0x7FF03001u, 0u})
        EXPECT_EQ(board.Escape(QUERYESCSUPPORT, {code}), 0) << std::hex << code;
}

TEST(Dispatcher, SetDisplayModeOnTheSecondDeviceObjectIsIgnored) {
    EscapeBoard board({.monitors = 2});
    ASSERT_TRUE(board.Ready());
    ASSERT_NE(board.SecondDc(), nullptr);
    DWORD request[6] = {};
    const size_t writes = board.Board().Mmio().Log().Size();
    EXPECT_EQ(board.Escape(SetDisplayModeEscape, request, sizeof request, nullptr, 0, board.SecondDc()), 0);
    EXPECT_EQ(board.Board().Mmio().Log().Size(), writes);
}

TEST(Dispatcher, SelectVideoPortAnswersOneAndRefusesAShortInput) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    SetLastError(0);
    EXPECT_EQ(board.Escape(SelectVideoPortEscape, {0x31305654}), 1);
    GuardedBuffer shortInput(3);
    EXPECT_EQ(board.Escape(SelectVideoPortEscape, shortInput.Data(), 3, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Dispatcher, CreateD3DMProxyWritesNullWhenNoProxyCanBeMade) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    GuardedBuffer in(sizeof(void*));
    EXPECT_EQ(board.Escape(CreateD3DMProxyEscape, in.Data(), sizeof(void*), nullptr, 0), 1);
    void* proxy = reinterpret_cast<void*>(1);
    std::memcpy(&proxy, in.Data(), sizeof proxy);
    EXPECT_EQ(proxy, nullptr);
}

}  // namespace
}  // namespace escape_test
