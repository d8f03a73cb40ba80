// Driving the windowing stand-in from a test (or the board program's demo):
// acting as the user inside modal calls, and reading what the windows hold.
//
// A modal call (dialog, property sheet, message box) runs a pump; whenever
// that pump has nothing to deliver it calls the idle script. The script acts
// (clicks, answers, advances time) and returns true, or returns false when it
// has nothing left to do; the pump then reports a stall through the failure
// handler and ends the innermost modal call (a dialog with -1, a sheet with
// -1, a message box with 0) instead of hanging.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/windowing/windowing.h"

namespace windowing::testing {

using IdleScript = std::function<bool()>;
void SetIdleScript(IdleScript script);
// A script of steps run one per idle turn; false once every step has run.
void SetIdleSteps(std::vector<std::function<void()>> steps);
// Called with a description when a pump stalls or a box goes unanswered.
// The default prints the description and aborts the process.
void SetFailureHandler(std::function<void(const std::string&)> handler);

// ---- Actions: false when the input is refused (the window or an ancestor
// hidden or disabled, or the window is not of the kind the action needs) ----
// A press and release with the button kinds' behaviour; gives the focus.
bool Click(HWND control);
// Focuses the edit and appends the text.
bool TypeText(HWND edit, std::u16string_view text);
// The user's choice of item `index` (CBN_SELCHANGE to the parent).
bool SelectCombo(HWND combo, int index);
// A drag of the thumb to `position` (clamped to the range):
// TB_THUMBTRACK on the way, TB_ENDTRACK at the release.
bool DragTrackbar(HWND trackbar, int position);
// One page step (direction > 0: TB_PAGEDOWN, < 0: TB_PAGEUP), then TB_ENDTRACK.
bool StepTrackbar(HWND trackbar, int direction);
// A window scroll bar's message: code SB_*, with `position` for the thumb codes.
bool ScrollBar(HWND window, int bar, WORD code, int position = 0);
// The sheet's tabs and buttons: the sheet is the property sheet's window.
bool ActivateTab(HWND sheet, int index);
bool PressOK(HWND sheetOrDialog);
bool PressCancel(HWND sheetOrDialog);
bool PressApply(HWND sheet);
// The caption's close box and (WS_EX_CAPTIONOKBTN) OK box.
bool CaptionClose(HWND topLevel);
bool CaptionOK(HWND topLevel);
// Queues the answer for the next message box.
void AnswerMessageBox(int answer);
// Moves the virtual clock on, delivering the timers that come due, in order.
void AdvanceTime(DWORD milliseconds);
// A machine reset: from now on every pump ends at its next turn and delivers
// nothing more (no posted message, timer or paint), so that every modal call
// returns at once without a failure (a dialog and a sheet with -1, a message
// box with 0) and time stands still. ResetWindowing ends it.
void HaltPumps();
bool PumpsHalted();

// ---- Queries ----
HWND FindChild(HWND parent, int id);
// The window's own children first, then theirs, depth first.
HWND FindDescendant(HWND parent, int id);
// The first window (depth first, top-level windows in z-order from the top)
// whose text equals `text`; null when none.
HWND FindByText(std::u16string_view text);
// The same among the windows shown (the window and its ancestors visible).
HWND FindShownDescendant(HWND parent, int id);
HWND FindShownByText(std::u16string_view text);
std::u16string GetText(HWND hwnd);
std::u16string ClassOf(HWND hwnd);
bool IsEffectivelyVisible(HWND hwnd);
bool IsEffectivelyEnabled(HWND hwnd);
bool HasFocus(HWND hwnd);
int CheckState(HWND button);             // BST_*
std::vector<std::u16string> ComboItems(HWND combo);
int ComboSelection(HWND combo);          // -1 when none
struct TrackbarState {
    int min = 0, max = 0, position = 0, ticFrequency = 0, pageSize = 0;
};
TrackbarState Trackbar(HWND trackbar);
// The window's scroll bar (SB_HORZ or SB_VERT) and whether it shows.
SCROLLINFO ScrollState(HWND hwnd, int bar, bool* shown);
// A window's rectangle in its parent's client coordinates (top-level: the screen's).
RECT WindowRect(HWND hwnd);
// The top-level windows, bottom first.
std::vector<HWND> TopLevelWindows();
// The sheet's page windows in page order (null for pages not created yet).
std::vector<HWND> SheetPages(HWND sheet);
// The sheet's tab titles in page order.
std::vector<std::u16string> SheetTabs(HWND sheet);
HWND ActiveModal();  // the innermost modal dialog or sheet; null when none

// Every message a window's procedure was given, in order.
struct TracedMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    UINT notifyCode;  // WM_NOTIFY's NMHDR code, else 0
};
std::vector<TracedMessage> MessageTrace(HWND hwnd);
std::string MessageName(UINT msg);

struct MessageBoxRecord {
    HWND owner;
    std::u16string caption;
    std::u16string text;
    UINT type;
    int answer;
};
std::vector<MessageBoxRecord> MessageBoxLog();

// One line per window, indented by depth: class, id, "text", style,
// extended style, rectangle in the parent's client coordinates, state.
std::string DumpTree();

// The window's own surface (a top-level window's; a child's top-level's)
// as 0x00RRGGBB pixels of its client, and as a PNG of the whole window.
std::vector<COLORREF> ClientPixels(HWND hwnd, int* width, int* height);
bool WriteWindowPng(HWND topLevel, const std::string& path, std::string* error = nullptr);

// ---- Faults ----
// RegCopyFile fails (and writes nothing) while set.
void SetRegCopyFileFails(bool fails);

}  // namespace windowing::testing
