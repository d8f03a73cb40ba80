// Message boxes: no window of their own here; each is logged and answered
// from the test's queue, or by the idle script while it waits.
#include <deque>

#include "platform/text.h"
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

std::deque<int> gAnswers;
std::vector<testing::MessageBoxRecord> gLog;

bool Fits(UINT type, int answer) {
    if ((type & 0xF) == MB_YESNO) return answer == IDYES || answer == IDNO;
    return answer == IDOK;
}

}  // namespace

void ResetMessageBoxes() {
    gAnswers.clear();
    gLog.clear();
}

}  // namespace windowing::internal

using namespace windowing::internal;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const size_t entry = gLog.size();
    gLog.push_back(windowing::testing::MessageBoxRecord{owner, caption ? caption : u"", text ? text : u"", type, 0});
    const std::string what = "message box \"" + platform::Narrow(gLog[entry].caption) + "\": \"" +
                             platform::Narrow(gLog[entry].text) + "\"";
    // While it waits, the owner's window takes no input.
    Window* top = TopLevelOf(AsWindow(owner));
    const bool disabled = top && !(top->style & WS_DISABLED);
    if (disabled) EnableWindow(top, FALSE);
    const bool answered = RunModal([] { return !gAnswers.empty(); });
    if (disabled && AsWindow(top)) EnableWindow(top, TRUE);
    if (!answered) {
        if (!Halted()) Fail(what + " was not answered");
        return 0;
    }
    const int answer = gAnswers.front();
    gAnswers.pop_front();
    if (!Fits(type, answer)) Fail(what + " cannot be answered " + std::to_string(answer));
    gLog[entry].answer = answer;
    return answer;
}

namespace windowing::testing {

void AnswerMessageBox(int answer) { gAnswers.push_back(answer); }
std::vector<MessageBoxRecord> MessageBoxLog() { return gLog; }

}  // namespace windowing::testing
