// A start-up that fails anywhere ends in a clean unload: WAV_Init answers 0,
// the device manager unloads the library, and nothing the driver made is
// left behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "audio/tests/allocation_failure.h"
#include "audio/tests/driver_rig.h"
#include "platform/ddk.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/interrupts.h"
#include "platform/registry.h"
#include "platform/threads.h"

namespace {

constexpr DWORD ERROR_NOT_READY = 21;
const std::string kInitFail = "[ZEV HD Audio driver] DriverContext Object Initialization Fail \r\n";

bool Printed(const std::string& text) { return platform::DebugText().find(text) != std::string::npos; }

// After a failed load: the library was unloaded (its detach wrote FailLog)
// and nothing the driver made is left.
void ExpectNothingLeft(DriverRig& rig) {
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    EXPECT_EQ(platform::GetRegistryString(kSonoriaStatusKey, u"FailLog"), u"Driver Load Fail");
    EXPECT_EQ(platform::LiveCommonBuffers(), 0u);
    EXPECT_EQ(rig.MappingsLeft(), 0u);
    EXPECT_EQ(platform::RunningThreadCount(), 0u);
    EXPECT_EQ(rig.HandlesLeft(), 0u);
    EXPECT_EQ(platform::LoadedIntChainHandlers(), 0u);
}

void DeleteDeviceValue(const char16_t* name) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSonoriaDeviceKey, 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, name), ERROR_SUCCESS);
    RegCloseKey(key);
}

void ExpectCleanFailure(DriverRig& rig) {
    platform::ClearDebugLog();
    EXPECT_FALSE(rig.Load());
    EXPECT_TRUE(Printed(kInitFail));
    ExpectNothingLeft(rig);
}

TEST(DriverStartFailure, WhatTheBoardLacksEndsInACleanUnload) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<DriverRig>()> make;
    };
    const Case cases[] = {
        {"no controller", [] { return DriverRig::WithoutController(); }},
        {"no codec answering", [] { return std::make_unique<DriverRig>(std::nullopt); }},
        {"no RecordSelect",
         [] {
             auto rig = std::make_unique<DriverRig>(0);
             DeleteDeviceValue(u"RecordSelect");
             return rig;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rig = c.make();
        ExpectCleanFailure(*rig);
    }
}

// Every allocation start-up makes, failed in turn: the first is the context
// itself, which fails before anything is printed.
TEST(DriverStartFailure, AnObjectAllocationFailingAtAnyStepEndsInACleanUnload) {
    unsigned failures = 0;
    for (unsigned n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        DriverRig rig(0);
        audio_test::FailNthNothrowNew(n);
        platform::ClearDebugLog();
        const bool loaded = rig.Load();
        audio_test::FailNthNothrowNew(0);
        if (loaded) break;
        ++failures;
        EXPECT_EQ(Printed(kInitFail), n != 1);
        EXPECT_EQ(Printed("Driver version"), n != 1);
        ExpectNothingLeft(rig);
    }
    // The context, the key, the controller, the codec, its widgets and the
    // two mixer arrays at the least.
    EXPECT_GE(failures, 7u);
}

TEST(DriverStartFailure, ACommonBufferFailingAtAnyStepEndsInACleanUnload) {
    unsigned failures = 0;
    for (unsigned n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "common buffer " << n);
        DriverRig rig(0);
        platform::FailNthCommonBuffer(n);
        platform::ClearDebugLog();
        const bool loaded = rig.Load();
        platform::FailNthCommonBuffer(0);
        if (loaded) break;
        ++failures;
        EXPECT_TRUE(Printed(kInitFail));
        ExpectNothingLeft(rig);
    }
    // The rings and the codec's widget table at the least.
    EXPECT_GE(failures, 2u);
}

}  // namespace
