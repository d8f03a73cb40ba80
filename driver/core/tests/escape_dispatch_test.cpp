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
// whatever the handler did) is what is held here. The codes are written as
// the numbers callers outside the driver know, so that a wrong constant in the
// driver's header fails here.
const CodeCase EveryCode[] = {
    {"QueryEscSupport", 0x8, {0x7FF03000}, 0, 1},
    {"SetPowerManagement", 0x1803, {12, 0, 1}, 0, 1},
    {"GetPowerManagement", 0x1804, {}, 3, 12},
    {"PowerCapabilities", 0x321000, {}, 12, 1},
    {"PowerGet", 0x321004, {}, 1, 1},
    {"PowerSet", 0x321008, {}, 1, 1},
    {"PowerQuery", 0x32100C, {}, 1, 1},
    {"DxvaAnswersOneWhateverItsHandlerDid", 0x41565844, {0, 0, 0, 0}, 4, 1},
    {"OverlayColorAnswersItsHandler", 0x7FF02884, {0}, 1, -1},
    {"Utility", 0x7FF03000, {GetProtocolVersionRequest, 0}, 2, 1},
    {"Gamma", 0x7FF03002, {GammaQueryRequest}, 1, 1},
    {"PlaneControlOtherKind", 0x7FF04001, {0, 0, 0, 0, 0, 0, 9}, 6, 1},
    {"ReadEdid", 0x7FF04101, {}, 23, 1},
    {"ModeTable", 0x7FF04102, {}, 5, 1},
    {"SetDisplayModeAnswersItsHandler", 0x7FF04103, {0, 0, 0, 0, 0, 0}, 0, 1},
    {"I2CAccess", 0x7FF04104, {I2C_ACCESS_READ, kEdidAddress, 0, 0}, 1, 1},
    {"SkewPatch", 0x7FF04107, {16}, 12, 1},
    {"RegisterAccess", 0x7FF04108, {REGISTER_ACCESS_QUERY, 0, 0, 0}, 1, 1},
    {"CaptureDecoder", 0x7FF04109, {CAPTURE_DECODER_PATH0, 0, 0, 0}, 1, 1},
    {"Capture", 0x7FF041A0, {0}, 1, 1},
    {"VideoDecodeAnswersItsHandler", 0x7FF041AD, std::vector<DWORD>(18), 0, -1},
    {"ModeInfo", 0x7FF04600, {0, 0, 0, 0}, 6, 1},
    {"PanelInfo", 0x7FF04601, {0, 0, 0, 0}, 6, 1},
    {"OverlayChain", 0x7FF05001, {0x5011}, 0, 1},
    {"SelectVideoPort", 0x7FF06001, {0x32305654}, 0, 1},
    // CreateD3DMProxy (0x7FF06002) hands out an object its caller must
    // destroy: its tests play that caller (driver/3dutils/tests).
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
    const ULONG announced[] = {0x7FF03000, 0x7FF03002, 0x1803,   0x1804,  0x7FF02884,
                               0x321008,   0x321004,   0x32100C, 0x321000};
    for (ULONG code : announced) EXPECT_EQ(board.Escape(QUERYESCSUPPORT, {code}), 1) << std::hex << code;
    // Handled, yet not announced; and neither handled nor announced.
    for (ULONG code : std::vector<ULONG>{0x7FF04102u, 0x7FF04108u, 0x41565844u, 0x7FF04001u, 0x8u, 0x7FF03001u, 0u})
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

TEST(Dispatcher, CreateD3DMProxyWritesNullAndAnswersOneWhenTheProxyCannotBeInitialised) {
    EscapeBoard board;
    ASSERT_TRUE(board.Ready());
    GuardedBuffer in(sizeof(void*));
    // The proxy's adapter record is the escape's only local-heap allocation.
    platform::FailNthLocalAlloc(1);
    EXPECT_EQ(board.Escape(CreateD3DMProxyEscape, in.Data(), sizeof(void*), nullptr, 0), 1);
    platform::FailNthLocalAlloc(0);
    void* proxy = reinterpret_cast<void*>(1);
    std::memcpy(&proxy, in.Data(), sizeof proxy);
    EXPECT_EQ(proxy, nullptr);
}

}  // namespace
}  // namespace escape_test
