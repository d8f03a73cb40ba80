// Bus access, register-window translations and common DMA buffers, checked
// against what the board holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ddk.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/testing/fault_recorder.h"
#include "platform/tests/test_board.h"

namespace {

using platform_test::TestBoard;

// Break_guard resets the registry before each test, so a test that needs this key has to write a
// value under it first; writing the value also creates the key.
constexpr const WCHAR* kActiveKey = u"Drivers\\Active\\07";

using platform::testing::FaultRecorder;

// The first field has to equal sizeof(DMA_ADAPTER_OBJECT): the allocator turns down an adapter
// whose size differs, as the wrongSize case further down checks.
DMA_ADAPTER_OBJECT PciAdapter() { return {sizeof(DMA_ADAPTER_OBJECT), PCIBus, 0}; }

TEST(BusAccess, HandlesAreMadeOnlyForAnExistingActiveKey) {
    platform::SetRegistryString(kActiveKey, u"Key", u"Drivers\\BuiltIn\\Audio");
    HANDLE handle = CreateBusAccessHandle(kActiveKey);
    EXPECT_NE(handle, nullptr);
    CloseBusAccessHandle(handle);
    // Only the first key was written, so this path names a key that does not exist and must give
    // null, just as a null path does.
    EXPECT_EQ(CreateBusAccessHandle(u"Drivers\\Active\\99"), nullptr);
    EXPECT_EQ(CreateBusAccessHandle(nullptr), nullptr);
}

TEST(BusAccess, TheDriversMappingFaultsOnAPlainReadWhileTheAccessorsReachTheBoard) {
    TestBoard test;
    platform::SetRegistryString(kActiveKey, u"Key", u"Drivers\\BuiltIn\\Audio");
    HANDLE bus = CreateBusAccessHandle(kActiveKey);
    ULONG space = 0;
    PVOID mapped = nullptr;
    // The address space is passed in as 0 for memory and is checked again afterwards, because the
    // call may rewrite it through the pointer.
    ASSERT_TRUE(BusTransBusAddrToVirtual(bus, PCIBus, 0, test.Base(), TestBoard::kWindowSize, &space, &mapped));
    EXPECT_EQ(space, 0u);
    auto* base = static_cast<BYTE*>(mapped);
    auto* status = reinterpret_cast<volatile ULONG*>(base + TestBoard::kStatus);
    EXPECT_EQ(READ_REGISTER_ULONG(status), 0x12345678u);
    // Two bytes into the little-endian value 0x12345678 lies its upper half, so a 16-bit read
    // there gives 0x1234.
    EXPECT_EQ(READ_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(base + TestBoard::kStatus + 2)), 0x1234u);
    WRITE_REGISTER_ULONG(status, 0xCAFEF00D);
    // Peek asks the window model directly, so the check does not depend on the mapping that the
    // write went through.
    EXPECT_EQ(test.window.Peek(TestBoard::kStatus), 0xCAFEF00Du);
    // EXPECT_DEATH runs the read in a child process, so the mapping stays usable here and can be
    // unmapped afterwards. The pointer is volatile, which keeps the discarded read from being
    // optimized away, and the empty pattern accepts whatever the dying process prints.
    EXPECT_DEATH((void)*status, "");
    MmUnmapIoSpace(mapped, TestBoard::kWindowSize);
    CloseBusAccessHandle(bus);
}

TEST(BusAccess, TheStaticAddressIsTheKernelsOwnAndStaysTheSame) {
    TestBoard test;
    ULONG space = 0;
    PVOID first = nullptr, again = nullptr, driver = nullptr;
    ASSERT_TRUE(BusTransBusAddrToStatic(nullptr, PCIBus, 0, test.Base(), TestBoard::kWindowSize, &space, &first));
    ASSERT_TRUE(BusTransBusAddrToStatic(nullptr, PCIBus, 0, test.Base(), TestBoard::kWindowSize, &space, &again));
    ASSERT_TRUE(BusTransBusAddrToVirtual(nullptr, PCIBus, 0, test.Base(), TestBoard::kWindowSize, &space, &driver));
    // Asking twice for the same range has to return one address, while the driver's own mapping of
    // that range gets a different one. Unmapping the driver's view can therefore leave the static
    // address working.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, driver);
    // Unmapping the driver's view leaves the kernel's.
    MmUnmapIoSpace(driver, TestBoard::kWindowSize);
    auto* status = reinterpret_cast<volatile ULONG*>(static_cast<BYTE*>(first) + TestBoard::kStatus);
    EXPECT_EQ(READ_REGISTER_ULONG(status), 0x12345678u);
    EXPECT_DEATH((void)*status, "");
}

TEST(BusAccess, IoSpaceGivesThePortAndBadRequestsFail) {
    TestBoard test;
    // Passing 1 asks for I/O space. Nothing is mapped then: port 0x1F0 comes back as the pointer
    // value 0x1F0, and the space stays 1 to tell the caller to use port access.
    ULONG io = 1;
    PVOID port = nullptr;
    PHYSICAL_ADDRESS ports;
    ports.QuadPart = 0x1F0;
    ASSERT_TRUE(BusTransBusAddrToVirtual(nullptr, PCIBus, 0, ports, 8, &io, &port));
    EXPECT_EQ(port, reinterpret_cast<PVOID>(uintptr_t{0x1F0}));
    EXPECT_EQ(io, 1u);

    PHYSICAL_ADDRESS high;
    // This address needs 33 bits. A translation that kept only the low 32 would see 0xFEBF0000 and
    // could succeed by mistake.
    high.QuadPart = 0x1FEBF0000;
    ULONG memory = 0;
    PVOID out = nullptr;
    EXPECT_FALSE(BusTransBusAddrToVirtual(nullptr, PCIBus, 0, high, 0x1000, &memory, &out));
    EXPECT_FALSE(BusTransBusAddrToVirtual(nullptr, PCIBus, 0, test.Base(), 0, &memory, &out));
    // The value 0x77 did not come from CreateBusAccessHandle, so it is refused, whereas the null
    // handle used in the other calls is accepted.
    EXPECT_FALSE(BusTransBusAddrToVirtual(reinterpret_cast<HANDLE>(uintptr_t{0x77}), PCIBus, 0, test.Base(), 0x1000,
                                          &memory, &out));
    // The base of a memory window is requested as a port here, which lies beyond the port range
    // and has to fail.
    ULONG pastPorts = 1;
    EXPECT_FALSE(BusTransBusAddrToStatic(nullptr, PCIBus, 0, test.Base(), 0x1000, &pastPorts, &out));
    // One out variable serves all four refused calls, so this also shows that a failure leaves the
    // caller's pointer untouched.
    EXPECT_EQ(out, nullptr);
}

TEST(BoardWindows, AModelWindowMayNotOverlapWhatTheBoardDecodes) {
    TestBoard test;
    // These handlers only satisfy the signature; registration is expected to throw before either
    // could be called.
    auto nothing = [](DWORD, unsigned) { return DWORD{0}; };
    auto ignore = [](DWORD, unsigned, DWORD) {};
    EXPECT_THROW(test.board.DecodeWindow("over RAM", sim::Board::kRamBase, 0x1000, nothing, ignore),
                 std::invalid_argument);
    // The range starts inside the existing window and not at its base, so comparing base addresses
    // alone would not find the overlap.
    EXPECT_THROW(test.board.DecodeWindow("over the window", TestBoard::kWindowBase + 0x1000, 0x1000, nothing, ignore),
                 std::invalid_argument);
}

TEST(CommonBuffers, AreContiguousPageAlignedSharedWithTheBoardAndCountedUntilFreed) {
    TestBoard test;
    DMA_ADAPTER_OBJECT adapter = PciAdapter();
    // This makes 12388 bytes: three full pages and 100 bytes of a fourth, so the buffer crosses
    // page borders and ends within a page.
    constexpr ULONG kLength = 3 * 4096 + 100;
    PHYSICAL_ADDRESS physical{}, other{};
    auto* buffer = static_cast<BYTE*>(HalAllocateCommonBuffer(&adapter, kLength, &physical, FALSE));
    auto* second = static_cast<BYTE*>(HalAllocateCommonBuffer(&adapter, 4096, &other, FALSE));
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(platform::LiveCommonBuffers(), 2u);
    // Common buffers and AllocPhysMem blocks are counted apart, so two live buffers leave this
    // count at 0.
    EXPECT_EQ(platform::LivePhysicalAllocations(), 0u);
    // The board is addressed through LowPart alone from here on, which is right only while the
    // upper half is 0.
    EXPECT_EQ(physical.u.HighPart, 0);
    EXPECT_EQ(physical.QuadPart % 4096, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 4096, 0u);
    EXPECT_TRUE(test.board.Memory().IsAllocated(physical.u.LowPart, kLength));
    // The two buffers must not overlap: the second begins at or after the end of the first, or
    // ends at or before its start.
    EXPECT_TRUE(other.QuadPart >= physical.QuadPart + kLength || other.QuadPart + 4096 <= physical.QuadPart);

    // Every byte the driver writes is where the board reads it, in one run.
    for (ULONG i = 0; i < kLength; ++i) buffer[i] = static_cast<BYTE>(i * 7 + i / 4096);
    // The pattern adds the page number i / 4096 because i * 7 alone repeats on every page (7 *
    // 4096 is a multiple of 256). Byte 0 of page 1 is thus 1 and not 0, and swapped pages would
    // show up in the comparison.
    const BYTE* seen = test.board.PhysicalMemory(physical.u.LowPart, kLength);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::memcmp(seen, buffer, kLength), 0);
    // And what the board's DMA writes, the driver reads.
    const BYTE response[4] = {0xA5, 0x5A, 0x01, 0x80};
    test.board.Memory().Write(physical.u.LowPart + 1024, response, sizeof response);
    EXPECT_EQ(std::memcmp(buffer + 1024, response, sizeof response), 0);

    HalFreeCommonBuffer(&adapter, kLength, physical, buffer, FALSE);
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
    EXPECT_FALSE(test.board.Memory().IsAllocated(physical.u.LowPart, 4096));
    HalFreeCommonBuffer(&adapter, 4096, other, second, FALSE);
    EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
}

TEST(CommonBuffers, AnInjectedFailureAndBadRequestsGiveNullAndKeepNothing) {
    TestBoard test;
    DMA_ADAPTER_OBJECT adapter = PciAdapter();
    PHYSICAL_ADDRESS physical{};
    // The count starts here and the failure strikes once: the first allocation succeeds, the
    // second gives null and the third succeeds again.
    platform::FailNthCommonBuffer(2);
    PVOID first = HalAllocateCommonBuffer(&adapter, 4096, &physical, FALSE);
    EXPECT_NE(first, nullptr);
    // The failed call is handed the same physical variable that still describes the first buffer.
    // It must leave it alone, because freeing first below needs the matching address.
    EXPECT_EQ(HalAllocateCommonBuffer(&adapter, 4096, &physical, FALSE), nullptr);
    PHYSICAL_ADDRESS third{};
    PVOID after = HalAllocateCommonBuffer(&adapter, 4096, &third, FALSE);
    EXPECT_NE(after, nullptr);
    EXPECT_EQ(platform::LiveCommonBuffers(), 2u);
    HalFreeCommonBuffer(&adapter, 4096, physical, first, FALSE);
    HalFreeCommonBuffer(&adapter, 4096, third, after, FALSE);

    DMA_ADAPTER_OBJECT wrongSize = {static_cast<USHORT>(sizeof(DMA_ADAPTER_OBJECT) + 4), PCIBus, 0};
    EXPECT_EQ(HalAllocateCommonBuffer(nullptr, 4096, &physical, FALSE), nullptr);
    EXPECT_EQ(HalAllocateCommonBuffer(&wrongSize, 4096, &physical, FALSE), nullptr);
    EXPECT_EQ(HalAllocateCommonBuffer(&adapter, 0, &physical, FALSE), nullptr);
    EXPECT_EQ(HalAllocateCommonBuffer(&adapter, 128u << 20, &physical, FALSE), nullptr);  // beyond the board's RAM
    EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
    // The live count covers the driver's side; this checks that the board holds no memory for the
    // refused requests either.
    EXPECT_TRUE(test.board.Memory().Allocations().empty());
}

TEST(CommonBuffers, FreeingAnythingButALiveCommonBufferIsAFault) {
    TestBoard test;
    // Without the recorder the faults provoked below would break and fail the test. It has to be
    // alive before the first bad free.
    FaultRecorder recorder;
    DMA_ADAPTER_OBJECT adapter = PciAdapter();
    PHYSICAL_ADDRESS physical{};
    PVOID buffer = HalAllocateCommonBuffer(&adapter, 4096, &physical, FALSE);
    ASSERT_NE(buffer, nullptr);
    ULONG physMem = 0;
    PVOID other = AllocPhysMem(4096, PAGE_READWRITE, 0, 0, &physMem);
    ASSERT_NE(other, nullptr);

    PHYSICAL_ADDRESS wrong = physical;
    wrong.QuadPart += 4096;
    HalFreeCommonBuffer(&adapter, 4096, wrong, buffer, FALSE);  // not the buffer's physical address
    EXPECT_FALSE(FreePhysMem(buffer));                          // the other kind of allocation
    // The physical address does match this block, so the only thing wrong with the free is that
    // AllocPhysMem made it.
    PHYSICAL_ADDRESS otherPhysical;
    otherPhysical.QuadPart = physMem;
    HalFreeCommonBuffer(&adapter, 4096, otherPhysical, other, FALSE);
    // One fault each for the wrong address, for FreePhysMem on a common buffer and for
    // HalFreeCommonBuffer on an AllocPhysMem block. The counts below show that none of the three
    // released anything.
    EXPECT_EQ(recorder.Faults().size(), 3u);
    EXPECT_EQ(platform::LiveCommonBuffers(), 1u);
    EXPECT_EQ(platform::LivePhysicalAllocations(), 1u);

    HalFreeCommonBuffer(&adapter, 4096, physical, buffer, FALSE);
    HalFreeCommonBuffer(&adapter, 4096, physical, buffer, FALSE);  // twice
    // The correct free adds no fault and the repeated one adds the fourth.
    EXPECT_EQ(recorder.Faults().size(), 4u);
    EXPECT_TRUE(FreePhysMem(other));
}

}  // namespace
