// Debug print, zones, DEBUGCHK and how a break reaches the running test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/debug.h"
#include "platform/testing/expect_break.h"
#include "platform/text.h"

namespace {

TEST(DebugLog, KeepsOneEntryPerLineAndTheTextAsPrinted) {
    NKDbgPrintfW(u"Tamber::SetMode\r\n");
    // This print has no line end, so its log entry stays open and the next print is appended to
    // it.
    NKDbgPrintfW(u"Reg(0x%x) = 0x%08x", 0x3D4, 0x1Fu);
    EXPECT_EQ(platform::DebugLog(), (std::vector<std::string>{"Tamber::SetMode", "Reg(0x3d4) = 0x0000001f"}));
    NKDbgPrintfW(u" done\n");
    // The inner parentheses pass the format and its arguments as one macro argument. A condition
    // of 0 prints nothing.
    RETAILMSG(1, (u"%s: %d\r\n", u"Sonoria", 7));
    RETAILMSG(0, (u"never\r\n"));
    EXPECT_EQ(platform::DebugLog(),
              (std::vector<std::string>{"Tamber::SetMode", "Reg(0x3d4) = 0x0000001f done", "Sonoria: 7"}));
    // DebugText keeps line ends as printed, \r\n or a bare \n, while the entries of DebugLog drop
    // them.
    EXPECT_EQ(platform::DebugText(), "Tamber::SetMode\r\nReg(0x3d4) = 0x0000001f done\nSonoria: 7\r\n");
    platform::ClearDebugLog();
    EXPECT_TRUE(platform::DebugLog().empty());
}

struct FileNameCase {
    const char* source;
    const char* shown;
};

TEST(DebugCheck, NamesTheSourceFromItsDriverFolderWithoutExtension) {
    // The rows fix the rules: the last folder named driver wins, driver-src does not count as one,
    // a path without a known folder shrinks to its file name, and only the last extension goes, so
    // lone.file.cpp gives lone.file.
    const FileNameCase cases[] = {
        {"/work/main/driver/agp/cm.cpp", "driver\\agp\\cm"},
        {"/home/x/driver-src/driver/agp/hwmeventinv.cpp", "driver\\agp\\hwmeventinv"},
        {"driver/display/dispenginectrl.cpp", "driver\\display\\dispenginectrl"},
        {"/src/driver/tree/driver/agp/agpx.cc", "driver\\agp\\agpx"},
        {"/work/main/audio/hda/controller.cpp", "audio\\hda\\controller"},
        {"/elsewhere/lone.file.cpp", "lone.file"},
    };
    for (const FileNameCase& c : cases) EXPECT_EQ(platform::DebugCheckFileName(c.source), c.shown) << c.source;
}

// Lets a test see the DEBUGCHK failure GoogleTest records.
void FailingCheckAt(int* line) {
    *line = __LINE__ + 1;
    DEBUGCHK(1 == 2);
}

TEST(DebugCheck, AFailedCheckFailsTheRunningTest) {
    // FailingCheckAt stores the line of its DEBUGCHK here, worked out as the line after the
    // assignment. Those two statements must stay on adjacent lines.
    static int line = 0;
    EXPECT_NONFATAL_FAILURE(FailingCheckAt(&line), "DEBUGCHK failed in file platform\\tests\\debug_test at line");
    EXPECT_EQ(platform::DebugText(),
              "Unknown: DEBUGCHK failed in file platform\\tests\\debug_test at line " + std::to_string(line) + " \r\n");
}

TEST(DebugCheck, ABreakOnAnotherThreadFailsTheRunningTest) {
    // The ON_ALL_THREADS form is needed because the plain macro catches failures of the calling
    // thread only. The join ensures that the break has happened before the result is checked.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { DebugBreak(); }).join(),
                                           "unexpected debugger break: DebugBreak");
}

TEST(DebugCheck, AnExpectedBreakIsCountedAndTheCodeGoesOn) {
    int evaluated = 0;
    int after = 0;
    {
        platform::testing::ExpectDebugBreak expect;
        // The increment makes evaluated 1, so comparing with 0 fails and breaks; execution then
        // continues with the next statement.
        DEBUGCHK(++evaluated == 0);
        after = 1;
        DEBUGCHK(++evaluated == 2);  // holds: no break
        EXPECT_EQ(expect.Count(), 1u);
        ASSERT_EQ(expect.Reasons().size(), 1u);
        EXPECT_NE(expect.Reasons()[0].find("Unknown: DEBUGCHK failed in file platform\\tests\\debug_test"),
                  std::string::npos);
    }
    EXPECT_EQ(evaluated, 2);  // the expression runs once per check
    EXPECT_EQ(after, 1);
}

TEST(DebugCheck, TheHandlerSeesEveryBreakAndCanBeReplaced) {
    std::vector<std::string> seen;
    // The handler holds a reference to seen, so the previous one has to be put back before seen
    // goes out of scope. While replaced, breaks do not fail the test.
    platform::DebugBreakHandler previous =
        platform::SetDebugBreakHandler([&seen](const std::string& reason) { seen.push_back(reason); });
    // The counter keeps a running total, so only the difference is checked.
    unsigned before = platform::DebugBreakCount();
    DebugBreak();
    platform::ReportPlatformFault("LeaveCriticalSection: not owned");
    platform::SetDebugBreakHandler(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"DebugBreak", "LeaveCriticalSection: not owned"}));
    EXPECT_EQ(platform::DebugBreakCount() - before, 2u);
}

DBGPARAM dpCurSettings = {u"DDI Driver", {u"Error", u"Warn"}, 0x0001};

TEST(DebugZones, AMaskSetByNameReachesTheModuleBeforeOrAfterItRegisters) {
    platform::ResetDebugZones();
    // The false result means only that no module of that name is registered. The mask is
    // remembered, matched without regard to case, and applied by DEBUGREGISTER below.
    EXPECT_FALSE(platform::SetDebugZoneMask("ddi driver", 0x20));  // not registered yet: kept
    EXPECT_EQ(DEBUGZONE(5), 0u);
    EXPECT_TRUE(DEBUGREGISTER(nullptr));
    EXPECT_EQ(dpCurSettings.ulZoneMask, 0x20u);
    EXPECT_NE(DEBUGZONE(5), 0u);
    // 0x4010 sets bits 4 and 14, so zone 14 prints below and zone 5, on under 0x20, falls silent.
    EXPECT_TRUE(platform::SetDebugZoneMask(u"DDI DRIVER", 0x4010));
    ULONG mask = 0;
    EXPECT_TRUE(platform::GetDebugZoneMask(u"DDI Driver", &mask));
    EXPECT_EQ(mask, 0x4010u);
    EXPECT_EQ(DEBUGZONE(5), 0u);
    DEBUGMSG(DEBUGZONE(14), (u"Tamber : Entering func --> %S\r\n", "vSolidFill"));
    DEBUGMSG(DEBUGZONE(5), (u"Tamber::Tamber\r\n"));
    EXPECT_EQ(platform::DebugLog(), (std::vector<std::string>{"Tamber : Entering func --> vSolidFill"}));
    // The listener that runs before each test does not reset the zones, so the test does it
    // itself.
    platform::ResetDebugZones();
}

}  // namespace
