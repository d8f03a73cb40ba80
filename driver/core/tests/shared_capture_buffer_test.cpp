// The buffer the capture escape shares with its caller: one physical block
// that the driver, the caller and the chip's DMA all reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/core/shared_capture_buffer.h"
#include "driver/core/tests/hal_fixture.h"
#include "platform/memory.h"

namespace hal_test {
namespace {

// Must differ from the owner process's id, or the driver and caller counts in Holdings would be
// one and the same count.
constexpr DWORD OTHER_PROCESS = 0x7777;

// What is allocated or mapped, per owner.
struct Holdings {
    size_t physical, driver, caller;
    bool operator==(const Holdings&) const = default;
};

// Reads live counts, so a test takes one before and one after a call. The fields are compared one
// by one, so a mapping left in one process cannot hide behind one released in the other.
Holdings Now() {
    return {platform::LivePhysicalAllocations(), platform::ReservationsOf(GetProcessId(GetOwnerProcess())),
            platform::ReservationsOf(OTHER_PROCESS)};
}

class SharedCaptureBuffer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(board_.Ready());
        // The allocation and the free work on whatever record this global points at, so each test
        // gets a zeroed one of its own.
        CaptureStateRecord = &state_;
        if (OtherCaller()) platform::SetCallerProcess(OTHER_PROCESS);
        before_ = Now();
    }
    void TearDown() override {
        // Has to run while the record still points at state_, because the buffer's addresses are
        // kept there. It is harmless after a test that has already freed, since a free without a
        // buffer just answers 1.
        FreeSharedPhysBuffer();
        CaptureStateRecord = nullptr;
        platform::SetCallerProcess(0);
    }
    static bool OtherCaller() { return GetParam(); }

    HalBoard board_;
    CaptureState state_{};
    Holdings before_{};
};

TEST_P(SharedCaptureBuffer, DriverCallerAndPhysicalAddressShowTheSameBytes) {
    ASSERT_EQ(AllocSharedPhysBuffer(0x3000), 1u);
    ASSERT_EQ(state_.Allocated, 1u);
    ASSERT_NE(state_.DriverAddress, nullptr);
    ASSERT_NE(state_.CallerAddress, nullptr);
    EXPECT_NE(state_.PhysBlock, nullptr);
    // A caller in another process needs its own mapping, one more reservation on its side. A
    // caller in the driver's process shares the driver's pointer, so its address is equal and only
    // the driver's count grows.
    if (OtherCaller()) {
        EXPECT_NE(state_.CallerAddress, state_.DriverAddress);
        EXPECT_EQ(Now(), (Holdings{before_.physical + 1, before_.driver + 1, before_.caller + 1}));
    } else {
        EXPECT_EQ(state_.CallerAddress, state_.DriverAddress);
        EXPECT_EQ(Now(), (Holdings{before_.physical + 1, before_.driver + 1, before_.caller}));
    }
    DWORD mapped = 0;
    ASSERT_TRUE(platform::PhysicalAddressOf(state_.DriverAddress, &mapped));
    EXPECT_EQ(mapped, state_.Physical);

    auto* driver = static_cast<BYTE*>(state_.DriverAddress);
    auto* caller = static_cast<BYTE*>(state_.CallerAddress);
    BYTE* chip = board_.Board().PhysicalMemory(state_.Physical, 0x3000);
    // The value moves on by 0x7F * 7, which is 121 modulo 256, from sample to sample. That is odd,
    // so none of the 97 samples repeats another, and a page mapped to the wrong place shows as a
    // mismatch.
    for (DWORD i = 0; i < 0x3000; i += 0x7F) driver[i] = static_cast<BYTE>(i * 7 + 1);
    for (DWORD i = 0; i < 0x3000; i += 0x7F) {
        ASSERT_EQ(caller[i], static_cast<BYTE>(i * 7 + 1)) << "caller at " << i;
        ASSERT_EQ(chip[i], static_cast<BYTE>(i * 7 + 1)) << "physical at " << i;
    }
    // The last byte of the 0x3000 block, so the mappings must reach its very end. The writes now
    // start from the caller and then the chip, showing that sharing works in each direction.
    caller[0x2FFF] = 0xC3;
    EXPECT_EQ(driver[0x2FFF], 0xC3);
    chip[0x1234] = 0x3C;
    EXPECT_EQ(caller[0x1234], 0x3C);
}

TEST_P(SharedCaptureBuffer, ASecondAllocationKeepsTheFirstBuffer) {
    ASSERT_EQ(AllocSharedPhysBuffer(0x1000), 1u);
    const CaptureState first = state_;
    static_cast<BYTE*>(state_.CallerAddress)[0x10] = 0x99;
    const Holdings held = Now();
    // A larger request still answers 1 but leaves the 0x1000 buffer as it was. The answer means
    // that a buffer exists, not that it has the size just asked for.
    EXPECT_EQ(AllocSharedPhysBuffer(0x8000), 1u);
    EXPECT_EQ(std::memcmp(&state_, &first, sizeof first), 0);
    EXPECT_EQ(Now(), held);
    EXPECT_EQ(static_cast<BYTE*>(state_.CallerAddress)[0x10], 0x99);
}

TEST_P(SharedCaptureBuffer, FreeGivesEverythingBackAndAFreeWithoutBufferDoesNothing) {
    // Set before both frees, because neither the empty one nor the real one may touch the capture
    // size.
    state_.CaptureWidth = 720;
    state_.CaptureHeight = 480;
    EXPECT_EQ(FreeSharedPhysBuffer(), 1u) << "nothing to free";
    EXPECT_EQ(Now(), before_);
    EXPECT_EQ(state_.CaptureWidth, 720u);

    ASSERT_EQ(AllocSharedPhysBuffer(0x2000), 1u);
    EXPECT_EQ(FreeSharedPhysBuffer(), 1u);
    EXPECT_EQ(Now(), before_);
    EXPECT_EQ(state_.Allocated, 0u);
    EXPECT_EQ(state_.Physical, 0u);
    EXPECT_EQ(state_.DriverAddress, nullptr);
    EXPECT_EQ(state_.PhysBlock, nullptr);
    EXPECT_EQ(state_.CallerAddress, nullptr);
    EXPECT_EQ(state_.CaptureWidth, 720u) << "the capture size is the escape's";
    EXPECT_EQ(state_.CaptureHeight, 480u);

    EXPECT_EQ(AllocSharedPhysBuffer(0x2000), 1u) << "a buffer can be made again";
    EXPECT_EQ(state_.Allocated, 1u);
}

// A failing platform call used to leave the flag set over a buffer that was
// not all there; now nothing is left and the answer says so.
TEST_P(SharedCaptureBuffer, AFailingPlatformCallLeavesNothingAndAnswersZero) {
    struct Failure {
        const char* call;
        void (*arm)(unsigned);
        // Which call of its kind fails, counted from arming. The driver's mapping makes the first
        // VirtualAlloc and VirtualCopy, the other process's mapping the second, so nth 2 reaches
        // the Ex calls.
        unsigned nth;
        bool otherCallerOnly;
    };
    const Failure failures[] = {
        {"AllocPhysMem", platform::FailNthAllocPhysMem, 1, false},
        {"VirtualAlloc", platform::FailNthVirtualAlloc, 1, false},
        {"VirtualCopy", platform::FailNthVirtualCopy, 1, false},
        {"VirtualAllocEx", platform::FailNthVirtualAlloc, 2, true},
        {"VirtualCopyEx", platform::FailNthVirtualCopy, 2, true},
    };
    for (const Failure& f : failures) {
        // With the caller in the driver's own process there is no second mapping to fail, so the
        // allocation would succeed and the zero expected below would be wrong.
        if (f.otherCallerOnly && !OtherCaller()) continue;
        SCOPED_TRACE(f.call);
        f.arm(f.nth);
        EXPECT_EQ(AllocSharedPhysBuffer(0x2000), 0u);
        // Zero disarms the fault, so it cannot spill into the next row or the final allocation.
        f.arm(0);
        EXPECT_EQ(state_.Allocated, 0u);
        EXPECT_EQ(state_.DriverAddress, nullptr);
        EXPECT_EQ(state_.CallerAddress, nullptr);
        EXPECT_EQ(Now(), before_);
    }
    EXPECT_EQ(AllocSharedPhysBuffer(0x2000), 1u) << "the next try, with nothing failing, succeeds";
}

INSTANTIATE_TEST_SUITE_P(Callers, SharedCaptureBuffer, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "OtherProcess" : "OwnProcess"); });

TEST(SharedCaptureBufferWithoutRecord, IsNotMade) {
    HalBoard board;
    ASSERT_TRUE(board.Ready());
    // With no record there is nowhere to keep the addresses: the allocation must refuse with 0
    // before it takes anything, while the free still answers 1.
    CaptureStateRecord = nullptr;
    const Holdings before = Now();
    EXPECT_EQ(AllocSharedPhysBuffer(0x1000), 0u);
    EXPECT_EQ(FreeSharedPhysBuffer(), 1u);
    EXPECT_EQ(Now(), before);
}

}  // namespace
}  // namespace hal_test
