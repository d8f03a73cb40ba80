// The kernel's interrupt model on a line a test board drives: the device
// key's interrupt information, the generic installable handler's rule, the
// SysIntr's mask until InterruptDone, and the wait for the interrupt thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/ddk.h"
#include "platform/error.h"
#include "platform/interrupts.h"
#include "platform/registry.h"
#include "platform/tests/test_board.h"
#include "platform/threads.h"

namespace {

using platform_test::TestBoard;

constexpr const WCHAR* kDeviceKey = u"Drivers\\BuiltIn\\TestAudio";
// Sits at or above SYSINTR_FIRMWARE, so InterruptInitialize takes it without a MapSysIntr call,
// unlike the 40 used further down.
constexpr DWORD kSysIntr = SYSINTR_FIRMWARE + TestBoard::kIrq;
// Top bit of the status register and the mask in the handler's rule: 0x80000001 & kGis is non-zero
// and fires, 0x7FFFFFFF & kGis is zero and does not.
constexpr DWORD kGis = 0x80000000;

// ---- DDKReg_GetIsrInfo ------------------------------------------------------

struct IsrInfoCase {
    const char* name;
    // Runs after the key has been created and before it is opened, so a row only adds the values
    // it is about.
    std::function<void()> seed;
    DWORD cbSize;
    DWORD result;
    // The fields from here down matter only to rows that expect ERROR_SUCCESS; the test returns
    // before comparing them on a failure.
    DWORD irq = 0;
    DWORD sysIntr = 0;
    std::u16string dll{};
    std::u16string handler{};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a dump
// of its bytes.
void PrintTo(const IsrInfoCase& row, std::ostream* os) { *os << row.name; }

class IsrInfo : public ::testing::TestWithParam<IsrInfoCase> {};

TEST_P(IsrInfo, FillsTheRecordFromTheDeviceKey) {
    const IsrInfoCase& row = GetParam();
    platform::SetRegistryDword(kDeviceKey, u"Other", 1);  // the key exists in every row
    // Rows that leave a value out count on it being absent, so nothing may remain under the key
    // from an earlier row.
    row.seed();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, 0, &key), ERROR_SUCCESS);
    DDKISRINFO info;
    // The 0xEE fill makes an untouched field recognisable: a dwIrq that was never written reads
    // 0xEEEEEEEE. cbSize has to be set after the fill, or it would be overwritten.
    std::memset(&info, 0xEE, sizeof info);
    info.cbSize = row.cbSize;
    EXPECT_EQ(DDKReg_GetIsrInfo(key, &info), row.result);
    RegCloseKey(key);
    if (row.result != ERROR_SUCCESS) {
        EXPECT_EQ(info.dwIrq, 0xEEEEEEEEu) << "a failed read leaves the record alone";
        return;
    }
    // Written as a number rather than sizeof, so a change to the record's layout shows up here.
    EXPECT_EQ(info.cbSize, 268u);
    EXPECT_EQ(info.dwIrq, row.irq);
    EXPECT_EQ(info.dwSysintr, row.sysIntr);
    EXPECT_EQ(std::u16string(info.szIsrDll), row.dll);
    EXPECT_EQ(std::u16string(info.szIsrHandler), row.handler);
}

const std::u16string kLongName(DEVDLL_LEN, u'x');  // no room left for the terminator

INSTANTIATE_TEST_SUITE_P(
    Keys, IsrInfo,
    ::testing::Values(
        IsrInfoCase{"EveryValue",
                    [] {
                        // The two numbers differ, so a read that swapped Irq and SysIntr would
                        // fail the row.
                        platform::SetRegistryDword(kDeviceKey, u"Irq", 11);
                        platform::SetRegistryDword(kDeviceKey, u"SysIntr", 27);
                        platform::SetRegistryString(kDeviceKey, u"IsrDll", u"giisr.dll");
                        platform::SetRegistryString(kDeviceKey, u"IsrHandler", u"ISRHandler");
                    },
                    268, ERROR_SUCCESS, 11, 27, u"giisr.dll", u"ISRHandler"},
        IsrInfoCase{"NoHandlerLibrary",
                    [] {
                        // The absent IsrDll and IsrHandler are not an error; both strings come
                        // back empty.
                        platform::SetRegistryDword(kDeviceKey, u"Irq", 5);
                        platform::SetRegistryDword(kDeviceKey, u"SysIntr", 21);
                    },
                    268, ERROR_SUCCESS, 5, 21, u"", u""},
        IsrInfoCase{"NoSysIntr", [] { platform::SetRegistryDword(kDeviceKey, u"Irq", 9); }, 268, ERROR_SUCCESS, 9,
                    SYSINTR_NOP, u"", u""},
        IsrInfoCase{"NothingAtAll", [] {}, 268, ERROR_SUCCESS, IRQ_UNSPECIFIED, SYSINTR_NOP, u"", u""},
        IsrInfoCase{"IrqOfTheWrongType", [] { platform::SetRegistryString(kDeviceKey, u"Irq", u"11"); }, 268,
                    ERROR_INVALID_DATA},
        IsrInfoCase{"HandlerNameTooLong", [] { platform::SetRegistryString(kDeviceKey, u"IsrHandler", kLongName); },
                    268, ERROR_INVALID_DATA},
        IsrInfoCase{"WrongRecordSize", [] { platform::SetRegistryDword(kDeviceKey, u"Irq", 11); }, 264,
                    ERROR_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsrInfoKey, AClosedKeyIsAnInvalidHandle) {
    platform::SetRegistryDword(kDeviceKey, u"Irq", 11);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    DDKISRINFO info{};
    // The size is right and the Irq value exists, which leaves the closed handle as the one reason
    // to fail.
    info.cbSize = sizeof info;
    EXPECT_EQ(DDKReg_GetIsrInfo(key, &info), ERROR_INVALID_HANDLE);
}

// ---- The line and the generic handler ---------------------------------------

class InterruptLine : public ::testing::Test {
protected:
    void SetUp() override {
        ULONG space = 0;
        PVOID mapped = nullptr;
        // The handler's rule needs an address it can read directly, so the board's bus address is
        // turned into a static mapping first.
        ASSERT_TRUE(BusTransBusAddrToStatic(nullptr, PCIBus, 0, test.Base(), TestBoard::kWindowSize, &space, &mapped));
        staticBase = static_cast<BYTE*>(mapped);
        // Auto-reset and initially unsignalled: a successful wait consumes the signal, so one
        // interrupt wakes one wait.
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
    }
    // Each test disables its SysIntr before it ends, so the event is no longer in use when its
    // handle is closed here.
    void TearDown() override { CloseHandle(event); }

    // The rule a driver hands the generic handler: the status register's top bit.
    GIISR_INFO Rule() const {
        GIISR_INFO rule{};
        rule.SysIntr = kSysIntr;
        rule.CheckPort = TRUE;
        rule.PortIsIO = FALSE;
        rule.UseMaskReg = FALSE;
        // The address lies in the static mapping from SetUp, so Rule may be called only after
        // SetUp has run.
        rule.PortAddr = reinterpret_cast<DWORD_PTR>(staticBase + TestBoard::kStatus);
        rule.PortSize = 4;
        rule.Mask = kGis;
        return rule;
    }

    // Loads the handler and then gives it its rule; the caller must free the result. The checks
    // are EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value.
    HANDLE InstallHandler() {
        HANDLE handler = LoadIntChainHandler(u"\\Windows\\GIISR.DLL", platform::kGenericIsrHandler, TestBoard::kIrq);
        EXPECT_NE(handler, nullptr);
        GIISR_INFO rule = Rule();
        EXPECT_TRUE(KernelLibIoControl(handler, IOCTL_GIISR_INFO, &rule, sizeof rule, nullptr, 0, nullptr));
        return handler;
    }

    // What the device does: set its status, then drive the line through one of
    // its own register writes.
    void Device(DWORD status, bool line) {
        // The status must be in place before the line moves, because the handler reads it when the
        // line rises. In the other order it would judge the interrupt by the old status.
        test.window.Poke(TestBoard::kStatus, status);
        test.board.MmioWrite(TestBoard::kWindowBase + TestBoard::kLine, 4, line ? 1 : 0);
    }

    // Polls without waiting. A true result also resets the event, so a second call returns false
    // until the next interrupt signals it.
    bool Signalled() { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

    TestBoard test;
    BYTE* staticBase = nullptr;
    HANDLE event = nullptr;
};

TEST_F(InterruptLine, TheGenericHandlerSignalsOnlyWhenTheMaskedPortReadsNonZero) {
    HANDLE handler = InstallHandler();
    ASSERT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));

    Device(0x7FFFFFFF, true);  // another device on the shared line: our bit is clear
    EXPECT_FALSE(Signalled());
    // An interrupt the rule does not claim leaves no trace: no signal, no count and no mask, so
    // the next one can still get through.
    EXPECT_EQ(platform::SysIntrSignals(kSysIntr), 0u);
    EXPECT_FALSE(platform::SysIntrMasked(kSysIntr));
    // Lowers the line so that the next call raises it afresh.
    Device(0, false);

    // The extra low bit shows that the masked value need only be non-zero: 0x80000001 & 0x80000000
    // is 0x80000000.
    Device(kGis | 0x1, true);
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(platform::SysIntrSignals(kSysIntr), 1u);
    EXPECT_TRUE(platform::SysIntrMasked(kSysIntr));
    InterruptDisable(kSysIntr);
    EXPECT_TRUE(FreeIntChainHandler(handler));
}

TEST_F(InterruptLine, TheSysIntrStaysMaskedUntilInterruptDoneWhichFiresAgainWhileTheLineIsUp) {
    HANDLE handler = InstallHandler();
    ASSERT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    Device(kGis, true);
    ASSERT_TRUE(Signalled());

    // Masked: a new edge does not reach the thread.
    Device(kGis, false);
    Device(kGis, true);
    // The first signal was consumed by the ASSERT above, so a true result here could only come
    // from the new edge.
    EXPECT_FALSE(Signalled());
    EXPECT_EQ(platform::SysIntrSignals(kSysIntr), 1u);

    // Unmasking runs the handler again. The line is up and the status still holds kGis, so the
    // count goes from 1 to 2 without a new edge.
    InterruptDone(kSysIntr);  // the line is still up
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(platform::SysIntrSignals(kSysIntr), 2u);

    // The device is quieted before InterruptDone; the other way round, the line would still be up
    // and the SysIntr would fire a third time.
    Device(0, false);  // the thread served the device
    InterruptDone(kSysIntr);
    EXPECT_FALSE(Signalled());
    EXPECT_FALSE(platform::SysIntrMasked(kSysIntr));
    EXPECT_EQ(platform::SysIntrSignals(kSysIntr), 2u);
    InterruptDisable(kSysIntr);
    FreeIntChainHandler(handler);
}

TEST_F(InterruptLine, NothingFiresAfterInterruptDisable) {
    HANDLE handler = InstallHandler();
    ASSERT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    Device(kGis, true);
    ASSERT_TRUE(Signalled());
    InterruptDisable(kSysIntr);
    // The line is still up here, which would make InterruptDone fire again if the SysIntr were
    // still enabled.
    InterruptDone(kSysIntr);
    Device(kGis, false);
    Device(kGis, true);
    EXPECT_FALSE(Signalled());
    EXPECT_EQ(platform::SysIntrSignals(kSysIntr), 1u);
    FreeIntChainHandler(handler);
}

TEST_F(InterruptLine, ALineAlreadyUpFiresWhenItsSysIntrIsEnabled) {
    HANDLE handler = InstallHandler();
    // The handler is installed but its SysIntr has no event yet, so the raise signals nobody.
    Device(kGis, true);
    EXPECT_FALSE(Signalled());
    // Enabling looks at the level of the line, not just at later edges, so an interrupt raised
    // before the driver was ready is not lost.
    ASSERT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    EXPECT_TRUE(Signalled());
    InterruptDisable(kSysIntr);
    FreeIntChainHandler(handler);
}

TEST_F(InterruptLine, WithoutAnInstalledHandlerTheLinesSysIntrFires) {
    constexpr DWORD kMapped = 40;
    // With no handler to name a SysIntr, the line's own mapping supplies it.
    platform::MapSysIntr(kMapped, TestBoard::kIrq);
    ASSERT_TRUE(InterruptInitialize(kMapped, event, nullptr, 0));
    // A status of 0 would fail the generic handler's rule, so the signal can only come from the
    // mapping.
    Device(0, true);  // no rule: the port is not read
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(platform::SysIntrSignals(kMapped), 1u);
    InterruptDisable(kMapped);
}

TEST_F(InterruptLine, TheBoardWaitsUntilTheInterruptThreadIsDone) {
    HANDLE handler = InstallHandler();
    ASSERT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    std::atomic<int> served{0};
    std::atomic<bool> stop{false};
    std::thread ist([&] {
        // The time limit lets the thread end if a signal never comes. stop is tested after the
        // wait, so the last SetEvent wakes the thread and ends it without another round.
        while (WaitForSingleObject(event, 5000) == WAIT_OBJECT_0 && !stop) {
            Sleep(5);  // the thread takes its time
            Device(0, false);
            // Counted before InterruptDone, since that call is what lets the board's wait return.
            // Counted afterwards, the test could still read round - 1.
            ++served;
            InterruptDone(kSysIntr);
        }
    });
    for (int round = 1; round <= 3; ++round) {
        Device(kGis, true);
        EXPECT_TRUE(test.board.WaitInterruptsServiced(TestBoard::kIrq, 5000));
        EXPECT_EQ(served.load(), round);
    }
    // Set before the event. Otherwise the thread could wake, see stop still false, count a round
    // no device asked for and go back to waiting.
    stop = true;
    SetEvent(event);
    ist.join();

    // Nobody answers: the wait gives up.
    Device(kGis, true);
    // The interrupt thread has been joined, so nobody calls InterruptDone and the wait runs out
    // its 50 ms.
    EXPECT_FALSE(test.board.WaitInterruptsServiced(TestBoard::kIrq, 50));
    InterruptDisable(kSysIntr);
    // The line is still up, but a disabled SysIntr has nothing left to be serviced, so the wait
    // succeeds.
    EXPECT_TRUE(test.board.WaitInterruptsServiced(TestBoard::kIrq, 50));
    FreeIntChainHandler(handler);
}

// The device raises its line from inside a register write, holding the
// board's lock, while the interrupt thread's InterruptDone runs the handler,
// which reads the board: neither may wait for the other.
TEST_F(InterruptLine, ARaiseInsideARegisterWriteAndInterruptDoneNeverWaitForEachOther) {
    HANDLE handler = InstallHandler();
    ASSERT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    std::atomic<bool> stop{false};
    // Runs apart from the test's own thread, which stays free to notice that the work never
    // finishes.
    auto work = std::async(std::launch::async, [&] {
        std::thread ist([&] {
            while (!stop) {
                // The short wait lets the loop see stop even when no further interrupt arrives.
                if (WaitForSingleObject(event, 10) == WAIT_OBJECT_0) InterruptDone(kSysIntr);
            }
        });
        // Even steps raise the line and odd ones lower it: 10000 raises, ending low at i = 19999.
        for (int i = 0; i < 20000; ++i) Device(kGis, (i & 1) == 0);
        stop = true;
        ist.join();
    });
    if (work.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the line and InterruptDone deadlocked";
        // Returning is no way out of a deadlock: the destructor of a std::async future waits for
        // its task, so the test would hang. Ending the process at once avoids that.
        std::_Exit(1);
    }
    // No exact count can be expected, because raises that arrive while the SysIntr is masked do
    // not signal.
    EXPECT_GT(platform::SysIntrSignals(kSysIntr), 0u);
    InterruptDisable(kSysIntr);
    FreeIntChainHandler(handler);
}

TEST(IntChainHandler, OnlyTheGenericHandlerLoadsAndItsRuleIsChecked) {
    EXPECT_EQ(LoadIntChainHandler(u"other.dll", platform::kGenericIsrHandler, 11), nullptr);
    EXPECT_EQ(LoadIntChainHandler(platform::kGenericIsrDll, u"OtherHandler", 11), nullptr);
    // Fails the next load only; the same call succeeds right after it.
    platform::FailNthIntChainLoad(1);
    EXPECT_EQ(LoadIntChainHandler(platform::kGenericIsrDll, platform::kGenericIsrHandler, 11), nullptr);
    HANDLE handler = LoadIntChainHandler(platform::kGenericIsrDll, platform::kGenericIsrHandler, 11);
    ASSERT_NE(handler, nullptr);
    // The three refused loads are not counted.
    EXPECT_EQ(platform::LoadedIntChainHandlers(), 1u);

    GIISR_INFO rule{};
    rule.SysIntr = kSysIntr;
    rule.CheckPort = TRUE;
    rule.PortSize = 4;
    rule.Mask = kGis;
    // Each refusal from here on changes one thing in a rule that is accepted as it stands below:
    // the control code, the length, the mask register, then the port size.
    EXPECT_FALSE(KernelLibIoControl(handler, 0x101, &rule, sizeof rule, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(KernelLibIoControl(handler, IOCTL_GIISR_INFO, &rule, sizeof rule - 1, nullptr, 0, nullptr));
    GIISR_INFO maskRegister = rule;
    maskRegister.UseMaskReg = TRUE;
    EXPECT_FALSE(KernelLibIoControl(handler, IOCTL_GIISR_INFO, &maskRegister, sizeof rule, nullptr, 0, nullptr));
    GIISR_INFO oddSize = rule;
    oddSize.PortSize = 3;
    EXPECT_FALSE(KernelLibIoControl(handler, IOCTL_GIISR_INFO, &oddSize, sizeof rule, nullptr, 0, nullptr));
    EXPECT_TRUE(KernelLibIoControl(handler, IOCTL_GIISR_INFO, &rule, sizeof rule, nullptr, 0, nullptr));

    EXPECT_TRUE(FreeIntChainHandler(handler));
    // Freeing ends the handle's life, so a second free and a later rule are both refused.
    EXPECT_FALSE(FreeIntChainHandler(handler));
    EXPECT_FALSE(KernelLibIoControl(handler, IOCTL_GIISR_INFO, &rule, sizeof rule, nullptr, 0, nullptr));
    EXPECT_EQ(platform::LoadedIntChainHandlers(), 0u);
}

TEST(SysIntr, InitializeRefusesTheNopAMissingEventAndASecondUse) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(InterruptInitialize(SYSINTR_NOP, event, nullptr, 0));
    EXPECT_FALSE(InterruptInitialize(5, event, nullptr, 0));  // below the firmware's range, not mapped
    EXPECT_FALSE(InterruptInitialize(kSysIntr, nullptr, nullptr, 0));
    EXPECT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    // A SysIntr serves one event at a time; it can be initialised again only after
    // InterruptDisable, as the next two calls show.
    EXPECT_FALSE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    InterruptDisable(kSysIntr);
    EXPECT_TRUE(InterruptInitialize(kSysIntr, event, nullptr, 0));
    InterruptDisable(kSysIntr);
    CloseHandle(event);
}

}  // namespace
