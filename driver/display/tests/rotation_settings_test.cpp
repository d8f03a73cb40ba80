// The transforms that put an output's horizontal and vertical settings into
// screen orientation under each rotation, and back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/display/rotation_settings.h"
#include "platform/registry.h"

namespace {

struct RotationCase {
    const char* name;
    DWORD angle;
    DWORD swapped[2];   // SwapForRotation of {3, 7}
    DWORD shown[2];     // RotatePositionOut of {3, 7} with the answered range {11, 21}
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

// A position 3 steps from the left and 7 from the top of an 11 x 21 range,
// as a screen turned by the angle shows it.
const RotationCase RotationCases[] = {
    {"Upright", 0, {3, 7}, {3, 7}},
    {"TurnedBy90", 1, {7, 3}, {7, 18}},
    {"TurnedBy180", 2, {3, 7}, {8, 14}},
    {"TurnedBy270", 3, {7, 3}, {4, 3}},
};

class RotationTransforms : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTransforms, PutPairsIntoScreenOrientation) {
    const RotationCase& c = GetParam();
    DWORD pair[2] = {3, 7};
    SwapForRotation(c.angle, pair);
    EXPECT_EQ(pair[0], c.swapped[0]);
    EXPECT_EQ(pair[1], c.swapped[1]);

    const DWORD range[2] = {11, 21};
    DWORD position[2] = {3, 7};
    RotatePositionOut(c.angle, position, range);
    EXPECT_EQ(position[0], c.shown[0]);
    EXPECT_EQ(position[1], c.shown[1]);
}

// What the utility reads back and sets again is the position it was given.
TEST_P(RotationTransforms, SettingTheShownPositionGivesBackTheOutputsOwn) {
    const DWORD angle = GetParam().angle;
    const DWORD range[2] = {11, 21};
    for (DWORD h = 0; h <= 11; ++h) {
        for (DWORD v = 0; v <= 11; ++v) {
            DWORD position[2] = {h, v};
            RotatePositionOut(angle, position, range);
            RotatePositionIn(angle, position, range);
            ASSERT_EQ(position[0], h) << h << "," << v;
            ASSERT_EQ(position[1], v) << h << "," << v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rotation, RotationTransforms, ::testing::ValuesIn(RotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rotation, WithoutADeviceTheScreenIsUprightAndARestartIsNeeded) {
    DWORD rotation[2] = {9, 9};
    GetRotation(rotation);
    EXPECT_EQ(rotation[0], 0u);
    EXPECT_EQ(rotation[1], 1u);
}

TEST(Rotation, OnlyAnglesZeroToThreeAreStored) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\Tamber", 0, nullptr, 0, 0, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(SetRotation(4));
    EXPECT_FALSE(SetRotation(0xFFFFFFFF));
    EXPECT_TRUE(platform::RegistryWriteLog().empty());
    EXPECT_TRUE(SetRotation(3));
    const auto writes = platform::RegistryWriteLog();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].name, u"RotationDegree");
    EXPECT_EQ(writes[0].data, (std::vector<BYTE>{3, 0, 0, 0}));
}

}  // namespace
