// The CPU feature seam.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include "platform/cpu.h"

namespace {

TEST(Cpu, AFakeFeatureWordReplacesTheHostsUntilCleared) {
    DWORD host = platform::CpuidEdx();
    EXPECT_NE(host & (1u << 26), 0u);  // every 64-bit x86 host has SSE2
    platform::SetFakeCpuidEdx(1u << 23);
    // The fake replaces the whole word: bit 26, set on the host, is gone.
    EXPECT_EQ(platform::CpuidEdx(), 1u << 23);
    platform::ClearFakeCpuidEdx();
    EXPECT_EQ(platform::CpuidEdx(), host);
}

TEST(Cpu, LoadMxcsrLoadsTheThreadsControlWordAndRecordsIt) {
    unsigned saved = _mm_getcsr();
    // Empty because the CPU seam is reset before each test.
    EXPECT_FALSE(platform::LastLoadedMxcsr());
    platform::LoadMxcsr(0x9F80);
    EXPECT_EQ(_mm_getcsr(), 0x9F80u);
    EXPECT_EQ(platform::LastLoadedMxcsr(), 0x9F80u);
    // Bit 16 is reserved, and loading it into the register would raise a processor fault.
    platform::LoadMxcsr(0x10000 | saved);  // reserved bits: recorded, never loaded
    EXPECT_EQ(_mm_getcsr(), 0x9F80u);
    EXPECT_EQ(platform::LastLoadedMxcsr(), 0x10000u | saved);
    // Later tests on this thread would otherwise inherit the changed floating-point mode.
    _mm_setcsr(saved);
}

}  // namespace
