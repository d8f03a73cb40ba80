// The device key: opened from the active key path the device manager hands
// to the driver; only REG_DWORD values are taken, and a refused query leaves
// the caller's DWORD as it was.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "audio/device_reg_key.h"
#include "platform/registry.h"

namespace {

constexpr char16_t kActivePath[] = u"Drivers\\Active\\07";
constexpr char16_t kDeviceKey[] = u"Drivers\\BuiltIn\\PCI\\Instance\\Sonoria";
// Preset in the caller's DWORD and unlike the stored 0x12345678, so that a refused query that
// writes anything shows.
constexpr DWORD kUntouched = 0xDEADBEEF;

class DeviceRegKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetRegistry();
        // The active key holds only the path of the device key; CDeviceRegKey has to follow this
        // value to reach the entries below.
        platform::SetRegistryString(kActivePath, u"Key", kDeviceKey);
        platform::SetRegistryDword(kDeviceKey, u"Dword", 0x12345678);
        // "A" and its terminator: four bytes, as many as a DWORD.
        platform::SetRegistryString(kDeviceKey, u"OneCharacter", u"A");
        platform::SetRegistryValue(kDeviceKey, u"TwoBytes", REG_BINARY, {0x34, 0x12});
        // Must stay last: the log has to be empty of the fixture's own writes, or the test that
        // expects no write would fail.
        platform::ClearRegistryWriteLog();
    }
};

TEST_F(DeviceRegKeyTest, QueryDwordTakesOnlyDwordValuesAndOtherwiseLeavesTheOutput) {
    struct Case {
        const char* what;
        const char16_t* activePath;
        const char16_t* value;
        DWORD result;
        DWORD output;
    };
    // Result and output are checked together: 1 goes with the stored value, 0 with the preset. The
    // string has the size of a DWORD, so only its type can refuse it. The last case names an
    // active key that SetUp never writes.
    const Case cases[] = {
        {"a DWORD", kActivePath, u"Dword", 1, 0x12345678},
        {"a one-character string", kActivePath, u"OneCharacter", 0, kUntouched},
        {"a 2-byte binary", kActivePath, u"TwoBytes", 0, kUntouched},
        {"a missing value", kActivePath, u"Missing", 0, kUntouched},
        {"no open key", u"Drivers\\Active\\99", u"Dword", 0, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDeviceRegKey key(c.activePath);
        // Preset anew for each case, so that the value read by the first cannot pass for a later
        // one's.
        DWORD output = kUntouched;
        EXPECT_EQ(key.QueryDword(c.value, &output), c.result);
        EXPECT_EQ(output, c.output);
    }
}

TEST_F(DeviceRegKeyTest, KeepsThePathItWasGivenAndOpensTheDeviceKey) {
    CDeviceRegKey key(kActivePath);
    EXPECT_EQ(key.ActiveKeyPath(), kActivePath);
    EXPECT_NE(key.Key(), nullptr);
}

TEST_F(DeviceRegKeyTest, SetDwordWritesAFourByteDwordThatReadsBack) {
    CDeviceRegKey key(kActivePath);
    EXPECT_EQ(key.SetDword(u"Volume", 0xB07F), 1u);
    // Read past the class, straight from the registry, so that an error shared by SetDword and
    // QueryDword cannot cancel out.
    EXPECT_EQ(platform::GetRegistryDword(kDeviceKey, u"Volume"), std::optional<DWORD>(0xB07F));
    DWORD read = 0;
    EXPECT_EQ(key.QueryDword(u"Volume", &read), 1u);
    EXPECT_EQ(read, 0xB07Fu);
}

TEST_F(DeviceRegKeyTest, SetDwordWithoutAnOpenKeyFailsAndWritesNothing) {
    CDeviceRegKey key(u"Drivers\\Active\\99");
    EXPECT_EQ(key.Key(), nullptr);
    EXPECT_EQ(key.SetDword(u"Volume", 1), 0u);
    // A result of 0 alone would not show that the registry was left alone; the log, cleared in
    // SetUp, does.
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
}

}  // namespace
