// The chip's wide name as the skew escapes answer it.
#include <gtest/gtest.h>

#include <string>

#include "driver/core/escape.h"

namespace {

TEST(ChipNameFromId, CopiesTheNameOfAKnownChip) {
    WCHAR name[20];
    EXPECT_EQ(ChipNameFromId(0x7122, name, 20), 1u);
    EXPECT_EQ(std::u16string(name), u"RK80");
}

TEST(ChipNameFromId, AnUnknownIdGivesTheEmptyName) {
    WCHAR name[20] = u"stale";
    EXPECT_EQ(ChipNameFromId(0x1234, name, 20), 0u);
    EXPECT_EQ(std::u16string(name), u"");
}

TEST(ChipNameFromId, AShortBufferGetsATerminatedPrefix) {
    WCHAR name[4] = {u'x', u'x', u'x', u'x'};
    // The size passed is 3 although the array holds 4: two characters and the terminator fit, so
    // RK50 comes back as RK, and the fourth element must keep its x to show that nothing past the
    // size is written.
    EXPECT_EQ(ChipNameFromId(0x3371, name, 3), 1u);
    EXPECT_EQ(std::u16string(name), u"RK");
    EXPECT_EQ(name[3], u'x');
}

}  // namespace
