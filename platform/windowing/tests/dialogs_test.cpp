// Dialogs, the property sheet and message boxes as a program runs them:
// what they return, what they send and in which order, and how big they are.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "platform/windowing/tests/windowing_fixture.h"

namespace windowing_test {
namespace {

// Runs dialogs, a property sheet and message boxes for real and checks results, event order and
// sizes. A modal call does not return until it ends, so a test first queues idle steps or answers
// and then makes the call; the steps act as the user from inside it. Page procedures and callbacks
// add lines to one shared event list, the steps add their own markers, and the merged list shows
// the order. The templates are built from the rows below and registered before each test.
const windowing::DialogRow kPageRow{0x90C10040, 0, 0, 0, 180, 200, u"PropertyPage", 8, u"System"};
// The one row whose second field is not zero. The dialog made from it, 115, accepts CaptionOK,
// while 109 refuses it.
const windowing::DialogRow kSaveSchemeRow{0x90C808C0, 0x80000000, 0, 0, 118, 54, u"Save Scheme", 8, u"MS Sans Serif"};
const windowing::DialogRow kNoYuvRow{0x90C80880, 0, 0, 0, 180, 70, u"No YUV Data", 0, u""};

class Dialogs : public Windowing {
protected:
    void SetUp() override {
        Windowing::SetUp();
        // Registered after the base setup, and under the ids that Template and the sheet pages ask
        // for: 102 for pages, 109 and 115 for dialogs.
        windowing::RegisterResources(TestInstance(), {{{102, windowing::BuildDialogTemplate(kPageRow)},
                                                       {109, windowing::BuildDialogTemplate(kNoYuvRow)},
                                                       {115, windowing::BuildDialogTemplate(kSaveSchemeRow)}},
                                                      {},
                                                      {}});
    }
    // The result of LoadResource is used directly as a pointer to the template. Nothing here frees
    // it.
    static const DLGTEMPLATE* Template(WORD id) {
        return static_cast<const DLGTEMPLATE*>(
            LoadResource(TestInstance(), FindResourceW(TestInstance(), MAKEINTRESOURCE(id), RT_DIALOG)));
    }
};

// What the pages and their callbacks saw, as text.
std::vector<std::string> gEvents;
// What a page returns to PSN_QUERYCANCEL: zero lets the sheet close, anything else keeps it open.
// The idle steps change it while the sheet is running.
LPARAM gQueryCancelAnswer = 0;

void Note(const std::string& what) { gEvents.push_back(what); }

// The command's id becomes the dialog's result, so an OK press returns IDOK. The close box sends
// WM_CLOSE, which is left to the default handling and comes back as a command with IDCANCEL.
INT_PTR EndOnCommand(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_COMMAND) EndDialog(h, LOWORD(w));
    return m == WM_COMMAND;
}

TEST_F(Dialogs, EndDialogInsideInitDialogReturnsItsValue) {
    // Static, because the dialog procedure has to be a lambda without captures to convert to a
    // function pointer.
    static LPARAM seenParam = 0;
    const INT_PTR result = DialogBoxIndirectParamW(TestInstance(), Template(109), nullptr,
                                                   [](HWND h, UINT m, WPARAM, LPARAM l) -> INT_PTR {
                                                       if (m != WM_INITDIALOG) return 0;
                                                       seenParam = l;
                                                       // No idle steps are queued, so the call can end
                                                       // properly only if the value set here survives until
                                                       // the dialog would start to wait.
                                                       EndDialog(h, 42);
                                                       return 1;
                                                   },
                                                   0x1234);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(seenParam, 0x1234);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(wt::TopLevelWindows().empty());
}

TEST_F(Dialogs, CaptionButtonsGiveOkAndCancel) {
    struct {
        const char* name;
        bool (*press)(HWND);
        INT_PTR result;
    } const cases[] = {{"caption OK", wt::CaptionOK, IDOK}, {"close box", wt::CaptionClose, IDCANCEL}};
    for (const auto& c : cases) {
        // Queued again for each round and before the call, since the call blocks. Capturing c by
        // reference works because the dialog ends within the same round.
        wt::SetIdleSteps({[&] { EXPECT_TRUE(c.press(wt::ActiveModal())) << c.name; }});
        EXPECT_EQ(DialogBoxIndirectParamW(TestInstance(), Template(115), nullptr, EndOnCommand, 0), c.result) << c.name;
    }
    // Without the caption OK box there is nothing to press.
    wt::SetIdleSteps({[] { EXPECT_FALSE(wt::CaptionOK(wt::ActiveModal())); },
                      [] { EXPECT_TRUE(wt::CaptionClose(wt::ActiveModal())); }});
    // Two steps: the refused press leaves the dialog open, so the second has to close it or the
    // call would stall.
    EXPECT_EQ(DialogBoxIndirectParamW(TestInstance(), Template(109), nullptr, EndOnCommand, 0), IDCANCEL);
}

TEST_F(Dialogs, ChildOwnerHasItsWindowDisabledWhileTheDialogRunsAndIsCentred) {
    HWND top = Make(u"Top", PlainProc, WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    HWND owner = Make(u"Schemes", PlainProc, WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 100}, top);
    HWND button = Control(u"BUTTON", u"Save", 0x50010000, RECT{0, 0, 50, 20}, owner, 1);
    // Both start at the value that fails the test, so a step that never ran cannot pass unnoticed.
    bool refused = false, ownerEnabled = true;
    RECT placed{};
    wt::SetIdleSteps({[&] {
        ownerEnabled = wt::IsEffectivelyEnabled(owner);
        // The button sits under the owner, so this shows that user input is blocked and not merely
        // that a flag is set.
        refused = !wt::Click(button);
        placed = wt::WindowRect(wt::ActiveModal());
        wt::CaptionOK(wt::ActiveModal());
    }});
    EXPECT_EQ(DialogBoxIndirectParamW(TestInstance(), Template(115), owner, EndOnCommand, 0), IDOK);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(wt::IsEffectivelyEnabled(owner));
    // 118 x 54 units of "MS Sans Serif" (1.5 and 1.625 px) in a captioned frame.
    EXPECT_EQ(placed.right - placed.left, 177 + 2);
    // 54 units times 1.625 is 87.75, cut to 87. With 2 for the frame and 18 for the caption the
    // height is 107.
    EXPECT_EQ(placed.bottom - placed.top, 87 + 2 + 18);
    // The centre is that of the 640 by 480 screen, not of the owner. The halves are cut to whole
    // pixels: 461 / 2 gives 230 and 373 / 2 gives 186.
    EXPECT_EQ(placed.left, (640 - 179) / 2);
    EXPECT_EQ(placed.top, (480 - 107) / 2);
}

// A page that records what it is told; `modal` runs a message box and a
// dialog inside its WM_INITDIALOG.
template <int N, bool modal = false>
INT_PTR PageProc(HWND h, UINT m, WPARAM, LPARAM l) {
    // The page number is a template argument because a dialog procedure is a bare function. Each
    // page gets its own copy, and its lines in the event list can be told apart.
    const std::string page = std::to_string(N);
    switch (m) {
        case WM_INITDIALOG:
            Note("INITDIALOG " + page);
            if (modal) {
                Note("box answered " + std::to_string(MessageBoxW(h, u"No Device", u"Failed", MB_OK)));
                // A local that has to outlive the dialog call, because the template pointer points
                // into it.
                const auto bytes = windowing::BuildDialogTemplate(kNoYuvRow);
                Note("dialog gave " + std::to_string(DialogBoxIndirectParamW(
                                          TestInstance(), reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), h,
                                          EndOnCommand, 0)));
            }
            return 1;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(l);
            // Adds a line only when the sender is wrong, and that extra line then breaks the
            // comparison of the whole event list.
            if (n->hwndFrom != GetParent(h)) Note("notice not from the sheet");
            if (n->code == PSN_SETACTIVE) Note("SETACTIVE " + page);
            if (n->code == PSN_APPLY) Note("APPLY " + page);
            if (n->code == PSN_RESET) Note("RESET " + page);
            if (n->code == PSN_QUERYCANCEL) {
                Note("QUERYCANCEL " + page);
                return gQueryCancelAnswer;
            }
            return 0;
        }
        default: return 0;
    }
}

template <int N>
UINT PageCallback(HWND, UINT code, PROPSHEETPAGEW*) {
    if (code == PSPCB_CREATE) Note("PSPCB_CREATE " + std::to_string(N));
    // Nonzero lets the page be created; a zero answer to PSPCB_CREATE would prevent it.
    return 1;
}

class Sheet : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        // These globals outlive a single test, so each one starts with an empty list and with
        // cancelling allowed.
        gEvents.clear();
        gQueryCancelAnswer = 0;
    }
    HPROPSHEETPAGE Page(const char16_t* title, DLGPROC proc, LPFNPSPCALLBACKW callback) {
        PROPSHEETPAGEW p{};
        p.dwSize = 40;
        p.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
        p.hInstance = TestInstance();
        // All pages share one template and differ only in title, procedure and callback.
        p.pszTemplate = MAKEINTRESOURCE(102);
        p.pszTitle = title;
        p.pfnDlgProc = proc;
        p.pfnCallback = callback;
        return CreatePropertySheetPageW(&p);
    }
    // The header points into pages, which is taken by value and lives until PropertySheetW
    // returns. In the tests the result is 1 after OK and 0 after Cancel.
    INT_PTR Run(std::vector<HPROPSHEETPAGE> pages) {
        PROPSHEETHEADERW h{};
        h.dwSize = 40;
        h.dwFlags = PSH_USEICONID;
        h.hInstance = TestInstance();
        h.pszIcon = MAKEINTRESOURCE(101);
        h.pszCaption = u"Tamber/Quarnix Moncalo";
        h.nPages = static_cast<UINT>(pages.size());
        h.phpage = pages.data();
        return PropertySheetW(&h);
    }
    std::vector<HPROPSHEETPAGE> ThreePages() {
        return {Page(u"Info", PageProc<0>, PageCallback<0>), Page(u"Display", PageProc<1>, PageCallback<1>),
                Page(u"Gamma", PageProc<2>, PageCallback<2>)};
    }
    // Looks the sheet up by the caption that Run sets, so the two strings must stay the same. It
    // finds something only while Run is active, which is why the idle steps call it and the test
    // bodies do not.
    static HWND TheSheet() { return FindWindowW(nullptr, u"Tamber/Quarnix Moncalo"); }
};

TEST_F(Sheet, PagesAreMadeOnFirstActivationAndOkAppliesOnlyThoseMade) {
    wt::SetIdleSteps({
        [] { Note("-- tab 1"); EXPECT_TRUE(wt::ActivateTab(TheSheet(), 1)); },
        [] { Note("-- back to tab 0"); EXPECT_TRUE(wt::ActivateTab(TheSheet(), 0)); },
        [] {
            Note("-- PSM_APPLY");
            // Page 1 has a window because the first step opened its tab. The entry for page 2
            // would still be null here.
            HWND page = wt::SheetPages(TheSheet())[1];
            EXPECT_EQ(GetParent(page), TheSheet());
            // Sent to the parent, the way a page does it. The sheet applies its pages and stays
            // open, so the later OK applies them once more.
            SendMessageW(GetParent(page), PSM_APPLY, 0, 0);
        },
        [] { Note("-- OK"); EXPECT_TRUE(wt::PressOK(TheSheet())); },
    });
    // Page 2 is never opened, so it must leave no line at all: no creation and no apply.
    EXPECT_EQ(Run(ThreePages()), 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{
                           "PSPCB_CREATE 0", "INITDIALOG 0", "SETACTIVE 0",                   //
                           "-- tab 1", "PSPCB_CREATE 1", "INITDIALOG 1", "SETACTIVE 1",       //
                           "-- back to tab 0", "SETACTIVE 0",                                 //
                           "-- PSM_APPLY", "APPLY 0", "APPLY 1",                              //
                           "-- OK", "APPLY 0", "APPLY 1",                                     //
                       }));
    EXPECT_TRUE(wt::TopLevelWindows().empty());
}

TEST_F(Sheet, CancelAsksTheActivePageThenResetsEveryPageMade) {
    wt::SetIdleSteps({
        [] { wt::ActivateTab(TheSheet(), 2); },
        [] {
            Note("-- close box, refused");
            // The refusal keeps the sheet open, which is what allows the next step to run.
            gQueryCancelAnswer = 1;
            EXPECT_TRUE(wt::CaptionClose(TheSheet()));
        },
        [] {
            Note("-- cancel");
            gQueryCancelAnswer = 0;
            EXPECT_TRUE(wt::PressCancel(TheSheet()));
        },
    });
    EXPECT_EQ(Run(ThreePages()), 0);
    // Only the last six lines are compared; the creation of pages 0 and 2 comes before them. Page
    // 2 alone is asked because it is active, both are reset, and page 1 was never made and stays
    // silent.
    const std::vector<std::string> tail(gEvents.end() - 6, gEvents.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"-- close box, refused", "QUERYCANCEL 2", "-- cancel", "QUERYCANCEL 2",
                                              "RESET 0", "RESET 2"}));
}

TEST_F(Sheet, MessageBoxAndDialogRunInsideAPagesInitDialog) {
    wt::SetIdleSteps({
        [] { wt::AnswerMessageBox(IDOK); },
        [] { EXPECT_TRUE(wt::CaptionClose(wt::ActiveModal())); },
        [] { wt::PressOK(TheSheet()); },
    });
    // The three steps are used up by three nested waits: the message box, then the dialog, then
    // the sheet.
    EXPECT_EQ(Run({Page(u"Overlay", PageProc<0, true>, PageCallback<0>)}), 1);
    // The 1 is IDOK from the box and the 2 is IDCANCEL from the dialog's close box. SETACTIVE
    // comes after both, since the page is activated only once its WM_INITDIALOG has returned.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"PSPCB_CREATE 0", "INITDIALOG 0", "box answered 1",
                                                 "dialog gave 2", "SETACTIVE 0", "APPLY 0"}));
    const auto boxes = wt::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Failed");
    EXPECT_EQ(boxes[0].text, u"No Device");
    EXPECT_NE(boxes[0].owner, nullptr);
}

TEST_F(Sheet, PageOfASystemTemplateIsLargeEnoughAndTheSheetFitsTheSmallestScreens) {
    wt::SetIdleSteps({[] {
        HWND page = wt::SheetPages(TheSheet())[0];
        RECT client;
        GetClientRect(page, &client);
        EXPECT_GE(client.right, 320);
        EXPECT_GE(client.bottom, 340);
        const RECT sheet = wt::WindowRect(TheSheet());
        // Landscape 512 x 384 and portrait 384 x 512.
        EXPECT_LE(sheet.right - sheet.left, 384);
        EXPECT_LE(sheet.bottom - sheet.top, 384);
        // Without this press the sheet would have no step left and would end as a stall.
        wt::PressOK(TheSheet());
    }});
    EXPECT_EQ(Run({Page(u"Info", PageProc<0>, PageCallback<0>)}), 1);
}

TEST_F(Dialogs, MessageBoxesAreAnsweredInOrderAndLogged) {
    // Both answers are queued ahead and used first in, first out, so no idle steps are needed.
    wt::AnswerMessageBox(IDNO);
    wt::AnswerMessageBox(IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"Do you want to continue?\n\n", u"Warning!", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Fail to call ExtEscape", u"msg", MB_OK), IDOK);
    const auto log = wt::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, MB_YESNO);
    EXPECT_EQ(log[0].answer, IDNO);
    EXPECT_EQ(log[1].caption, u"msg");
    EXPECT_TRUE(failures.empty());
}

TEST_F(Dialogs, UnansweredMessageBoxAndStalledDialogFailInsteadOfHanging) {
    std::vector<std::string> reported;
    // Replaces the handler for this test, because the reports are expected here and should be
    // collected, not counted as failures.
    wt::SetFailureHandler([&](const std::string& why) { reported.push_back(why); });
    EXPECT_EQ(MessageBoxW(nullptr, u"No Device", u"Failed", MB_OK), 0);
    // An empty list of steps has nothing to do at the first idle turn, so the dialog stalls at
    // once.
    wt::SetIdleSteps({});
    EXPECT_EQ(DialogBoxIndirectParamW(TestInstance(), Template(109), nullptr, EndOnCommand, 0), -1);
    // The box accounts for the first two reports and the dialog for the third. The assert comes
    // first because the next lines index into the list.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_NE(reported[1].find("\"Failed\": \"No Device\" was not answered"), std::string::npos) << reported[1];
    EXPECT_NE(reported[2].find("No YUV Data"), std::string::npos) << reported[2];
}

// A machine reset inside a dialog that waits on a message box: the box
// returns 0, the dialog -1, and nobody reports a stall; from then on nothing
// posted or due is delivered.
TEST_F(Dialogs, AfterAMachineResetEveryModalCallReturnsAndNothingIsDelivered) {
    // Starts at a value that differs from the expected 0, which shows that the box really returned
    // and was recorded. Static for the sake of the capture-free dialog procedure.
    static int boxAnswer = -2;
    HWND survivor = Make(u"Survivor", PlainProc, WS_POPUP, RECT{0, 0, 40, 40});
    // The only step runs while the message box waits inside the dialog's WM_INITDIALOG, so a
    // single halt has to end both nested calls.
    wt::SetIdleSteps({[] { wt::HaltPumps(); }});
    const INT_PTR result = DialogBoxIndirectParamW(TestInstance(), Template(109), nullptr,
                                                   [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
                                                       if (m != WM_INITDIALOG) return 0;
                                                       boxAnswer = MessageBoxW(h, u"Wait", u"Note", MB_OK);
                                                       return 1;
                                                   },
                                                   0);
    EXPECT_EQ(boxAnswer, 0);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(failures.empty());
    // The timer would come due ten times over in the 100 ms below, and the posted message would be
    // next in line. Both must still be missing from the trace after the pump.
    SetTimer(survivor, 1, 10, nullptr);
    PostMessageW(survivor, WM_USER + 1, 0, 0);
    wt::AdvanceTime(100);
    windowing::PumpPending();
    EXPECT_TRUE(Only(survivor, {WM_TIMER, WM_USER + 1}).empty());
}

}  // namespace
}  // namespace windowing_test
