// The driver-wide MonitorModeList: one node per monitor, found and removed by
// its exact DeviceMask, each owning its lists.
#include <gtest/gtest.h>

#include "driver/display/monitor_info.h"
#include "edid_fixture.h"
#include "edid_test_support.h"

using edid_fixture::EdidImage;
using edid_test::ClassifyAndParse;
using edid_test::ParsedEdid;
using edid_test::ToVector;

namespace {

// Checks that the driver's monitor list copies what it is given, keeps insertion order and drops
// one node per removal. Each test parses a synthetic EDID into a record, adds that record's lists
// to the fixture's head under a device mask, then inspects the chain.
class MonitorModeListTest : public testing::Test {
protected:
    // Passing the head's own mask guarantees a match, so each call takes one node off and the loop
    // ends.
    void TearDown() override {
        while (head != nullptr) RemoveMonitorModes(&head, head->deviceMask);
    }
    std::vector<DWORD> Masks() const {
        std::vector<DWORD> out;
        for (const MonitorModes* n = head; n != nullptr; n = n->next) out.push_back(n->deviceMask);
        return out;
    }
    static void Parse(DWORD width, ParsedEdid* p) {
        EdidImage image;
        // Bit 5 of byte 35 is the established timing 640 x 480 at 60 Hz, the single entry expected
        // in the established list.
        image.Set(35, {0x20});
        image.Put(54, EdidImage::Timing(108000, width, 408, 1024, 42));
        ClassifyAndParse(image.Bytes(), p);
    }
    MonitorModes* head = nullptr;
};

TEST_F(MonitorModeListTest, AddedNodeKeepsItsListsAfterTheRecordIsReset) {
    ParsedEdid p;
    Parse(1280, &p);
    AddMonitorModes(p.info.modeLists, &head, 0x100);
    // Adding also stamps the mask into the source lists.
    EXPECT_EQ(p.info.modeLists->deviceMask, 0x100u);
    // Resetting before the node is read shows that it doesn't share the record's lists.
    ResetMonitorInfo(&p.info);
    ASSERT_NE(head, nullptr);
    const auto detailed = ToVector(head->detailed);
    ASSERT_EQ(detailed.size(), 1u);
    EXPECT_EQ(detailed[0].width, 1280u);
    EXPECT_EQ(ToVector(head->established).size(), 1u);
}

TEST_F(MonitorModeListTest, NodesAreAppendedInOrderAndRemovedByExactMask) {
    ParsedEdid crt, dvi;
    Parse(1280, &crt);
    Parse(1600, &dvi);
    AddMonitorModes(crt.info.modeLists, &head, 0x1);
    AddMonitorModes(dvi.info.modeLists, &head, 0x8);
    // Null lists add no node.
    AddMonitorModes(nullptr, &head, 0x10);
    EXPECT_EQ(Masks(), (std::vector<DWORD>{0x1, 0x8}));

    // 0x9 overlaps both 0x1 and 0x8 but equals neither, so nothing goes.
    RemoveMonitorModes(&head, 0x9);
    EXPECT_EQ(Masks(), (std::vector<DWORD>{0x1, 0x8}));
    RemoveMonitorModes(&head, 0x1);
    EXPECT_EQ(Masks(), (std::vector<DWORD>{0x8}));
    EXPECT_EQ(ToVector(head->detailed)[0].width, 1600u);
}

TEST_F(MonitorModeListTest, TwoNodesWithOneMaskGoOnePerRemoval) {
    ParsedEdid p;
    Parse(1280, &p);
    AddMonitorModes(p.info.modeLists, &head, 0x20);
    AddMonitorModes(p.info.modeLists, &head, 0x2);
    AddMonitorModes(p.info.modeLists, &head, 0x20);
    RemoveMonitorModes(&head, 0x20);
    // The earlier duplicate goes first; removing the later one would leave 0x20, 0x2.
    EXPECT_EQ(Masks(), (std::vector<DWORD>{0x2, 0x20}));
    RemoveMonitorModes(&head, 0x20);
    EXPECT_EQ(Masks(), (std::vector<DWORD>{0x2}));
}

}  // namespace
