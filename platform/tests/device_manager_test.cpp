// The device manager's caller side with the test stream driver: loading,
// the active key, the driver's entry order, and the frame each waveform and
// mixer call delivers.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/devmgr/audio_api.h"
#include "platform/devmgr/devmgr.h"
#include "platform/error.h"
#include "platform/interrupts.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/tests/modules/stream_driver_log.h"
#include "platform/text.h"

namespace {

using Events = std::vector<std::string>;

constexpr const WCHAR* kDeviceKey = u"Drivers\\BuiltIn\\TestWave";
constexpr const WCHAR* kDriverDll = u"PlatformTestStreamDriver.dll";
// The driver's init reads this value back through the active key, which proves that it found the
// device key it was loaded from.
constexpr DWORD kMarker = 0x00C0FFEE;
// What the test driver stores as its instance at a stream and a mixer open.
constexpr DWORD_PTR kStreamInstance = 0x51A0;
// It differs from the stream instance so that a frame shows which open its dwUser belongs to.
constexpr DWORD_PTR kMixerInstance = 0x31A0;

// The log works both ways: tests read what the driver recorded, and set initAnswer or
// messageResult to choose what it answers next.
stream_driver_log::Log& Log() { return stream_driver_log::Get(); }

// Activation needs both Dll and Prefix; Marker is there for the tests alone. The registry is
// emptied before each test, so this has to run before every activation that should succeed.
void SeedDeviceKey() {
    platform::SetRegistryString(kDeviceKey, u"Dll", kDriverDll);
    platform::SetRegistryString(kDeviceKey, u"Prefix", u"WAV");
    platform::SetRegistryDword(kDeviceKey, u"Marker", kMarker);
}

TEST(StreamDriverLoad, AttachComesBeforeInitAndDetachAfterTheLastUnload) {
    SeedDeviceKey();
    // The log is shared by the whole process, so events of earlier tests must be cleared before
    // the driver is loaded.
    stream_driver_log::Reset();
    HANDLE device = ActivateDeviceEx(kDeviceKey, nullptr, 0, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Log().events, (Events{"attach", "init"}));
    EXPECT_TRUE(Log().threadCallsDisabled);

    // Init got the active key, which names the device key it was loaded from.
    const std::u16string active = platform::devmgr::ActiveKeyPath(device);
    EXPECT_EQ(Log().initPath, active);
    // An rfind limited to position 0 gives 0 only when the text starts with the prefix, so this is
    // a starts-with check that leaves the key's number open.
    EXPECT_EQ(platform::Narrow(active).rfind("Drivers\\Active\\", 0), 0u);
    EXPECT_EQ(platform::GetRegistryString(active, u"Key"), std::u16string(kDeviceKey));
    // The device name is built from the prefix, an index and a colon; the first WAV device is
    // WAV1: here.
    EXPECT_EQ(platform::GetRegistryString(active, u"Name"), std::u16string(u"WAV1:"));
    EXPECT_EQ(Log().deviceKeyMarker, kMarker);
    // What the driver returned from init is kept as its context and belongs to this device handle.
    EXPECT_EQ(platform::devmgr::DeviceContext(device), Log().context);

    // Somebody else holds the library too: deinit comes, detach waits.
    HMODULE extra = LoadLibraryW(kDriverDll);
    ASSERT_NE(extra, nullptr);
    // Deactivation calls deinit and gives up the device manager's own hold on the library. The
    // extra reference keeps the module loaded, so detach is still missing from the events below.
    EXPECT_TRUE(DeactivateDevice(device));
    EXPECT_EQ(Log().events, (Events{"attach", "init", "deinit"}));
    EXPECT_FALSE(platform::RegistryKeyExists(active));
    // This drops the last reference, and only now does the driver see detach.
    EXPECT_TRUE(FreeLibrary(extra));
    EXPECT_EQ(Log().events, (Events{"attach", "init", "deinit", "detach"}));
    // The handle died with the first deactivation, so using it again is refused.
    EXPECT_FALSE(DeactivateDevice(device));
}

TEST(StreamDriverLoad, AnInitAnsweringZeroUnloadsTheDriverAndDropsItsActiveKey) {
    SeedDeviceKey();
    stream_driver_log::Reset();
    // An init answer of 0 means that the driver failed to start, and activation has to undo its
    // steps.
    Log().initAnswer = 0;
    EXPECT_EQ(ActivateDeviceEx(kDeviceKey, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 21u);
    // There is no deinit: a driver whose init failed has nothing to shut down and is only
    // unloaded.
    EXPECT_EQ(Log().events, (Events{"attach", "init", "detach"}));
    // Activation returned no handle to ask for the active key, so the path that the driver noted
    // during init is used instead.
    EXPECT_FALSE(platform::RegistryKeyExists(Log().initPath));
}

TEST(StreamDriverLoad, AKeyWithoutDriverOrPrefixOrLibraryLoadsNothing) {
    stream_driver_log::Reset();
    platform::SetRegistryString(u"Drivers\\BuiltIn\\NoPrefix", u"Dll", kDriverDll);
    // A key without Prefix is refused before the library is touched, as the event list at the end
    // of this test confirms.
    EXPECT_EQ(ActivateDeviceEx(u"Drivers\\BuiltIn\\NoPrefix", nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    platform::SetRegistryString(u"Drivers\\BuiltIn\\NoLibrary", u"Dll", u"NoSuchDriver.dll");
    platform::SetRegistryString(u"Drivers\\BuiltIn\\NoLibrary", u"Prefix", u"WAV");
    EXPECT_EQ(ActivateDeviceEx(u"Drivers\\BuiltIn\\NoLibrary", nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The library is there but has no entry points of this prefix.
    platform::SetRegistryString(u"Drivers\\BuiltIn\\OtherPrefix", u"Dll", kDriverDll);
    platform::SetRegistryString(u"Drivers\\BuiltIn\\OtherPrefix", u"Prefix", u"SER");
    EXPECT_EQ(ActivateDeviceEx(u"Drivers\\BuiltIn\\OtherPrefix", nullptr, 0, nullptr), nullptr);
    // The entry points can be looked up only once the library is loaded, so this failure comes
    // later than the other two and has to unload the library again.
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // The single attach and detach belong to the OtherPrefix attempt; the two before it loaded
    // nothing.
    EXPECT_EQ(Log().events, (Events{"attach", "detach"}));
    EXPECT_EQ(ActivateDeviceEx(u"Drivers\\BuiltIn\\Missing", nullptr, 0, nullptr), nullptr);
}

struct DeviceKeyCase {
    const char* name;
    const WCHAR* activePath;
    bool opens;
};

// GoogleTest finds this function by argument type and prints the row's name in its messages.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const DeviceKeyCase& row, std::ostream* os) { *os << row.name; }

class OpenDeviceKeyPaths : public ::testing::TestWithParam<DeviceKeyCase> {};

// Every row runs against the same set of keys, of which its path picks one. The keys are written
// anew each time because the registry is reset between rows.
TEST_P(OpenDeviceKeyPaths, OpenTheKeyTheActiveKeyNames) {
    platform::SetRegistryDword(kDeviceKey, u"Marker", kMarker);
    platform::SetRegistryString(u"Drivers\\Active\\04", u"Key", kDeviceKey);
    platform::SetRegistryString(u"Drivers\\Active\\05", u"Name", u"WAV1:");
    platform::SetRegistryString(u"Drivers\\Active\\06", u"Key", u"Drivers\\BuiltIn\\Gone");
    platform::SetRegistryString(u"Drivers\\Elsewhere", u"Key", kDeviceKey);
    // Key exists here but is a number, so the lookup has to check the value's type before using it
    // as a path.
    platform::SetRegistryDword(u"Drivers\\Active\\08", u"Key", 4);
    HKEY key = OpenDeviceKey(GetParam().activePath);
    ASSERT_EQ(key != nullptr, GetParam().opens);
    // Rows that expect a refusal end here, since there is no key left to query.
    if (!key) return;
    // The size goes in as the capacity of the buffer and comes back as the number of bytes stored,
    // so it must be set before the query.
    DWORD value = 0, type = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"Marker", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, kMarker);
    RegCloseKey(key);
}

// The key in NotUnderActive carries a valid Key value and still must not open, so being below
// Drivers\Active is a condition of its own. The row names become part of the test names and
// therefore have to be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Paths, OpenDeviceKeyPaths,
                         ::testing::Values(DeviceKeyCase{"ActiveKey", u"Drivers\\Active\\04", true},
                                           DeviceKeyCase{"LeadingBackslash", u"\\Drivers\\Active\\04", true},
                                           DeviceKeyCase{"NoKeyValue", u"Drivers\\Active\\05", false},
                                           DeviceKeyCase{"KeyGone", u"Drivers\\Active\\06", false},
                                           DeviceKeyCase{"KeyNotAString", u"Drivers\\Active\\08", false},
                                           DeviceKeyCase{"NotUnderActive", u"Drivers\\Elsewhere", false},
                                           DeviceKeyCase{"TheDeviceKeyItself", kDeviceKey, false},
                                           DeviceKeyCase{"NoSuchKey", u"Drivers\\Active\\77", false},
                                           DeviceKeyCase{"NoPath", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The client calls -------------------------------------------------------

// Callbacks that reach the client record what they were given.
struct CallbackCall {
    HANDLE handle;
    UINT message;
    DWORD_PTR instance;
    DWORD_PTR param1;
    DWORD_PTR param2;
};
// The callback travels as a plain function address and cannot capture anything, so the calls are
// collected in a global that SetUp clears.
std::vector<CallbackCall> callbacks;
void ClientCallback(HANDLE handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) {
    callbacks.push_back({handle, message, instance, param1, param2});
}

// Gives each test a freshly loaded driver that is also the current audio device, so the waveform
// and mixer calls reach it. Tests compare the driver's log before and after a call to see what was
// delivered.
class ClientCalls : public ::testing::Test {
protected:
    // The order matters: the key has to exist and the log has to be clean before the driver loads,
    // and only an activated device can be made the audio device, which sends the driver its open.
    void SetUp() override {
        SeedDeviceKey();
        stream_driver_log::Reset();
        callbacks.clear();
        device = ActivateDeviceEx(kDeviceKey, nullptr, 0, nullptr);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(platform::devmgr::UseAudioDevice(device));
    }
    // The device is released as the audio device before it is deactivated, so the driver sees
    // close ahead of deinit. A test may already have released it; releasing again does no harm.
    void TearDown() override {
        platform::devmgr::UseAudioDevice(nullptr);
        EXPECT_TRUE(DeactivateDevice(device));
    }

    // Exactly one frame reached the driver since `from`; returns it.
    MMDRV_MESSAGE_PARAMS OnlyFrame(size_t from, DWORD code) {
        // EXPECT is used because GoogleTest's ASSERT macros work only in functions returning void.
        // The check below repeats the condition so that back() is not called on an empty log.
        EXPECT_EQ(Log().messages.size(), from + 1);
        if (Log().messages.size() != from + 1) return {};
        EXPECT_EQ(Log().messages.back().code, code);
        return Log().messages.back().frame;
    }

    HANDLE device = nullptr;
    // The numbers have to agree: 2 channels of 16 bits make 4 bytes per frame, and 48000 frames of
    // 4 bytes make 192000 bytes per second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
};

TEST_F(ClientCalls, OpensHandTheDriverTheirDescriptionAndKeepItsInstance) {
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, 1, &format, reinterpret_cast<DWORD_PTR>(&ClientCallback), 0x77, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    MMDRV_MESSAGE_PARAMS frame = OnlyFrame(0, IOCTL_WAV_MESSAGE);
    EXPECT_EQ(frame.uDeviceId, 1u);
    EXPECT_EQ(frame.uMsg, WODM_OPEN);
    EXPECT_EQ(frame.dwParam2, CALLBACK_FUNCTION);
    // In an open frame dwUser is the address where the driver puts its instance; in later frames
    // it is the instance itself. It is read here after the open has returned, so that storage must
    // outlive the call.
    EXPECT_EQ(*reinterpret_cast<DWORD_PTR*>(frame.dwUser), kStreamInstance);  // where the driver stored it
    const auto* desc = reinterpret_cast<const WAVEOPENDESC*>(frame.dwParam1);
    EXPECT_EQ(desc->hWave, out);
    // The description holds the caller's own format pointer, not the address of a copy.
    EXPECT_EQ(desc->lpFormat, &format);
    EXPECT_EQ(desc->dwCallback, reinterpret_cast<DWORD_PTR>(&ClientCallback));
    EXPECT_EQ(desc->dwInstance, 0x77u);

    // A format query opens nothing and makes no handle.
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveInOpen(&in, 0, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    frame = OnlyFrame(1, IOCTL_WAV_MESSAGE);
    EXPECT_EQ(frame.uMsg, WIDM_OPEN);
    EXPECT_EQ(frame.dwParam2, WAVE_FORMAT_QUERY);
    EXPECT_EQ(in, nullptr);
    // The null handle is turned away before the driver is asked: the mixer open below is still
    // expected to be the third frame.
    EXPECT_EQ(waveInStart(in), MMSYSERR_INVALHANDLE);

    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(&ClientCallback), 0x99, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    frame = OnlyFrame(2, IOCTL_MIX_MESSAGE);
    EXPECT_EQ(frame.uMsg, MXDM_OPEN);
    EXPECT_EQ(frame.dwParam2, CALLBACK_FUNCTION);
    EXPECT_EQ(*reinterpret_cast<DWORD_PTR*>(frame.dwUser), kMixerInstance);
    const auto* mixerDesc = reinterpret_cast<const MIXEROPENDESC*>(frame.dwParam1);
    EXPECT_EQ(mixerDesc->hmx, mixer);
    EXPECT_EQ(mixerDesc->dwCallback, reinterpret_cast<DWORD_PTR>(&ClientCallback));
    EXPECT_EQ(mixerDesc->dwInstance, 0x99u);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
}

// What one call must deliver. The user field is the stream's or mixer's instance for calls on an
// open handle, and 0 for calls that name a device by its number.
struct Expected {
    DWORD code;
    UINT deviceId;
    UINT message;
    DWORD_PTR user;
    DWORD_PTR param1;
    DWORD_PTR param2;
};

TEST_F(ClientCalls, EachCallDeliversExactlyItsFrame) {
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    HMIXER mixer = nullptr;
    // Three different device numbers, 1, 2 and 0, let each row show that the frame went to the
    // device its handle was opened on.
    ASSERT_EQ(waveOutOpen(&out, 1, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInOpen(&in, 2, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);

    WAVEHDR header{};
    MMTIME time{};
    DWORD volume = 0;
    WAVEOUTCAPS outCaps{};
    WAVEINCAPS inCaps{};
    MIXERCAPS mixerCaps{};
    MIXERLINE line{};
    MIXERLINECONTROLS controls{};
    MIXERCONTROLDETAILS details{};
    // Pointers travel in the frame as integers, so the expected addresses are converted in the
    // same way.
    auto at = [](const void* p) { return reinterpret_cast<DWORD_PTR>(p); };
    const UINT hdr = sizeof(WAVEHDR);
    const UINT mmt = sizeof(MMTIME);
    constexpr DWORD W = IOCTL_WAV_MESSAGE;
    constexpr DWORD M = IOCTL_MIX_MESSAGE;
    // The rows run from top to bottom on shared handles and records, so those that close a handle
    // come after the others that use it. Reading a volume passes an address, while setting one
    // passes the value itself. An output handle of 1 is no open stream but a device number, hence
    // its user field of 0.
    const std::vector<std::pair<std::function<MMRESULT()>, Expected>> rows = {
        {[&] { return waveOutPrepareHeader(out, &header, hdr); },
         {W, 1, WODM_PREPARE, kStreamInstance, at(&header), hdr}},
        {[&] { return waveOutWrite(out, &header, hdr); }, {W, 1, WODM_WRITE, kStreamInstance, at(&header), hdr}},
        {[&] { return waveOutPause(out); }, {W, 1, WODM_PAUSE, kStreamInstance, 0, 0}},
        {[&] { return waveOutRestart(out); }, {W, 1, WODM_RESTART, kStreamInstance, 0, 0}},
        {[&] { return waveOutReset(out); }, {W, 1, WODM_RESET, kStreamInstance, 0, 0}},
        {[&] { return waveOutGetPosition(out, &time, mmt); }, {W, 1, WODM_GETPOS, kStreamInstance, at(&time), mmt}},
        {[&] { return waveOutGetVolume(out, &volume); }, {W, 1, WODM_GETVOLUME, kStreamInstance, at(&volume), 0}},
        {[&] { return waveOutSetVolume(out, 0x80004000); }, {W, 1, WODM_SETVOLUME, kStreamInstance, 0x80004000, 0}},
        {[&] { return waveOutSetVolume(reinterpret_cast<HWAVEOUT>(uintptr_t{1}), 0xFFFF); },
         {W, 1, WODM_SETVOLUME, 0, 0xFFFF, 0}},
        {[&] { return waveOutGetDevCaps(1, &outCaps, sizeof outCaps); },
         {W, 1, WODM_GETDEVCAPS, 0, at(&outCaps), sizeof outCaps}},
        {[&] { return waveOutUnprepareHeader(out, &header, hdr); },
         {W, 1, WODM_UNPREPARE, kStreamInstance, at(&header), hdr}},
        {[&] { return waveInPrepareHeader(in, &header, hdr); },
         {W, 2, WIDM_PREPARE, kStreamInstance, at(&header), hdr}},
        {[&] { return waveInAddBuffer(in, &header, hdr); }, {W, 2, WIDM_ADDBUFFER, kStreamInstance, at(&header), hdr}},
        {[&] { return waveInStart(in); }, {W, 2, WIDM_START, kStreamInstance, 0, 0}},
        {[&] { return waveInStop(in); }, {W, 2, WIDM_STOP, kStreamInstance, 0, 0}},
        {[&] { return waveInReset(in); }, {W, 2, WIDM_RESET, kStreamInstance, 0, 0}},
        {[&] { return waveInGetPosition(in, &time, mmt); }, {W, 2, WIDM_GETPOS, kStreamInstance, at(&time), mmt}},
        {[&] { return waveInGetDevCaps(2, &inCaps, sizeof inCaps); },
         {W, 2, WIDM_GETDEVCAPS, 0, at(&inCaps), sizeof inCaps}},
        {[&] { return waveInUnprepareHeader(in, &header, hdr); },
         {W, 2, WIDM_UNPREPARE, kStreamInstance, at(&header), hdr}},
        {[&] { return waveInClose(in); }, {W, 2, WIDM_CLOSE, kStreamInstance, 0, 0}},
        {[&] { return waveOutClose(out); }, {W, 1, WODM_CLOSE, kStreamInstance, 0, 0}},
        {[&] { return mixerGetDevCaps(0, &mixerCaps, sizeof mixerCaps); },
         {M, 0, MXDM_GETDEVCAPS, 0, at(&mixerCaps), sizeof mixerCaps}},
        {[&] { return mixerGetLineInfo(mixer, &line, MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_HMIXER); },
         {M, 0, MXDM_GETLINEINFO, kMixerInstance, at(&line), MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_HMIXER}},
        {[&] { return mixerGetLineControls(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYID); },
         {M, 0, MXDM_GETLINECONTROLS, kMixerInstance, at(&controls), MIXER_GETLINECONTROLSF_ONEBYID}},
        {[&] { return mixerGetControlDetails(mixer, &details, MIXER_GETCONTROLDETAILSF_LISTTEXT); },
         {M, 0, MXDM_GETCONTROLDETAILS, kMixerInstance, at(&details), MIXER_GETCONTROLDETAILSF_LISTTEXT}},
        {[&] { return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE); },
         {M, 0, MXDM_SETCONTROLDETAILS, kMixerInstance, at(&details), MIXER_SETCONTROLDETAILSF_VALUE}},
        {[&] { return mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_DESTINATION); },
         {M, 0, MXDM_GETLINEINFO, 0, at(&line), MIXER_GETLINEINFOF_DESTINATION}},
        {[&] { return mixerClose(mixer); }, {M, 0, MXDM_CLOSE, kMixerInstance, 0, kMixerInstance}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Expected& want = rows[i].second;
        const size_t from = Log().messages.size();
        // Row i answers 100 + i, so each row expects a different result and a call that returned a
        // fixed or stale code would be noticed. No answer is 0, which means that the closes in the
        // table count as refused.
        Log().messageResult = static_cast<MMRESULT>(100 + i);  // the driver's answer is the call's result
        EXPECT_EQ(rows[i].first(), 100 + i);
        const MMDRV_MESSAGE_PARAMS frame = OnlyFrame(from, want.code);
        EXPECT_EQ(frame.uDeviceId, want.deviceId);
        EXPECT_EQ(frame.uMsg, want.message);
        EXPECT_EQ(frame.dwUser, want.user);
        EXPECT_EQ(frame.dwParam1, want.param1);
        EXPECT_EQ(frame.dwParam2, want.param2);
    }
    // A close the driver refused (answer not 0) keeps the handle.
    Log().messageResult = MMSYSERR_NOERROR;
    // The table already tried to close this handle, and the driver refused. Now it answers 0, the
    // close succeeds and the handle becomes invalid for the second try.
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
}

TEST_F(ClientCalls, PreparedFlagFollowsTheDriversAnswer) {
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    WAVEHDR header{};
    EXPECT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    // The client side sets this flag once the driver has answered 0; the unprepare below clears it
    // in the same way.
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(waveOutUnprepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, 0u);
    Log().messageResult = MMSYSERR_NOMEM;
    EXPECT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOMEM);
    // The driver refused, so the header must not look prepared.
    EXPECT_EQ(header.dwFlags, 0u);
    // A size one byte short is rejected with its own error although the driver is still set to
    // answer MMSYSERR_NOMEM, so the size check does not depend on the driver.
    EXPECT_EQ(waveOutPrepareHeader(out, &header, sizeof header - 1), MMSYSERR_INVALPARAM);
    Log().messageResult = MMSYSERR_NOERROR;
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(ClientCalls, CallbacksTheDriverMakesReachTheClientsFunction) {
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, 0, &format, reinterpret_cast<DWORD_PTR>(&ClientCallback), 0x1234, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    WAVEHDR header{};
    EXPECT_EQ(waveOutWrite(out, &header, sizeof header), MMSYSERR_NOERROR);
    // The test driver reports the buffer as done during the write itself, so no waiting is needed.
    // A count of one also shows that the open made no callback. ASSERT protects the indexing that
    // follows.
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].handle, out);
    EXPECT_EQ(callbacks[0].message, WOM_DONE);
    EXPECT_EQ(callbacks[0].instance, 0x1234u);
    // The client gets the address of its own header back and can tell by it which buffer is
    // finished.
    EXPECT_EQ(callbacks[0].param1, reinterpret_cast<DWORD_PTR>(&header));

    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(&ClientCallback), 0x5678, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS details{};
    details.dwControlID = 11;
    // Mixer calls take a general mixer object, so the open handle is cast to that type.
    EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[1].handle, mixer);
    EXPECT_EQ(callbacks[1].message, MM_MIXM_CONTROL_CHANGE);
    // A control change carries the number of the control, the 11 set above, and not a pointer to
    // the details.
    EXPECT_EQ(callbacks[1].param1, 11u);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
}

TEST_F(ClientCalls, OpenAndCloseOfTheDeviceFrameTheCallsAndWithoutADeviceNothingIsSent) {
    // The open comes from UseAudioDevice in SetUp, not from a waveform call.
    EXPECT_EQ(Log().events, (Events{"attach", "init", "open"}));
    platform::devmgr::UseAudioDevice(nullptr);
    EXPECT_EQ(Log().events, (Events{"attach", "init", "open", "close"}));
    // With no audio device there is no driver to ask, so the count is 0 and the capability query
    // fails on the client side.
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    WAVEOUTCAPS caps{};
    EXPECT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NODRIVER);
    // Opening and closing the device are entry points of their own and leave no message in the
    // log.
    EXPECT_TRUE(Log().messages.empty());
}

// ---- Records ----------------------------------------------------------------

TEST(Records, KeepTheBoardsSizesAndPointerFieldsArePointerSized) {
    // Sizes of the records as the board lays them out.
    EXPECT_EQ(sizeof(MIXERCONTROL), 228u);
    EXPECT_EQ(sizeof(DDKISRINFO), 268u);
    EXPECT_EQ(sizeof(WAVEFORMATEX), 18u);
    // The fields add up to 18 bytes. Natural alignment would pad the record to 20, so this holds
    // only while it stays packed.
    EXPECT_EQ(sizeof(WAVEFORMATEXTENSIBLE), 40u);
    // After the 18 bytes of the base format come 2 bytes of sample data and a 4-byte channel mask,
    // which puts SubFormat at 24; its 16 bytes complete the 40.
    EXPECT_EQ(offsetof(WAVEFORMATEXTENSIBLE, SubFormat), 24u);
    EXPECT_EQ(sizeof(MMTIME), 12u);
    EXPECT_EQ(sizeof(WAVEOUTCAPS), 84u);
    EXPECT_EQ(sizeof(WAVEINCAPS), 80u);
    EXPECT_EQ(sizeof(WAVEOUTEXTCAPS), 28u);
    EXPECT_EQ(sizeof(MIXERCAPS), 80u);
    EXPECT_EQ(sizeof(MIXERLINE), 280u);
    // Target starts at 200 and the record ends at 280, which leaves 80 bytes for it. A field
    // before it that grew to pointer size would move this offset.
    EXPECT_EQ(offsetof(MIXERLINE, Target), 200u);
    EXPECT_EQ(offsetof(MIXERCONTROL, Bounds), 180u);
    // Bounds takes 24 bytes, from 180 to 204, and Metrics another 24 up to the record's end at
    // 228.
    EXPECT_EQ(offsetof(MIXERCONTROL, Metrics), 204u);
    EXPECT_EQ(sizeof(MIXERCONTROLDETAILS_LISTTEXT), 136u);
    // What carries a pointer holds one on this host.
    EXPECT_EQ(sizeof(MMDRV_MESSAGE_PARAMS::dwUser), sizeof(void*));
    // The client calls send the addresses of headers and descriptions through these fields, and a
    // 32-bit field would cut off the upper half of a 64-bit address.
    EXPECT_EQ(sizeof(MMDRV_MESSAGE_PARAMS::dwParam1), sizeof(void*));
    EXPECT_EQ(sizeof(MMDRV_MESSAGE_PARAMS::dwParam2), sizeof(void*));
    EXPECT_EQ(sizeof(WAVEOPENDESC::dwCallback), sizeof(void*));
    EXPECT_EQ(sizeof(WAVEOPENDESC::dwInstance), sizeof(void*));
    EXPECT_EQ(sizeof(WAVEHDR::lpNext), sizeof(void*));
    EXPECT_EQ(sizeof(WAVEHDR::reserved), sizeof(void*));
    EXPECT_EQ(sizeof(MIXEROPENDESC::dwCallback), sizeof(void*));
    EXPECT_EQ(sizeof(GIISR_INFO::PortAddr), sizeof(void*));
    // Written out in full so that the header's constant is compared with an independent copy. Its
    // first field, 1, equals the WAVE_FORMAT_PCM tag.
    const GUID pcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    EXPECT_EQ(KSDATAFORMAT_SUBTYPE_PCM, pcm);
}

}  // namespace
