// The .reg text format board makers ship, and the registry image file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/registry.h"
#include "platform/text.h"

namespace {

// The running test's name goes into the path, so two tests that both ask for "wcereg" get
// different files. Call it inside a test body: elsewhere current_test_info() returns null.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Binary mode keeps zero bytes and line ends as given, which the registry images need. Truncation
// lets a loop reuse one path, and the stream closes on return, so a loader sees the complete
// bytes.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Written exactly as SaveRegFile writes, so the saved file must equal it.
const char kCanonical[] =
    "REGEDIT4\n"
    "\n"
    "[HKEY_CURRENT_USER\\ControlPanel]\n"
    "\"Zones\"=dword:ffffffff\n"
    "\n"
    "[HKEY_LOCAL_MACHINE]\n"
    "\"RootValue\"=dword:00000007\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Drivers]\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\Display]\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\Display\\Tamber]\n"
    "\"SetModeByEDID\"=dword:00000001\n"
    "\"PreferBpp\"=dword:00000020\n"
    "\"ShowImgDLL\"=\"\\\\Windows\\\\Paint \\\"v2\\\".dll\"\n"
    "@=\"Tamber \xC3\xA9\xC3\xA9\"\n"
    "\"Edid\"=hex:00,ff,ff,ff,ff,ff,ff,00,4c,2d,01,00,00,00,00,00,01,10,01,03,0e,22,1b,78,\\\n"
    "  2a,ee,91,a3,54\n"
    "\"Monitors\"=multi_sz:\"CRT\",\"DVI 2\"\n"
    "\"NoStrings\"=multi_sz:\n"
    "\"Unterminated\"=hex(7):61,00\n"
    "\"Path\"=hex(2):25,00,00,00\n"
    "\"ShortDword\"=hex(4):01,02\n"
    "\"Empty\"=hex:\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Drivers\\Display\\Tamber\\Gamma]\n"
    "\"GammaValue0\"=dword:00000000\n"
    "\n";

// Returns 0xBADBAD for a missing key, a missing value or a type other than REG_DWORD, so that a
// test can compare the result directly.
DWORD QueryDword(const WCHAR* key, const WCHAR* name) {
    HKEY h = nullptr;
    DWORD value = 0xDEADBEEF, size = 4, type = 0;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, 0, &h) != ERROR_SUCCESS) return 0xBADBAD;
    LONG r = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : 0xBADBAD;
}

// A missing key, a missing value and a value over 256 bytes come back as an empty vector, just
// like a value without data. With a missing key the type is not written either.
std::vector<BYTE> QueryBytes(const WCHAR* key, const WCHAR* name, DWORD* type) {
    HKEY h = nullptr;
    std::vector<BYTE> data(256);
    DWORD size = static_cast<DWORD>(data.size());
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, 0, &h) != ERROR_SUCCESS) return {};
    LONG r = RegQueryValueEx(h, name, nullptr, type, data.data(), &size);
    RegCloseKey(h);
    data.resize(r == ERROR_SUCCESS ? size : 0);
    return data;
}

// Puts the low byte of each UTF-16 unit first, as the registry stores strings: 0x00E9 becomes E9
// 00. No terminator is added, so callers append the zeros they expect.
std::vector<BYTE> Wide(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (WCHAR c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

// The registry has to be empty at the start, since a leftover key would turn up in the saved file
// and break the comparison with kCanonical. The values are checked before saving, so that matching
// mistakes in loader and saver cannot cancel out.
TEST(RegFile, LoadsReadsBackAndSavesToAnEqualFile) {
    std::string in = TempPath("in.reg");
    std::string out = TempPath("out.reg");
    WriteFile(in, kCanonical);
    std::string error;
    ASSERT_TRUE(platform::LoadRegFile(in, &error)) << error;

    const WCHAR* tamber = u"Drivers\\Display\\Tamber";
    EXPECT_EQ(QueryDword(tamber, u"SetModeByEDID"), 1u);
    EXPECT_EQ(QueryDword(tamber, u"PreferBpp"), 32u);
    EXPECT_EQ(QueryDword(u"Drivers\\Display\\Tamber\\Gamma", u"GammaValue0"), 0u);
    DWORD type = 0;
    EXPECT_EQ(QueryBytes(tamber, u"ShowImgDLL", &type), Wide(std::u16string(u"\\Windows\\Paint \"v2\".dll") + u'\0'));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(QueryBytes(tamber, nullptr, &type), Wide(std::u16string(u"Tamber \u00e9\u00e9") + u'\0'));
    // The length is given because the literal holds zeros: 3 + 1 units for CRT, 5 + 1 for DVI 2
    // and 1 to close the list make 11.
    EXPECT_EQ(QueryBytes(tamber, u"Monitors", &type), Wide(std::u16string(u"CRT\0DVI 2\0\0", 11)));
    EXPECT_EQ(type, REG_MULTI_SZ);
    // An empty list is stored as its closing zero, two bytes, not as a value without data.
    EXPECT_EQ(QueryBytes(tamber, u"NoStrings", &type), (std::vector<BYTE>{0, 0}));
    std::vector<BYTE> edid = QueryBytes(tamber, u"Edid", &type);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(edid.size(), 29u);
    EXPECT_EQ(edid[1], 0xFF);
    EXPECT_EQ(edid[24], 0x2A);
    // Two bytes do not fit the dword: form, so the file gives the type by number; the loader must
    // not pad the value to four bytes.
    EXPECT_EQ(QueryBytes(tamber, u"ShortDword", &type), (std::vector<BYTE>{1, 2}));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(QueryBytes(tamber, u"Empty", &type).size(), 0u);

    ASSERT_TRUE(platform::SaveRegFile(out, &error)) << error;
    EXPECT_EQ(ReadFile(out), kCanonical);
    EXPECT_TRUE(platform::RegistryWriteLog().empty());  // loading is not the driver writing
}

TEST(RegFile, ReadsTheLooseFormsBoardFilesUse) {
    // Gives the two deletions in the text something to remove; without these seeds the last checks
    // would pass even if deletions were ignored.
    platform::SetRegistryDword(u"Drivers\\Old", u"Gone", 1);
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"Stale", 1);
    std::string text =
        "\xEF\xBB\xBF; display settings for the board\r\n"
        "\r\n"
        "  [HKLM\\drivers\\display\\TAMBER]   ; the driver's key\r\n"
        "\"IsMobile\" = dword:1 ; short form\r\n"
        "\"Code\"=hex:01,02,\\\r\n"
        "    03 ,04 ; continued\r\n"
        "\"Expand\"=hex(2):41,00,00,00\r\n"
        "\"Stale\"=-\r\n"
        "[-HKEY_LOCAL_MACHINE\\Drivers\\Old]\r\n"
        "[HKEY_LOCAL_MACHINE\\Drivers\\Display\\Tamber]\r\n"
        "\"IsMobile\"=dword:00000002\r\n";
    std::string error;
    ASSERT_TRUE(platform::LoadRegText(text, "board.reg", &error)) << error;
    // The text sets IsMobile to 1 under HKLM and TAMBER, then to 2 under the full root name in
    // another case. Reading 2 shows that both headers lead to one key and that the later line
    // wins.
    EXPECT_EQ(platform::GetRegistryDword(u"Drivers\\Display\\Tamber", u"IsMobile"), 2u);
    EXPECT_EQ(platform::GetRegistryValue(u"Drivers\\Display\\Tamber", u"Code"),
              std::make_pair(REG_BINARY, std::vector<BYTE>{1, 2, 3, 4}));
    EXPECT_EQ(platform::GetRegistryValue(u"Drivers\\Display\\Tamber", u"Expand")->first, REG_EXPAND_SZ);
    EXPECT_FALSE(platform::GetRegistryValue(u"Drivers\\Display\\Tamber", u"Stale"));
    EXPECT_FALSE(platform::RegistryKeyExists(u"Drivers\\Old"));
}

TEST(RegFile, ReadsUtf16FilesWithTheirByteOrderMark) {
    std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"N\"=\"\u00e9\"\r\n";
    // The bytes are put together by hand, so the text is little-endian on any host: the mark FF
    // FE, then low byte before high.
    std::string bytes = "\xFF\xFE";
    for (WCHAR c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    std::string error;
    ASSERT_TRUE(platform::LoadRegText(bytes, "utf16.reg", &error)) << error;
    EXPECT_EQ(platform::GetRegistryString(u"A", u"N"), u"\u00e9");
}

// A text to refuse, the line of its fault counted from 1 within that text, and a part of the
// expected message, which is searched for and not compared whole.
struct BadFile {
    const char* text;
    int line;
    const char* what;
};

TEST(RegFile, KeyNamesWithSpacesAtTheirEndsLoadBackAsSaved) {
    platform::SetRegistryDword(u"Drivers \\ Display\\Tamber ", u"X", 1);
    const std::string saved = platform::SaveRegText();
    // Without the reset the keys would still be there and the load would prove nothing.
    platform::ResetRegistry();
    std::string error;
    ASSERT_TRUE(platform::LoadRegText(saved, "saved.reg", &error)) << error;
    EXPECT_EQ(platform::GetRegistryDword(u"Drivers \\ Display\\Tamber ", u"X"), 1u);
    // Trimming names on load would create Drivers without its trailing space, so its absence shows
    // that the spaces survived.
    EXPECT_FALSE(platform::RegistryKeyExists(u"Drivers"));
    EXPECT_EQ(platform::SaveRegText(), saved);
}

TEST(RegFile, AMalformedFileIsRefusedWithItsLineAndChangesNothing) {
    const BadFile cases[] = {
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=dword:123456789\n", 2, "dword needs 1 to 8 hex digits"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=dword:12g4\n", 2, "dword needs"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\n; fine\n\"X\"=hex:01,2x3\n", 4, "bad hex byte"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=hex:01,\n", 2, "bad hex byte"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=hex:01,\\", 2, "continues past the end"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"open\n", 2, "missing closing"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"a\\tb\"\n", 2, "unknown escape"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"a\" junk\n", 2, "unexpected text after the value"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\" dword:1\n", 2, "missing '='"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=qword:1\n", 2, "unknown value data"},
        {"[HKEY_LOCAL_MACHINE\\A]\n\"X\"=multi_sz:\"a\",\n", 2, "ends with ','"},
        {"[-HKEY_LOCAL_MACHINE\\A]\n\"X\"=dword:1\n", 2, "value under a deleted key"},
        {"[HKEY_LOCAL_MACHINE\\A\n", 1, "missing ']'"},
        {"[HKEY_NOWHERE\\A]\n", 1, "unknown root key 'HKEY_NOWHERE'"},
        {"[HKEY_LOCAL_MACHINE\\A\\\\B]\n", 1, "empty key name"},
        {"[-HKEY_LOCAL_MACHINE]\n", 1, "a root key cannot be deleted"},
        {"[HKEY_LOCAL_MACHINE\\A]\nREGEDIT4\n", 2, "unexpected text"},
        {"#if BSP_TAMBER\n", 1, "unexpected text"},
    };
    platform::SetRegistryDword(u"A", u"Kept", 9);
    platform::SetRegistryDword(u"Victim\\Sub", u"V", 1);
    const std::string before = platform::SaveRegText();
    for (const BadFile& c : cases) {
        // Good lines ahead of the bad one would change the registry if applied.
        std::string text =
            std::string("[-HKEY_LOCAL_MACHINE\\Victim]\n[HKEY_LOCAL_MACHINE\\A]\n\"Kept\"=dword:0\n") + c.text;
        std::string path = TempPath("bad.reg");
        WriteFile(path, text);
        std::string error;
        EXPECT_FALSE(platform::LoadRegFile(path, &error)) << c.text;
        EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line + 3) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        EXPECT_EQ(platform::SaveRegText(), before) << c.text;
    }
    std::string error;
    EXPECT_FALSE(platform::LoadRegText("\"X\"=dword:1\n[HKEY_LOCAL_MACHINE\\B]\n", "nokey.reg", &error));
    EXPECT_EQ(error, "nokey.reg:1: value outside a key");
    EXPECT_EQ(platform::SaveRegText(), before);
}

// What a user may hand the board instead of a .reg file: each is refused
// with a message naming the path, and an endless device is not read past the
// limit (the sanitizer build would run out of memory long before).
TEST(RegFile, FilesThatAreNoRegFileAreRefusedWithTheirPath) {
    std::string oversized = TempPath("oversized.reg");
    // The header's 9 bytes push the file past the limit by just that much. The filler is one long
    // comment, so size is what gets it refused.
    WriteFile(oversized, "REGEDIT4\n" + std::string(platform::kMaxRegFileBytes, ';'));
    struct Row {
        std::string path;
        const char* what;
    } rows[] = {
        {TempPath("absent.reg"), "cannot read the file"},
        {::testing::TempDir(), "cannot read the file"},
        {"/dev/zero", "larger than the 16 MB a .reg file may have"},
        {oversized, "larger than the 16 MB a .reg file may have"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_FALSE(platform::LoadRegFile(row.path, &error)) << row.path;
        EXPECT_EQ(error, row.path + ": " + row.what);
    }
}

TEST(RegFile, SavesValuesNoReadableFormHoldsAsHexThatLoadsBackTheSameBytes) {
    platform::SetRegistryValue(u"K", u"Newline", REG_SZ, Wide(std::u16string(u"a\nb") + u'\0'));
    // As quoted text this would seem to end after the a; the explicit length keeps both zeros of
    // the literal.
    platform::SetRegistryValue(u"K", u"Inner zero", REG_SZ, Wide(std::u16string(u"a\0b\0", 4)));
    platform::SetRegistryValue(u"K", u"Odd", REG_SZ, {0x41});
    // A high surrogate without its low half has no UTF-8 form.
    platform::SetRegistryValue(u"K", u"LoneSurrogate", REG_SZ, Wide(std::u16string(u"\xD800\0", 2)));
    // The second zero right after the a stands for an empty string, but someone walking the list
    // would take it for the end.
    platform::SetRegistryValue(u"K", u"EmptyInMulti", REG_MULTI_SZ, Wide(std::u16string(u"a\0\0b\0\0", 6)));
    platform::SetRegistryValue(u"K", u"ThreeByteDword", REG_DWORD, {1, 2, 3});
    platform::SetRegistryValue(u"K", u"Type99", 99, {9});
    platform::SetRegistryValue(u"K", u"Quote\"And\\Slash", REG_SZ, Wide(std::u16string(u"x") + u'\0'));
    const std::string saved = platform::SaveRegText();
    platform::ResetRegistry();
    std::string error;
    ASSERT_TRUE(platform::LoadRegText(saved, "saved.reg", &error)) << error;
    // Equal saves could still hide something the saver drops both times, so the checks that follow
    // read the registry directly.
    EXPECT_EQ(platform::SaveRegText(), saved);
    EXPECT_EQ(platform::GetRegistryValue(u"K", u"Odd"), std::make_pair(REG_SZ, std::vector<BYTE>{0x41}));
    EXPECT_EQ(platform::GetRegistryValue(u"K", u"Type99"), std::make_pair(DWORD{99}, std::vector<BYTE>{9}));
    EXPECT_TRUE(platform::GetRegistryValue(u"K", u"Quote\"And\\Slash"));
}

// A registry with every kind of content the image must carry.
void SeedVariedRegistry() {
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber", u"DisplayDevice", 0x21);
    platform::SetRegistryString(u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA", u"", u"GR:1.00 GG:1.00");
    platform::SetRegistryValue(u"Drivers\\Display\\Tamber", u"Bin", REG_BINARY, {0, 1, 0, 0xFF, 0x7F});
    platform::SetRegistryValue(u"Drivers\\Display\\Tamber", u"Odd", REG_SZ, {0x41});
    platform::SetRegistryValue(u"Empty\\Key", u"Nothing", REG_NONE, {});
    HKEY user = nullptr;
    // The platform helpers used above write under HKEY_LOCAL_MACHINE, so content under a second
    // root needs the ordinary calls.
    RegCreateKeyEx(HKEY_CURRENT_USER, u"Pegasus\\Zones", 0, u"", 0, 0, nullptr, &user, nullptr);
    DWORD mask = 0x4020;
    RegSetValueEx(user, u"DDI Driver", 0, REG_DWORD, reinterpret_cast<BYTE*>(&mask), 4);
    RegCloseKey(user);
    // Three nested keys without a value among them: an image built from values alone would lose
    // them.
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Only\\Keys\\Here", 0, u"", 0, 0, nullptr, &user, nullptr);
    RegCloseKey(user);
}

TEST(RegistryImage, RoundTripsTheWholeRegistry) {
    SeedVariedRegistry();
    const std::string before = platform::SaveRegText();
    std::string path = TempPath("wcereg");
    std::string error;
    ASSERT_TRUE(platform::SaveRegistryImage(path, &error)) << error;
    platform::ResetRegistry();
    ASSERT_TRUE(platform::LoadRegistryImage(path, &error)) << error;
    EXPECT_EQ(platform::SaveRegText(), before);
}

TEST(RegistryImage, ATruncatedOrDamagedImageIsRefusedAndChangesNothing) {
    SeedVariedRegistry();
    std::string path = TempPath("wcereg");
    ASSERT_TRUE(platform::SaveRegistryImage(path));
    const std::string image = ReadFile(path);
    // From here the registry differs from the image, so a load that got through would drop Marker
    // and show in the final comparison.
    platform::ResetRegistry();
    platform::SetRegistryDword(u"Marker", u"Kept", 1);
    const std::string before = platform::SaveRegText();
    std::string cut = TempPath("cut");
    // Tries each length from 0 to one byte short of the whole. Both loops write a file per step,
    // so a larger seed slows the test more than in proportion.
    for (size_t length = 0; length < image.size(); ++length) {
        WriteFile(cut, image.substr(0, length));
        std::string error;
        EXPECT_FALSE(platform::LoadRegistryImage(cut, &error)) << "length " << length;
        EXPECT_FALSE(error.empty());
    }
    // Flipping one bit changes the byte whatever it held. The length stays right, so the refusal
    // has to come from the contents.
    for (size_t at = 8; at < image.size(); ++at) {
        std::string damaged = image;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        WriteFile(cut, damaged);
        EXPECT_FALSE(platform::LoadRegistryImage(cut)) << "byte " << at;
    }
    EXPECT_EQ(platform::SaveRegText(), before);
}

TEST(RegistryImage, AKeyOpenAcrossALoadBecomesADeletedKey) {
    std::string path = TempPath("wcereg");
    // The image is taken before Drivers exists, so loading it removes the key under the open
    // handle.
    ASSERT_TRUE(platform::SaveRegistryImage(path));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Drivers", 0, u"", 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(platform::LoadRegistryImage(path));
    DWORD one = 1;
    // The handle is still known but its key is gone. It still needs closing, unlike after
    // ResetRegistry, which forgets handles and makes them answer ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegSetValueEx(key, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    EXPECT_FALSE(platform::RegistryKeyExists(u"Drivers"));
    RegCloseKey(key);
}

}  // namespace
