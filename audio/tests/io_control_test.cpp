// What WAV_IOControl does with each code: message frames reach their
// handler only when the frame and the answer buffer fit, the probe code
// answers 0x1234, and every other code fails without touching the last
// error.
#include <gtest/gtest.h>

#include <vector>

#include "audio/tests/driver_rig.h"
#include "platform/error.h"

namespace {

// Marks the answer, the returned count and the last error before a call; no case expects it as a
// real result.
constexpr DWORD kUntouched = 0xA5A5A5A5;
constexpr DWORD kBadFrame = 11;

class IoControlTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // handle.
    void SetUp() override {
        ASSERT_TRUE(rig_.Load());
        ASSERT_TRUE(rig_.Open());
    }
    // The fixture is built anew for each test, and with it the board, the registry and the loaded
    // driver.
    DriverRig rig_{0};
};

TEST_F(IoControlTest, MessageFramesThatDoNotFitAreRefusedWithLastError11) {
    MMDRV_MESSAGE_PARAMS frame{0, MXDM_GETNUMDEVS, 0, 0, 0};
    const DWORD full = sizeof frame;
    struct Case {
        const char* what;
        bool input;
        DWORD inSize;
        bool output;
        DWORD outSize;
    };
    // Each case breaks one condition and keeps the others good, so a refusal points to that check
    // alone. The null cases still pass a full size, which shows that the pointer is tested and not
    // just the length.
    const Case cases[] = {
        {"no input", false, full, true, 4},
        {"five DWORDs: shorter than the frame, whose pointers are pointer-sized", true, 5 * sizeof(DWORD), true, 4},
        {"one byte short", true, full - 1, true, 4},
        {"an answer buffer of 3 bytes", true, full, true, 3},
        {"no answer buffer", true, full, false, 4},
    };
    for (DWORD code : {IOCTL_WAV_MESSAGE, IOCTL_MIX_MESSAGE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << code << ": " << c.what);
            DWORD answer = kUntouched, returned = kUntouched;
            // Cleared before each call, so that the 11 below must come from this call and not from
            // the case before.
            SetLastError(0);
            EXPECT_FALSE(rig_.IoControl(code, c.input ? &frame : nullptr, c.inSize, c.output ? &answer : nullptr,
                                        c.outSize, &returned));
            EXPECT_EQ(GetLastError(), kBadFrame);
            EXPECT_EQ(answer, kUntouched);
            EXPECT_EQ(returned, kUntouched);
        }
    }
}

TEST_F(IoControlTest, AFittingFrameReachesItsHandlerAndItsResultComesBackInTheAnswer) {
    struct Case {
        DWORD code;
        UINT message;
        DWORD result;
    };
    // The results differ from the call's own success: an unknown message still makes WAV_IOControl
    // succeed, and MMSYSERR_NOTSUPPORTED travels in the answer.
    const Case cases[] = {
        {IOCTL_MIX_MESSAGE, MXDM_GETNUMDEVS, 1},  // one mixer
        {IOCTL_MIX_MESSAGE, 0x99, MMSYSERR_NOTSUPPORTED},
        {IOCTL_WAV_MESSAGE, 0xFFFF, MMSYSERR_NOTSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " message " << c.message);
        MMDRV_MESSAGE_PARAMS frame{0, c.message, 0, 0, 0};
        DWORD answer = kUntouched, returned = 0;
        EXPECT_TRUE(rig_.IoControl(c.code, &frame, sizeof frame, &answer, sizeof answer, &returned));
        EXPECT_EQ(answer, c.result);
        // The size of the one DWORD written to the answer, whatever the message's result was.
        EXPECT_EQ(returned, 4u);
        // Without a bytes-returned pointer the call still succeeds.
        answer = kUntouched;
        EXPECT_TRUE(rig_.IoControl(c.code, &frame, sizeof frame, &answer, sizeof answer, nullptr));
        EXPECT_EQ(answer, c.result);
    }
}

TEST_F(IoControlTest, TheProbeCodeAnswers0x1234AndSucceedsOnlyWithABytesReturnedPointer) {
    DWORD answer = 0, returned = 0;
    EXPECT_TRUE(rig_.IoControl(IOCTL_SONORIA_PROBE, nullptr, 0, &answer, sizeof answer, &returned));
    EXPECT_EQ(answer, 0x1234u);
    EXPECT_EQ(returned, 4u);

    // Reset so that 0x1234 must come from the second call. That call fails for want of the
    // pointer, yet the answer has been written, unlike a message frame, which succeeds without it.
    answer = 0;
    EXPECT_FALSE(rig_.IoControl(IOCTL_SONORIA_PROBE, nullptr, 0, &answer, sizeof answer, nullptr));
    EXPECT_EQ(answer, 0x1234u);

    returned = kUntouched;
    // The size claims four bytes but the pointer is null: the call has to fail and leave the
    // returned count alone.
    EXPECT_FALSE(rig_.IoControl(IOCTL_SONORIA_PROBE, nullptr, 0, nullptr, 4, &returned));
    EXPECT_EQ(returned, kUntouched);
}

// A 2-byte answer buffer is refused before anything is written: the DWORD
// would run past it (the vector's end is where the sanitizer watches).
TEST_F(IoControlTest, TheProbeCodeWritesNothingIntoAnAnswerBufferTooSmallForItsDword) {
    std::vector<BYTE> answer(2, 0xA5);
    DWORD returned = kUntouched;
    EXPECT_FALSE(rig_.IoControl(IOCTL_SONORIA_PROBE, nullptr, 0, answer.data(), 2, &returned));
    // Both bytes have to keep their fill; a partly written DWORD would show here as 0x34 0x12 on a
    // little-endian machine.
    EXPECT_EQ(answer, std::vector<BYTE>(2, 0xA5));
    EXPECT_EQ(returned, kUntouched);
}

TEST_F(IoControlTest, CodesWithoutAHandlerFailAndLeaveTheLastError) {
    // Some of these lie close to codes that are handled: 0x00262018 is four below 0x0026201C, the
    // front headphone's select request. A handler that matched a range or masked off bits would be
    // caught.
    for (DWORD code : {0x00000000u, 0x00001000u, 0x00001002u, 0x00262018u, 0x00262040u, 0x00262041u, 0x0026206Cu,
                       0x001D0008u, 0x80000104u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        DWORD answer = kUntouched, returned = kUntouched;
        // A marker instead of 0, so that a call that clears the last error is noticed as well as
        // one that sets it.
        SetLastError(kUntouched);
        EXPECT_FALSE(rig_.IoControl(code, nullptr, 0, &answer, sizeof answer, &returned));
        EXPECT_EQ(GetLastError(), kUntouched);
        EXPECT_EQ(answer, kUntouched);
        EXPECT_EQ(returned, kUntouched);
    }
}

}  // namespace
