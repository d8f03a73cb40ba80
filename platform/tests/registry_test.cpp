// The registry calls as the driver, the utility and the audio driver make them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/registry.h"

namespace {

constexpr const WCHAR* kTamber = u"Drivers\\Display\\Tamber";

// Hands the status back through result, since the value alone is no proof: a query that finds
// nothing leaves the 0xDEADBEEF it started with.
DWORD QueryDword(HKEY key, const WCHAR* name, LONG* result) {
    DWORD value = 0xDEADBEEF, type = 0, size = sizeof value;
    *result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    return value;
}

TEST(Registry, ADwordWrittenThroughOneHandleReadsBackThroughAnotherPathSpelling) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTamber, 0, u"", 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD device = 0x21;
    ASSERT_EQ(RegSetValueEx(key, u"DisplayDevice", 0, REG_DWORD, reinterpret_cast<BYTE*>(&device), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY again = nullptr;
    // A leading backslash and other letter case must lead to the same key; the query below shows
    // that value names ignore case too.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\DRIVERS\\display\\TAMBER", 0, 0, &again), ERROR_SUCCESS);
    LONG result = 0;
    EXPECT_EQ(QueryDword(again, u"displaydevice", &result), 0x21u);
    EXPECT_EQ(result, ERROR_SUCCESS);
    QueryDword(again, u"PreferBpp", &result);
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);
    // Creating an existing key succeeds as well; the disposition is what tells the two cases
    // apart.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTamber, 0, u"", 0, 0, nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    RegCloseKey(again);
}

TEST(Registry, AMissingKeyIsToldFromAMissingValue) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber\\Gamma", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The doubled backslash makes an empty key name, which is a bad path and not a missing key, so
    // the error differs from the one above.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\\\Display", 0, 0, &key), ERROR_INVALID_PARAMETER);
}

TEST(Registry, QueryGivesTheSizeAndRefusesASmallBufferWithoutTouchingIt) {
    platform::SetRegistryString(kTamber, u"ShowImgDLL", u"Paint.dll");  // 20 bytes with terminator
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTamber, 0, 0, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null buffer with a size pointer asks for the length and succeeds, so a caller can allocate
    // before reading.
    EXPECT_EQ(RegQueryValueEx(key, u"ShowImgDLL", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 20u);

    BYTE small[8];
    std::memset(small, 0xAA, sizeof small);
    // The size is both input and output. It still holds 20 from the call before, which would claim
    // 20 bytes of room in an 8-byte array.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, u"ShowImgDLL", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 20u);
    for (BYTE b : small) EXPECT_EQ(b, 0xAA);

    WCHAR text[40] = {};
    size = sizeof text;
    EXPECT_EQ(RegQueryValueEx(key, u"ShowImgDLL", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(std::u16string(text), u"Paint.dll");
    // A buffer without a size is refused, because the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, u"ShowImgDLL", nullptr, nullptr, reinterpret_cast<BYTE*>(text), nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST(Registry, EnumerationFollowsCreationOrderAndEndsWithNoMoreItems) {
    // Warm is made before Cold, so alphabetical order would give a different list from creation
    // order.
    platform::SetRegistryDword(u"Lumo\\GAMMA\\Schemes", u"Warm", 1);
    platform::SetRegistryDword(u"Lumo\\GAMMA\\Schemes", u"Cold", 2);
    platform::SetRegistryString(u"Lumo\\GAMMA\\Schemes", u"Neutral", u"GR:1.00");
    platform::SetRegistryDword(u"Lumo\\OVERLAY", u"x", 0);
    HKEY schemes = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Lumo\\GAMMA\\Schemes", 0, 0, &schemes), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    std::vector<DWORD> types;
    for (DWORD i = 0;; ++i) {
        WCHAR name[32];
        // chars goes in as the room in characters, terminator included, and comes out as the
        // name's length without it: Warm turns 32 into 4. It has to be set again on each pass, or
        // the next name would get too little room.
        DWORD chars = 32, type = 0;
        LONG r = RegEnumValue(schemes, i, name, &chars, nullptr, &type, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(chars, std::u16string(name).size());
        names.push_back(name);
        types.push_back(type);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Warm", u"Cold", u"Neutral"}));
    EXPECT_EQ(types, (std::vector<DWORD>{REG_DWORD, REG_DWORD, REG_SZ}));
    // Neutral needs 8 characters with its terminator, twice what tiny holds.
    WCHAR tiny[4];
    DWORD chars = 4;
    EXPECT_EQ(RegEnumValue(schemes, 2, tiny, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    HKEY lumo = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Lumo", 0, 0, &lumo), ERROR_SUCCESS);
    WCHAR sub[16];
    chars = 16;
    EXPECT_EQ(RegEnumKeyEx(lumo, 1, sub, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(sub), u"OVERLAY");
    // GAMMA is at index 0 and OVERLAY at 1, so index 2 is the end: Schemes lies one level deeper
    // and is not counted.
    chars = 16;
    EXPECT_EQ(RegEnumKeyEx(lumo, 2, sub, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(lumo);
    RegCloseKey(schemes);
}

TEST(Registry, DeletingAKeyTakesItsSubtreeAndInvalidatesHandlesIntoIt) {
    platform::SetRegistryDword(u"Drivers\\Display\\Tamber\\SkewPatch\\800x600\\CRT", u"HSkew", 3);
    HKEY deep = nullptr;
    // This key lies below the one deleted, so the delete has to reach handles further down the
    // subtree.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber\\SkewPatch\\800x600", 0, 0, &deep),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber\\SkewPatch"), ERROR_SUCCESS);
    EXPECT_FALSE(platform::RegistryKeyExists(u"Drivers\\Display\\Tamber\\SkewPatch\\800x600\\CRT"));
    EXPECT_TRUE(platform::RegistryKeyExists(kTamber));
    LONG result = 0;
    QueryDword(deep, u"HSkew", &result);
    // ERROR_KEY_DELETED and not ERROR_FILE_NOT_FOUND: the caller learns that the key itself is
    // gone. The write below gets the same answer instead of bringing the key back.
    EXPECT_EQ(result, ERROR_KEY_DELETED);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(deep, u"HSkew", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_KEY_DELETED);
    // A handle to a deleted key still has to be closed, and that works once.
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(deep), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber\\SkewPatch"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeletingAKeyLeavesItsLaterSiblingsWhereTheyWere) {
    for (const char16_t* name : {u"Lumo\\A", u"Lumo\\B", u"Lumo\\C"}) platform::SetRegistryDword(name, u"v", 1);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Lumo\\A"), ERROR_SUCCESS);
    // With A gone, B and C move up one place. A lookup that kept old positions could write to the
    // wrong sibling, and one that minded case would add a new key beside C.
    platform::SetRegistryDword(u"lumo\\c", u"v", 3);
    EXPECT_EQ(platform::GetRegistryDword(u"Lumo\\C", u"v"), 3u);
    HKEY lumo = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Lumo", 0, 0, &lumo), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR sub[16];
        DWORD chars = 16;
        if (RegEnumKeyEx(lumo, i, sub, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(sub);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"C"}));
    RegCloseKey(lumo);
}

TEST(Registry, DeletingAValueLeavesItsNeighbours) {
    platform::SetRegistryDword(kTamber, u"UseShrink", 1);
    platform::SetRegistryDword(kTamber, u"VirtualScreen", 2);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kTamber, 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"USESHRINK"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"UseShrink"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(platform::GetRegistryDword(kTamber, u"UseShrink"));
    EXPECT_EQ(platform::GetRegistryDword(kTamber, u"VirtualScreen"), 2u);
    RegCloseKey(key);
}

TEST(Registry, TheWriteLogRecordsEachSetWithItsKeyAndBytes) {
    platform::SetRegistryDword(kTamber, u"Seeded", 5);  // seeding is not the driver writing
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\System\\TamberCEPC\\Drivers\\Sonoria", 0, u"", 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const WCHAR failLog[] = u"Driver Load Fail";
    ASSERT_EQ(RegSetValueEx(key, u"FailLog", 0, REG_SZ, reinterpret_cast<const BYTE*>(failLog), sizeof failLog),
              ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<platform::RegistryWrite> log = platform::RegistryWriteLog();
    // One entry, because neither the seed nor the creation of the key is logged, just the value
    // set through the registry call.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].root, HKEY_LOCAL_MACHINE);
    // The log leaves off the leading backslash that was passed to RegCreateKeyEx.
    EXPECT_EQ(log[0].key, u"System\\TamberCEPC\\Drivers\\Sonoria");
    EXPECT_EQ(log[0].name, u"FailLog");
    EXPECT_EQ(log[0].type, REG_SZ);
    // sizeof counts the terminator, so 17 characters give 34 bytes; the string read back below
    // comes without it.
    EXPECT_EQ(log[0].data.size(), sizeof failLog);
    EXPECT_EQ(platform::RegistryFlushCount(), 1u);
    EXPECT_EQ(platform::GetRegistryString(u"System\\TamberCEPC\\Drivers\\Sonoria", u"FailLog"), u"Driver Load Fail");
}

TEST(Registry, ResetEmptiesTheTreeAndForgetsHandles) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTamber, 0, u"", 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    platform::ResetRegistry();
    EXPECT_FALSE(platform::RegistryKeyExists(kTamber));
    LONG result = 0;
    QueryDword(key, u"x", &result);
    // A reset drops the handles along with the tree, so this one is unknown rather than tied to a
    // deleted key, and there is nothing left to close.
    EXPECT_EQ(result, ERROR_INVALID_HANDLE);
}

TEST(Registry, ConcurrentWritersLoseNothing) {
    // Each thread opens its own handle to one shared key and writes a value name of its own: id 0
    // gives VA, id 3 gives VD. Nothing is checked inside the threads; the totals after the joins
    // reveal a lost write.
    auto writer = [](int id) {
        std::u16string name{u'V', static_cast<WCHAR>(u'A' + id)};
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTamber, 0, u"", 0, 0, nullptr, &key, nullptr);
        for (DWORD i = 1; i <= 500; ++i) RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
        RegCloseKey(key);
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) threads.emplace_back(writer, id);
    for (std::thread& t : threads) t.join();
    // 4 threads make 500 writes each, and creating the key adds no entry. The loops end on 500, so
    // an older write landing late would show in the values below.
    EXPECT_EQ(platform::RegistryWriteLog().size(), 2000u);
    for (char16_t c : std::u16string(u"ABCD"))
        EXPECT_EQ(platform::GetRegistryDword(kTamber, std::u16string(u"V") + c), 500u);
}

}  // namespace
