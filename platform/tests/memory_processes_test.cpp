// Virtual memory and process calls that need no board behind them.
#include <gtest/gtest.h>

#include "platform/memory.h"

namespace {

// A process id for the platform to report as the caller's, different from the id of the process
// running the tests.
constexpr DWORD kOtherProcess = 0x7777;

class CallerProcess : public ::testing::Test {
protected:
    // The caller is shared platform state. Zero makes the caller the owner process again, which
    // the mapping test relies on at its start.
    void TearDown() override { platform::SetCallerProcess(0); }
};

TEST(VirtualMemory, ReservedPagesFaultUntilCommitted) {
    auto* base = static_cast<volatile BYTE*>(VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    // EXPECT_DEATH runs the write in a child process, so the fault leaves this one running.
    // volatile keeps the compiler from dropping the write.
    EXPECT_DEATH(base[0x2000] = 1, "");
    // Commits 0x2000 to 0x2FFF only, so the write at 0x3000 below still faults.
    ASSERT_EQ(VirtualAlloc(const_cast<BYTE*>(base) + 0x2000, 0x1000, MEM_COMMIT, PAGE_READWRITE),
              const_cast<BYTE*>(base) + 0x2000);
    base[0x2000] = 0x5A;
    EXPECT_EQ(base[0x2000], 0x5A);
    EXPECT_DEATH(base[0x3000] = 1, "");
    EXPECT_TRUE(VirtualFree(const_cast<BYTE*>(base), 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(const_cast<BYTE*>(base), 0, MEM_RELEASE)) << "a second release";
}

TEST(VirtualMemory, NthAllocationFailsOnRequest) {
    // The count starts here and hits once: the second allocation fails and the third succeeds.
    platform::FailNthVirtualAlloc(2);
    void* first = VirtualAlloc(nullptr, 0x1000, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 0x1000, MEM_RESERVE, PAGE_NOACCESS), nullptr);
    void* third = VirtualAlloc(nullptr, 0x1000, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_NE(third, nullptr);
    VirtualFree(first, 0, MEM_RELEASE);
    VirtualFree(third, 0, MEM_RELEASE);
}

TEST_F(CallerProcess, MappingsBelongToTheProcessTheyWereMadeFor) {
    EXPECT_EQ(GetCallerProcess(), GetOwnerProcess());
    platform::SetCallerProcess(kOtherProcess);
    HANDLE caller = GetCallerProcess();
    ASSERT_NE(caller, GetOwnerProcess());
    EXPECT_EQ(GetProcessId(caller), kOtherProcess);
    // Changing the caller does not change who is running: the current process is still the owner.
    EXPECT_EQ(GetProcessId(GetCurrentProcess()), GetProcessId(GetOwnerProcess()));

    void* view = VirtualAllocEx(caller, nullptr, 0x4000, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(platform::ReservationsOf(kOtherProcess), 1u);
    EXPECT_FALSE(VirtualFree(view, 0, MEM_RELEASE)) << "the driver's own release cannot free the caller's view";
    // Naming the current process explicitly is refused as well; the release must name the process
    // the view was reserved for.
    EXPECT_FALSE(VirtualFreeEx(GetCurrentProcess(), view, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFreeEx(caller, view, 0, MEM_RELEASE));
    EXPECT_EQ(platform::ReservationsOf(kOtherProcess), 0u);
}

TEST_F(CallerProcess, UnknownProcessHandlesAreRefused) {
    HANDLE stranger = reinterpret_cast<HANDLE>(uintptr_t{0x1234});
    EXPECT_EQ(GetProcessId(stranger), 0u);
    EXPECT_EQ(VirtualAllocEx(stranger, nullptr, 0x1000, MEM_RESERVE, PAGE_NOACCESS), nullptr);
    int local = 0;
    EXPECT_EQ(MapPtrToProcess(&local, stranger), nullptr);
    // For the process's own handle the pointer comes back unchanged, so the null above is due to
    // the handle alone.
    EXPECT_EQ(MapPtrToProcess(&local, GetCurrentProcess()), &local);
}

}  // namespace
