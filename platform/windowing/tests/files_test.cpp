// The board's files: the registry image written to a board path, file
// copies, module names, and the fault switches tests use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"

namespace {

namespace wt = windowing::testing;
// Each test that touches the registry works on this key, and the fault test relies on it lying
// under the Lumo key that it blocks.
constexpr const char16_t* kRotateKey = u"\\System\\CurrentControlSet\\Services\\Quarn\\Lumo\\Rotate";

// Each test starts from an empty registry and a board folder that does not exist yet, so a file
// found below `root` was put there by the test itself.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from deleting each other's
        // folder. Tests within one process share the name, which is why the folder is removed
        // before each test as well as after it.
        root = std::filesystem::path(::testing::TempDir()) / ("board-files-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        windowing::ResetWindowing();
        windowing::SetFileRoot(root.string());
        platform::ResetRegistry();
    }
    void TearDown() override {
        std::filesystem::remove_all(root);
        platform::ResetRegistry();
    }
    // Creates the key when it is missing, so it works on the freshly reset registry as well as on
    // a later change. A failed ASSERT here leaves only this helper, and the calling test carries
    // on.
    static void SetOrientation(DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRotateKey, 0, u"", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"OrientationStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::filesystem::path root;
};

TEST_F(Files, RegistryImageWrittenToABoardPathReadsBackEqual) {
    SetOrientation(1);
    ASSERT_TRUE(RegCopyFile(u"\\Temp\\wcereg"));
    const std::string host = windowing::HostPath(u"\\Temp\\wcereg");
    EXPECT_EQ(host, (root / "Temp" / "wcereg").string());
    // Taken while the value is still 1. The live value then becomes 3, so the comparison can only
    // hold if loading the image really replaces the registry's content.
    const std::string saved = platform::SaveRegText();
    SetOrientation(3);
    ASSERT_TRUE(platform::LoadRegistryImage(host));
    EXPECT_EQ(platform::SaveRegText(), saved);
    EXPECT_EQ(platform::GetRegistryDword(kRotateKey, u"OrientationStatus"), 1u);
}

TEST_F(Files, CopyOverwritesUnlessAskedNotTo) {
    SetOrientation(1);
    ASSERT_TRUE(RegCopyFile(u"\\Temp\\wcereg"));
    ASSERT_TRUE(CopyFileW(u"\\Temp\\wcereg", u"\\Hard Disk\\wcereg", FALSE));
    // The second round puts 2 in the source over a destination that holds 1. The live value is
    // then set to 0, so the 2 read at the end can only come from the overwritten copy.
    SetOrientation(2);
    ASSERT_TRUE(RegCopyFile(u"\\Temp\\wcereg"));
    ASSERT_TRUE(CopyFileW(u"\\Temp\\wcereg", u"\\Hard Disk\\wcereg", FALSE));
    SetOrientation(0);
    ASSERT_TRUE(platform::LoadRegistryImage(windowing::HostPath(u"\\Hard Disk\\wcereg")));
    EXPECT_EQ(platform::GetRegistryDword(kRotateKey, u"OrientationStatus"), 2u);
    // TRUE forbids overwriting, and the destination exists from the copies above. Error 80 is
    // ERROR_FILE_EXISTS.
    EXPECT_FALSE(CopyFileW(u"\\Temp\\wcereg", u"\\Hard Disk\\wcereg", TRUE));
    EXPECT_EQ(GetLastError(), 80u);
    EXPECT_FALSE(CopyFileW(u"\\Temp\\none", u"\\Hard Disk\\none", FALSE));
}

TEST_F(Files, BoardPathsStayInsideTheirFolders) {
    // An empty result means the path is refused: parent steps with either kind of slash, a missing
    // file name, no leading backslash, an unknown folder, a doubled backslash, or a folder alone.
    for (const char16_t* path : {u"\\Temp\\..\\..\\etc\\passwd", u"\\Temp\\", u"Temp\\x", u"\\Elsewhere\\x",
                                 u"\\Temp\\a/../../b", u"\\Temp\\\\x", u"\\Windows"})
        EXPECT_EQ(windowing::HostPath(path), "") << platform::Narrow(path);
    EXPECT_FALSE(RegCopyFile(u"\\Temp\\..\\wcereg"));
    // This is where the path above would land if its parent step were followed out of Temp.
    EXPECT_FALSE(std::filesystem::exists(root / "wcereg"));
}

TEST_F(Files, EachFaultSwitchFailsItsCallAndChangesNothing) {
    SetOrientation(1);
    wt::SetRegCopyFileFails(true);
    EXPECT_FALSE(RegCopyFile(u"\\Temp\\wcereg"));
    EXPECT_FALSE(std::filesystem::exists(windowing::HostPath(u"\\Temp\\wcereg")));
    wt::SetRegCopyFileFails(false);

    // The comparison with this snapshot further down shows that the refused writes left no
    // half-made key or value behind.
    const std::string before = platform::SaveRegText();
    platform::SetRegistryWriteFault(u"\\System\\CurrentControlSet\\Services\\Quarn\\Lumo");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA\\Schemes",
                              0, u"", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    // The fault refuses writes only: an existing key below the blocked one still opens, and
    // setting its value is what fails.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRotateKey, 0, 0, &key), ERROR_SUCCESS);
    const DWORD three = 3;
    EXPECT_EQ(RegSetValueExW(key, u"OrientationStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 4),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
    // A key beside it is not under the fault.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Services\\Quarn\\LumoX", 0, u"", 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The neighbouring key was really created, so it has to go again before the registry text can
    // equal the snapshot.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Services\\Quarn\\LumoX");
    EXPECT_EQ(platform::SaveRegText(), before);
    platform::SetRegistryWriteFault(u"");
    SetOrientation(3);
    EXPECT_EQ(platform::GetRegistryDword(kRotateKey, u"OrientationStatus"), 3u);
}

TEST_F(Files, ModuleFileNameIsTheBoardPathCutToTheBuffer) {
    HMODULE module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10000));
    WCHAR name[260];
    EXPECT_EQ(GetModuleFileNameW(module, name, 260), 0u);
    windowing::SetModuleFileName(module, u"\\Windows\\Moncalo.exe");
    // The count leaves out the terminator: 8 characters for the folder, 1 backslash and 11 for the
    // file name make 20.
    EXPECT_EQ(GetModuleFileNameW(module, name, 260), 20u);
    EXPECT_EQ(std::u16string(name), u"\\Windows\\Moncalo.exe");
    // A buffer of 8 holds 7 characters and the terminator. The result equals the buffer size,
    // which is how a caller notices the cut.
    EXPECT_EQ(GetModuleFileNameW(module, name, 8), 8u);
    EXPECT_EQ(std::u16string(name), u"\\Window");
}

}  // namespace

namespace {

// The utility's own version as it reads it: the translation first, then the
// FileVersion string under the sub-block the translation names.
std::u16string ReadFileVersion(const char16_t* file, DWORD cut = 0) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0) return u"none";
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(file, handle, cut ? cut : size, block.data())) return u"none";
    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &length) || length != 4)
        return u"no translation";
    // The translation is two little-endian words, so each pair of bytes is swapped for printing:
    // 0x0404 and 0x04B0 lie in memory as 04 04 B0 04 and give "040404b0".
    const auto* t = static_cast<const BYTE*>(translation);
    const std::u16string sub =
        platform::FormatWide(u"\\StringFileInfo\\%02x%02x%02x%02x\\FileVersion", t[1], t[0], t[3], t[2]);
    void* value = nullptr;
    if (!VerQueryValueW(block.data(), sub.c_str(), &value, &length)) return u"no value";
    // The value points into `block`, so the text is copied out before the block is freed on
    // return.
    return std::u16string(static_cast<const char16_t*>(value));
}

TEST_F(Files, VersionBlockAnswersTheSubBlockItsTranslationNames) {
    windowing::SetFileVersion(u"\\Windows\\Moncalo.exe",
                              {0x0404, 0x04B0, {{u"ProductName", u"Moncalo"}, {u"FileVersion", u"1.00.0065"}}});
    // The path differs from the registered one in case only, and must still find it.
    EXPECT_EQ(ReadFileVersion(u"\\windows\\moncalo.exe"), u"1.00.0065");
    // Cut short, the block is still read only as far as it goes.
    EXPECT_EQ(ReadFileVersion(u"\\Windows\\Moncalo.exe", 40), u"no value");
    windowing::RemoveFileVersion(u"\\Windows\\Moncalo.exe");
    EXPECT_EQ(ReadFileVersion(u"\\Windows\\Moncalo.exe"), u"none");
}

}  // namespace
