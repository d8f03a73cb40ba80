// The controller's interrupt set-up from the device key, the installable
// handler's say over a shared line, and controller status that must not keep
// the level line up.
#include <gtest/gtest.h>

#include <functional>

#include "audio/controller/tests/controller_rig.h"
#include "platform/hardware.h"
#include "platform/interrupts.h"
#include "platform/registry.h"
#include "platform/threads.h"

namespace {

using namespace hda;

// Call this after the rig is constructed, since its constructor resets the registry, and with
// seedIsrInfo false, since Init would otherwise write the same four values again.
void SeedIsrInfo(DWORD irq, DWORD sysIntr, std::u16string_view dll, std::u16string_view handler) {
    platform::SetRegistryDword(kDeviceKey, u"Irq", irq);
    platform::SetRegistryDword(kDeviceKey, u"SysIntr", sysIntr);
    platform::SetRegistryString(kDeviceKey, u"IsrDll", dll);
    platform::SetRegistryString(kDeviceKey, u"IsrHandler", handler);
}

// Each row seeds the device key differently and states whether Init must accept it. Failure to
// load the handler library is tolerated, while a library named without a handler or without an IRQ
// is refused. Where Init succeeds, the stream must work with no handler loaded.
TEST(HdaInterrupt, TheDeviceKeyMustNameAUsableInterrupt) {
    constexpr DWORD kIrq = 11, kSysIntr = SYSINTR_FIRMWARE + 11;
    struct Row {
        const char* what;
        std::function<void()> seed;
        bool initSucceeds;
    };
    const Row rows[] = {
        {"the interrupt values do not read",
         [] {
             SeedIsrInfo(kIrq, kSysIntr, platform::kGenericIsrDll, platform::kGenericIsrHandler);
             // Replaces the DWORD just seeded with a string, so the value is present but has the
             // wrong type. It has to follow SeedIsrInfo, which would put the DWORD back.
             platform::SetRegistryString(kDeviceKey, u"SysIntr", u"27");
         },
         false},
        {"no SysIntr", [] { SeedIsrInfo(kIrq, SYSINTR_NOP, platform::kGenericIsrDll, platform::kGenericIsrHandler); },
         false},
        {"a handler library without a handler name", [] { SeedIsrInfo(kIrq, kSysIntr, platform::kGenericIsrDll, u""); },
         false},
        {"a handler library without an IRQ",
         [] { SeedIsrInfo(IRQ_UNSPECIFIED, kSysIntr, platform::kGenericIsrDll, platform::kGenericIsrHandler); },
         false},
        {"no handler library and no IRQ", [] { SeedIsrInfo(IRQ_UNSPECIFIED, kSysIntr, u"", u""); }, true},
        {"a handler library that does not load",
         [] {
             SeedIsrInfo(kIrq, kSysIntr, platform::kGenericIsrDll, platform::kGenericIsrHandler);
             // The values themselves are good here. The first load is made to fail, so Init has to
             // carry on without a handler.
             platform::FailNthIntChainLoad(1);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControllerRig rig;
        rig.Add({.irq = kIrq});
        rig.seedIsrInfo = false;
        row.seed();
        // Failure is checked as exactly 1, not merely as non-zero.
        EXPECT_EQ(rig.Init(), row.initSucceeds ? 0u : 1u);
        if (row.initSucceeds) {
            EXPECT_EQ(platform::LoadedIntChainHandlers(), 0u);
            // Completions still reach the stream through the SysIntr alone.
            CallbackLog log;
            // At 4 bytes a frame, 4096 bytes hold 1024 frames. The stream completes once per half
            // buffer, so advancing 1024 frames gives the two calls expected below.
            const DWORD index = rig.StartOutput(Pcm(48000, 2, 16), 4096, &log);
            ASSERT_EQ(rig.Controller().SetStreamRun(index, 1), 0u);
            ASSERT_TRUE(rig.Hda().AdvanceFrames(index, 1024));
            EXPECT_EQ(log.calls.size(), 2u);
        }
        // Runs for the refused rows too, so an Init that gave up halfway must also leave no thread
        // and no loaded handler behind.
        rig.DestroyController();
        EXPECT_EQ(platform::RunningThreadCount(), 0u);
        EXPECT_EQ(platform::LoadedIntChainHandlers(), 0u);
    }
}

// Compares the same interrupts with and without the installable handler. With it, an interrupt
// that is not the controller's own is filtered out before the SysIntr is signalled. Without it,
// the interrupt thread is woken and finds nothing of its own to do.
TEST(HdaInterrupt, TheInstallableHandlerWakesTheThreadOnlyForTheControllersOwnInterrupt) {
    struct Row {
        const char* what;
        bool handler;
        unsigned wakesForAnotherDevice;
    };
    for (const Row row : {Row{"with the handler", true, 0}, Row{"without a handler", false, 1}}) {
        SCOPED_TRACE(row.what);
        ControllerRig rig;
        rig.Add({.irq = 5});
        if (!row.handler) {
            rig.seedIsrInfo = false;
            // Empty library and handler names select running without a handler, while the IRQ and
            // SysIntr stay valid. SysIntr() reads the first controller's configuration, so the
            // controller must already have been added.
            SeedIsrInfo(5, rig.SysIntr(), u"", u"");
        }
        ASSERT_EQ(rig.Init(), 0u);
        EXPECT_EQ(platform::LoadedIntChainHandlers(), row.handler ? 1u : 0u);
        // The checks below compare differences from this count, so signals raised during Init do
        // not matter.
        const unsigned before = platform::SysIntrSignals(rig.SysIntr());

        // Another device on the line raises it, and drops it again, while GIS
        // is clear.
        platform::SetInterruptLine(5, true);
        platform::SetInterruptLine(5, false);
        ASSERT_TRUE(rig.Board().WaitInterruptsServiced(5));
        EXPECT_EQ(platform::SysIntrSignals(rig.SysIntr()) - before, row.wakesForAnotherDevice);

        // The controller's own completion wakes it either way.
        CallbackLog log;
        const DWORD index = rig.StartOutput(Pcm(48000, 2, 16), 4096, &log);
        ASSERT_EQ(rig.Controller().SetStreamRun(index, 1), 0u);
        // 512 frames are half of the 1024-frame buffer, hence one completion. The signal count
        // therefore grows by exactly one beyond the other device's share: 0 + 1 with the handler,
        // 1 + 1 without.
        ASSERT_TRUE(rig.Hda().AdvanceFrames(index, 512));
        EXPECT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(platform::SysIntrSignals(rig.SysIntr()) - before, row.wakesForAnotherDevice + 1);
    }
}

// Raises a ring error that belongs to no stream. The interrupt thread must clear the status bits,
// because a bit left set would hold the level-triggered line up and wake the thread again and
// again.
TEST(HdaInterrupt, ControllerStatusWakesTheThreadOnceAndIsCleared) {
    struct Row {
        const char* what;
        void (sim::hda::HdaController::*inject)();
    };
    const Row rows[] = {{"a response ring overrun", &sim::hda::HdaController::InjectRirbOverrun},
                        {"a command ring memory error", &sim::hda::HdaController::InjectCorbMemoryError}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControllerRig rig;
        rig.Add({});
        ASSERT_EQ(rig.Init(), 0u);
        const unsigned before = platform::SysIntrSignals(rig.SysIntr());
        (rig.Hda().*row.inject)();
        // Servicing happens on another thread, so the registers and the line may be looked at only
        // after this wait.
        ASSERT_TRUE(rig.Board().WaitInterruptsServiced(rig.Hda().Config().irq));
        EXPECT_EQ(rig.Hda().Registers().Peek(RIRBSTS::kOffset), 0u);
        EXPECT_EQ(rig.Hda().Registers().Peek(CORBSTS::kOffset), 0u);
        EXPECT_FALSE(rig.Hda().InterruptLine());
        // The idle board wakes nobody afterwards, and verbs still go through.
        ASSERT_TRUE(rig.Hda().Advance(10000));
        EXPECT_EQ(platform::SysIntrSignals(rig.SysIntr()) - before, 1u);
        VerbRecord verb{GetParameterVerb(0, 0, 0x00), 0};
        EXPECT_EQ(rig.Controller().SendVerb(&verb), 0u);
        // The count is still 1 after the verb, so a verb exchange finishes without signalling the
        // interrupt thread.
        EXPECT_EQ(platform::SysIntrSignals(rig.SysIntr()) - before, 1u);
    }
}

}  // namespace
