// The driver as the device manager loads it: by name, WAV_Init on the
// active key, the version lines and values, the context it builds, and the
// unload.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "audio/codec/hd_codec.h"
#include "audio/tests/driver_rig.h"
#include "platform/debug.h"
#include "platform/devices.h"
#include "platform/devmgr/devmgr.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// The compiler's stamps: "May  8 2013" and "12:45:44".
const std::string kDate = "[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}";
const std::string kTime = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]";

// The REG_SZ value as written: its type, all its bytes, and the text before
// the first terminator.
struct TextValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    std::string text;
    // Looks at the bytes behind the text and its terminator, two per character: for a text of 4
    // characters it starts at byte 10. With no bytes there it answers true, so callers check the
    // size as well.
    bool ZeroAfterText() const {
        for (size_t i = (text.size() + 1) * sizeof(WCHAR); i < bytes.size(); ++i)
            if (bytes[i] != 0) return false;
        return true;
    }
};

// A missing value comes back as type 0 with no bytes, which fails the callers' checks for REG_SZ
// and for the size instead of stopping the test here.
TextValue StatusValue(const char16_t* name) {
    TextValue value;
    auto stored = platform::GetRegistryValue(kSonoriaStatusKey, name);
    if (!stored) return value;
    value.type = stored->first;
    value.bytes = stored->second;
    // The string value_or returns is a temporary that lives to the end of this statement, long
    // enough for Narrow to read through its pointer.
    value.text = platform::Narrow(platform::GetRegistryString(kSonoriaStatusKey, name).value_or(u"").c_str());
    return value;
}

TEST(DriverLoad, EveryModelStartsWithItsVersionLinesAndUnloadsWritingFailLog) {
    for (unsigned model = 0; model < sim::hda::kModelFixtures; ++model) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        // A new rig for each model also resets the registry, so the FailLog written by the
        // previous model's unload is gone before this load.
        DriverRig rig(model);
        platform::ClearDebugLog();
        ASSERT_TRUE(rig.Load());
        EXPECT_NE(platform::devmgr::DeviceContext(rig.Device()), 0u);
        EXPECT_EQ(rig.Context().codec->CodecModelIndex(), model);

        // The driver version line runs on into the registry version line: it has no line end of its own.
        std::smatch stamp;
        // Kept in a named string because the matches in stamp are iterators into it and are read
        // further down.
        const std::string printed = platform::DebugText();
        // Two groups are captured: 1 is the date and 2 the time. The registry version is empty
        // here, as the rig writes no RegVer, which leaves two spaces before the line end.
        ASSERT_TRUE(std::regex_search(printed, stamp,
                                      std::regex("\\[ZEV HD Audio driver\\] Driver version: 1\\.2, (" + kDate +
                                                 "), (" + kTime + ")\\[ZEV HD Audio driver\\] Registry version:  \n")))
            << printed;
        const TextValue version = StatusValue(u"VERSION");
        EXPECT_EQ(version.type, REG_SZ);
        // The size does not depend on the text: 256 characters of two bytes are stored, and those
        // after the text have to be zero.
        EXPECT_EQ(version.bytes.size(), 512u);
        // The value carries the same date and time as the printed line but its own number, 0.01
        // against 1.2. With the stamps above it would read "0.01, May  8 2013, 12:45:44".
        EXPECT_EQ(version.text, "0.01, " + stamp[1].str() + ", " + stamp[2].str());
        EXPECT_TRUE(version.ZeroAfterText());
        // Has to be checked before Unload, since the library writes FailLog whenever it is
        // unloaded, after a good start too.
        EXPECT_FALSE(platform::GetRegistryValue(kSonoriaStatusKey, u"FailLog"));

        // Unloaded by hand so that FailLog can be read while the rig is still there. The
        // destructor's own Unload then finds no device and does nothing.
        rig.Unload();
        EXPECT_EQ(platform::GetRegistryString(kSonoriaStatusKey, u"FailLog"), u"Driver Load Fail");
    }
}

TEST(DriverLoad, TheRegistryVersionComesFromTheTemplateKeyAndIsEmptyWithoutIt) {
    struct Case {
        const char* what;
        std::optional<std::u16string> regVer;
        std::string text;
    };
    const Case cases[] = {
        {"with RegVer", u"SONORIA-REG 3.4", "SONORIA-REG 3.4"},
        {"without RegVer", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverRig rig(0);
        // Set between the rig's constructor, which empties the registry, and Load, during which
        // the driver copies the text to REGVER.
        if (c.regVer) platform::SetRegistryString(kSonoriaTemplateKey, u"RegVer", *c.regVer);
        platform::ClearDebugLog();
        ASSERT_TRUE(rig.Load());
        EXPECT_NE(platform::DebugText().find("[ZEV HD Audio driver] Registry version: " + c.text + " \n"),
                  std::string::npos);
        const TextValue regver = StatusValue(u"REGVER");
        EXPECT_EQ(regver.type, REG_SZ);
        EXPECT_EQ(regver.bytes.size(), 512u);
        EXPECT_EQ(regver.text, c.text);
        EXPECT_TRUE(regver.ZeroAfterText());
    }
}

TEST(DriverLoad, TheContextKeepsTheHeadphonePinsConnectionCount) {
    for (unsigned model = 0; model < sim::hda::kModelFixtures; ++model) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        DriverRig rig(model);
        ASSERT_TRUE(rig.Load());
        // Role 4 is the headphone pin. Node 0 means that the model has none, and the context must
        // then hold a count of 0.
        const BYTE pin = sim::hda::ModelRoleNode(model, 4);
        const DWORD expected =
            pin ? rig.Hda().Codecs().At(0)->Node(pin)->parameters[sim::hda::kConnectionListLength] : 0;
        if (pin) {
            // Without this a fixture whose pin lists no connections would let the comparison below
            // pass on 0 against 0.
            EXPECT_GT(expected, 0u);
        }
        EXPECT_EQ(rig.Context().hpPinConnectionCount, expected);
    }
}

TEST(DriverLoad, StereoExtensionWinsOverSpeakerFill) {
    struct Case {
        std::optional<DWORD> fill, extend;
        DWORD speakerFill, stereoExtend;
    };
    // With both set, 1 and 1, only the stereo extension stays and the fill becomes 0. A value that
    // stays is kept as it is, 5 or 7, not turned into 1. With neither in the registry both are 0.
    const Case cases[] = {
        {1, 1, 0, 1},
        {5, 0, 5, 0},
        {0, 7, 0, 7},
        {std::nullopt, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        // In the trace 99 stands for a value that is not in the registry; no case uses it as a
        // setting.
        SCOPED_TRACE(testing::Message() << "fill " << c.fill.value_or(99) << ", extend " << c.extend.value_or(99));
        DriverRig rig(0);
        if (c.fill) platform::SetRegistryDword(kSonoriaDeviceKey, u"EnableSpeakerFill", *c.fill);
        if (c.extend) platform::SetRegistryDword(kSonoriaDeviceKey, u"EnableStereoExtend", *c.extend);
        platform::SetRegistryDword(kSonoriaDeviceKey, u"FrontVolCtrlAAPathForAU11", 3);
        ASSERT_TRUE(rig.Load());
        EXPECT_EQ(rig.Context().speakerFill, c.speakerFill);
        EXPECT_EQ(rig.Context().stereoExtend, c.stereoExtend);
        EXPECT_EQ(rig.Context().frontVolCtrlAAPath, 3u);
        // No case writes a buffer size, so this is the size the context has without a setting.
        EXPECT_EQ(rig.Context().bufferSize, 4096u);
    }
}

// The library as the loader sees it, outside the device manager.
TEST(DriverLoad, ExportsOnlyItsEntryPointsAndTheTrivialOnesAnswerAsTheInterfaceExpects) {
    HMODULE module = LoadLibrary(u"Sonoria.dll");
    ASSERT_NE(module, nullptr);
    // The library has to turn off its thread notifications while it is being loaded; nothing else
    // has been called yet.
    EXPECT_TRUE(platform::ThreadLibraryCallsDisabled(module));
    for (const char16_t* name : {u"DllMain", u"WAV_Init", u"WAV_Deinit", u"WAV_Open", u"WAV_Close", u"WAV_IOControl",
                                 u"WAV_Read", u"WAV_Write", u"WAV_Seek", u"WAV_PowerUp", u"WAV_PowerDown"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << platform::Narrow(name);
    // Internal functions must not be reachable by name. The last entry is the mangled name of a
    // member function, as an export of all symbols would show it.
    for (const char16_t* name :
         {u"LogDriverVersion", u"WriteFailLog", u"OpenDeviceKey", u"_ZN14CDriverContext4InitEPKDs"})
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << platform::Narrow(name);

    auto deinit = reinterpret_cast<PFN_STREAM_DEINIT>(GetProcAddress(module, u"WAV_Deinit"));
    auto read = reinterpret_cast<PFN_STREAM_READ>(GetProcAddress(module, u"WAV_Read"));
    auto write = reinterpret_cast<PFN_STREAM_WRITE>(GetProcAddress(module, u"WAV_Write"));
    auto seek = reinterpret_cast<PFN_STREAM_SEEK>(GetProcAddress(module, u"WAV_Seek"));
    auto powerUp = reinterpret_cast<PFN_STREAM_POWER>(GetProcAddress(module, u"WAV_PowerUp"));
    auto powerDown = reinterpret_cast<PFN_STREAM_POWER>(GetProcAddress(module, u"WAV_PowerDown"));
    // The casts keep a null pointer null, so this stops the test before a missing entry point is
    // called.
    ASSERT_TRUE(deinit && read && write && seek && powerUp && powerDown);
    // WAV_Init has not run, so there is no context to pass. These entry points have to answer on 0
    // without using it.
    EXPECT_TRUE(deinit(0));
    char buffer[4] = {};
    EXPECT_EQ(read(0, buffer, sizeof buffer), 0u);
    EXPECT_EQ(write(0, buffer, sizeof buffer), 0u);
    // All bits set is -1 as a DWORD, the interface's answer for a seek that fails.
    EXPECT_EQ(seek(0, 10, 0), 0xFFFFFFFFu);
    powerUp(0);
    powerDown(0);
    FreeLibrary(module);
    EXPECT_EQ(platform::GetRegistryString(kSonoriaStatusKey, u"FailLog"), u"Driver Load Fail");
}

TEST(DriverLoad, OpenHandlesAreIndependentAndEachReachesTheContext) {
    DriverRig rig(0);
    ASSERT_TRUE(rig.Load());
    HANDLE first = platform::devmgr::OpenDevice(rig.Device(), 0, 0);
    HANDLE second = platform::devmgr::OpenDevice(rig.Device(), 0, 0);
    ASSERT_TRUE(first && second);
    DWORD answer = 0, returned = 0;
    // Closed before the second handle is used: if the two shared state that a close tears down,
    // the probe below would fail.
    EXPECT_TRUE(platform::devmgr::CloseDevice(first));
    EXPECT_TRUE(platform::devmgr::DeviceIoControl(second, IOCTL_SONORIA_PROBE, nullptr, 0, &answer, sizeof answer,
                                                  &returned));
    EXPECT_EQ(answer, 0x1234u);
    EXPECT_TRUE(platform::devmgr::CloseDevice(second));
}

}  // namespace
