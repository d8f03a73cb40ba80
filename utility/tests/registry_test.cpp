// The utility's registry key and the image that carries its settings across
// a machine reset.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "utility/escape/escape_client.h"
#include "utility/registry_key.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {
namespace {

// Checks the key wrapper by writing through it and reading back through the platform's own
// registry calls, so that a value must really reach the store under the expected path. Each test
// starts from an emptied registry with the wrapper set to the Rotate key, and tests about another
// key set a new path or make their own wrapper. The later tests follow a flush into its image
// file, load that image again, and at last carry it over a machine reset.
constexpr const char16_t* kRotate = u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\Rotate";

// A file that cannot be opened reads as an empty string, so two missing files would compare equal;
// the flush test therefore asserts first that one of them exists.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Registry : public UtilityBoard {
protected:
    void SetUp() override {
        UtilityBoard::SetUp();
        // After the base's set-up, so that whatever it put in the registry is cleared as well.
        platform::ResetRegistry();
        key_.SetKeyPath(kRotateKey);
    }
    std::string HostFile(const char16_t* boardPath) const { return windowing::HostPath(boardPath); }

    RegistryKey key_;
};

TEST_F(Registry, SetValueCreatesAMissingKeyWhileQueryAndDeleteNeverDo) {
    DWORD value = 7;
    // Both calls return 0 for the missing key, and the 7 must still be there: a failed query
    // leaves the caller's buffer alone.
    EXPECT_EQ(key_.QueryValue(u"OrientationStatus", &value, sizeof value), 0);
    EXPECT_EQ(key_.DeleteValue(u"OrientationStatus"), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(platform::RegistryKeyExists(kRotate));

    const DWORD two = 2;
    EXPECT_EQ(key_.SetValue(u"OrientationStatus", &two, sizeof two, REG_DWORD), 1);
    EXPECT_EQ(platform::GetRegistryDword(kRotate, u"OrientationStatus"), 2u);
    EXPECT_EQ(key_.QueryValue(u"OrientationStatus", &value, sizeof value), 1);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(key_.DeleteValue(u"OrientationStatus"), 1);
    EXPECT_FALSE(platform::GetRegistryValue(kRotate, u"OrientationStatus"));
}

TEST_F(Registry, ATooSmallBufferFailsAndStaysUntouched) {
    const WCHAR name[] = u"A scheme name longer than the buffer";
    key_.SetKeyPath(kGammaKey);
    ASSERT_EQ(key_.SetValue(u"UserSelSchemeName", name, sizeof name, REG_SZ), 1);
    WCHAR small[8];
    // The stored name takes 37 units of 2 bytes with its terminator, 74 bytes against the 16
    // offered here. The filling shows up even a partly copied name.
    std::fill(std::begin(small), std::end(small), u'#');
    EXPECT_EQ(key_.QueryValue(u"UserSelSchemeName", small, sizeof small), 0);
    for (WCHAR c : small) EXPECT_EQ(c, u'#');
}

TEST_F(Registry, TheDriverKeyIsTheSameWithTheLeadingBackslash) {
    RegistryKey driver;
    driver.SetKeyPath(kDisplayDriverKey);
    const DWORD one = 1;
    ASSERT_EQ(driver.SetValue(u"HWOverlayOnIGA2", &one, sizeof one, REG_DWORD), 1);
    EXPECT_EQ(platform::GetRegistryDword(u"Drivers\\Display\\Tamber", u"HWOverlayOnIGA2"), 1u);
}

TEST_F(Registry, ValueNamesEnumerateInOrderAndCloseForgetsTheHandle) {
    key_.SetKeyPath(kGammaSchemesKey);
    // The 4 bytes are one character and its terminator. Warm goes in first, so Cold at index 1
    // means order of creation; sorted by name, Cold would be at 0.
    for (const WCHAR* name : {u"Warm", u"Cold"}) key_.SetValue(name, u"x", 4, REG_SZ);
    WCHAR name[32];
    DWORD type = 0;
    ASSERT_EQ(key_.EnumValueName(1, name, 32, &type), 1);
    EXPECT_EQ(std::u16string(name), u"Cold");
    EXPECT_EQ(type, REG_SZ);
    // Index 2 is one past the two values, and the 0 tells a caller's loop to stop.
    EXPECT_EQ(key_.EnumValueName(2, name, 32, &type), 0);
    EXPECT_NE(key_.Handle(), nullptr);
    EXPECT_EQ(key_.CloseKey(), 1);
    EXPECT_EQ(key_.Handle(), nullptr);
}

TEST_F(Registry, FlushWritesTheImageAndCopiesIt) {
    const DWORD three = 3;
    key_.SetValue(u"OrientationStatus", &three, sizeof three, REG_DWORD);
    key_.FlushRegistry();
    const std::string temp = HostFile(u"\\Temp\\wcereg"), copy = HostFile(u"\\Hard Disk\\wcereg");
    ASSERT_TRUE(std::filesystem::is_regular_file(temp));
    EXPECT_EQ(FileText(copy), FileText(temp));
    // The live registry is emptied first, so the 3 can only come from the copied file.
    platform::ResetRegistry();
    ASSERT_TRUE(platform::LoadRegistryImage(copy));
    EXPECT_EQ(platform::GetRegistryDword(kRotate, u"OrientationStatus"), 3u);
}

TEST_F(Registry, AFailedImageLeavesTheOldCopyUntouched) {
    // A stale image under \Temp must not be copied either.
    const std::string copy = HostFile(u"\\Hard Disk\\wcereg"), temp = HostFile(u"\\Temp\\wcereg");
    // An ofstream does not create missing directories, so they are made before the two files are
    // planted.
    for (const std::string& file : {copy, temp}) std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(copy) << "the image of an earlier boot";
    std::ofstream(temp) << "a stale image";
    wt::SetRegCopyFileFails(true);
    // The 16-bit units 1 and 0 are the four bytes of the DWORD 1 in little-endian order.
    key_.SetValue(u"OrientationStatus", u"\1\0", 4, REG_DWORD);
    key_.FlushRegistry();
    EXPECT_EQ(FileText(copy), "the image of an earlier boot");
    EXPECT_EQ(FileText(temp), "a stale image");
}

// The first boot runs in a process of its own that the reset ends; the next
// boot comes from the image alone.
TEST_F(Registry, AFlushedValueSurvivesAResetAndAnUnflushedOneIsGone) {
    const int first = RunBootInOwnProcess([this] {
        Boot();
        ProtocolVersion = UtilityEscapeClient().GetProtocolVersion();
        DeviceConfigClient.LoadRequestNumbers();
        RegistryKey key;
        key.SetKeyPath(kRotateKey);
        // One value is set before the flush and the other after it, so only the first can be in
        // the image when the restart comes.
        const DWORD kept = 1, lost = 2;
        key.SetValue(u"OrientationStatus", &kept, sizeof kept, REG_DWORD);
        key.FlushRegistry();
        key.SetValue(u"Unflushed", &lost, sizeof lost, REG_DWORD);
        DeviceConfigClient.RestartSystem();
        return Board().MachineResets() == 1 && wt::PumpsHalted() ? 0 : 1;
    });
    // The second boot means nothing unless the first one really ended in a reset, so the test
    // stops here otherwise.
    ASSERT_EQ(first, 0) << "the first boot did not end in a machine reset";
    BootAfterReset();
    EXPECT_EQ(platform::GetRegistryDword(kRotate, u"OrientationStatus"), 1u);
    EXPECT_FALSE(platform::GetRegistryValue(kRotate, u"Unflushed"));
    // The board maker's start mode came through the image too.
    EXPECT_TRUE(platform::GetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayModeNum"));
    // The first reset was counted in the other process; a count here would mean that this boot had
    // reset the machine again.
    EXPECT_EQ(Board().MachineResets(), 0u);
}

}  // namespace
}  // namespace utility_test
