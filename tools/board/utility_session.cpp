/*
 * Reads a script of user actions and plays it against the utility's windows, writing what happened
 * and what failed to a report. Parsing checks each line's command and argument count before
 * anything runs, and the player relies on that when it indexes the arguments. The "start" line
 * calls the utility's WinMain from inside the player; while the utility waits for input, an idle
 * hook feeds it the lines that follow, so lines run nested within "start". A failed line is
 * reported and the script goes on. The result holds the index of the first line not run, from
 * which a later call can continue.
 */
#include "tools/board/utility_session.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <system_error>

#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"
#include "utility/escape/escape_client.h"
#include "utility/startup.h"

namespace {

namespace wt = windowing::testing;

// A fixed number cast to a handle and passed to WinMain as its instance; it isn't obtained from a
// loaded module.
HINSTANCE const UtilityModule = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x4D0000));

// Words split at blanks; "..." keeps blanks.
bool Tokenize(const std::string& text, std::vector<std::string>* words, std::string* error) {
    size_t i = 0;
    while (i < text.size()) {
        // '\r' counts as a blank so that a script with CRLF line ends reads the same where getline
        // leaves the '\r' on the line.
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
            ++i;
            continue;
        }
        // "#" starts a comment, except a target "#ID".
        if (text[i] == '#' && !(i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')) break;
        // A word is quoted only if it begins with a quote: a"b stays one word with the quote in
        // it, while "a"b gives the two words a and b. An empty pair of quotes gives an empty word,
        // which still counts as an argument.
        std::string word;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Registry paths keep their backslashes: only \" \\ and \n are escapes.
                const char e = i < text.size() ? text[i] : 0;
                // The escape is consumed as a pair, so an escaped quote never reaches the closing
                // test above. "A\Video" keeps its backslash, but "A\new" becomes A, a line break
                // and ew; write "A\\new" for the path. Unquoted words have no escapes at all.
                if (c == '\\' && (e == '"' || e == '\\' || e == 'n')) {
                    ++i;
                    word += e == 'n' ? '\n' : e;
                } else {
                    word += c;
                }
            }
            // The line ended inside the quotes; a quoted word can't run on to the next line.
            if (!closed) {
                *error = "a quote is not closed";
                return false;
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') word += text[i++];
        }
        words->push_back(word);
    }
    return true;
}

// Arguments each command takes: at least, at most (-1: any number).
struct CommandForm {
    // A most equal to least means an exact count, and a negative one lifts the upper limit.
    int least, most;
};
// RunLine and Expect read their arguments by index without checking again, so least must cover
// each argument a command reads unconditionally. "scroll" reads three and tests for the fourth;
// "expect" reads the kind and one more.
const std::map<std::string, CommandForm> Forms = {
    {"start", {0, 0}},  {"tab", {1, 1}},    {"click", {1, 1}},         {"type", {2, 2}},
    {"select", {2, 2}}, {"drag", {2, 2}},   {"step", {2, 2}},          {"scroll", {3, 4}},
    {"ok", {0, 0}},     {"cancel", {0, 0}}, {"apply", {0, 0}},         {"caption-ok", {0, 0}},
    {"caption-close", {0, 0}}, {"answer", {1, 1}}, {"wait", {1, 1}}, {"restart", {0, 0}},
    {"shot", {1, 2}},   {"expect", {2, -1}},
};

// Decimal, and the whole text must be a number. *value is written even when the result is false:
// "12a" leaves 12 there, so callers use it only after a true result.
bool Number(const std::string& text, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return *end == 0;
}

// Line breaks are written as \n so that a message box stays on one line of the report.
std::string Printable(const std::u16string& text) {
    std::string out;
    for (char c : platform::Narrow(text)) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string AnswerName(int answer) {
    switch (answer) {
        case IDOK: return "OK";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "none";
    }
}

// A file name part from a window's title.
std::string FilePart(const std::u16string& title) {
    std::string out;
    for (char c : platform::Narrow(title)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A run of other characters becomes one dash, with none at the start or end: "Display
        // Properties (1)" gives "Display-Properties-1".
        if (plain) out += c;
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    // A title without ASCII letters or digits would leave an empty name.
    return out.empty() ? "window" : out;
}

// Plays one run of script lines. The lines, the board and the context are held by reference and
// must outlive the session. Run's loop and the idle hook share next_, so each line is run once,
// whichever of them reaches it.
class Session {
public:
    Session(std::FILE* out, sim::Board& board, const std::vector<ScriptLine>& lines, size_t from,
            const OutputContext& context)
        : out_(out), board_(board), lines_(lines), next_(from), context_(context) {}

    // Installs the hooks, plays the lines and removes the hooks again. Both hooks capture this, so
    // they must not stay installed once the session is gone.
    SessionEnd Run() {
        wt::SetFailureHandler([this](const std::string& why) {
            std::fprintf(out_, "utility: %s\n", why.c_str());
            ok_ = false;
        });
        // While the utility waits, each turn runs the next line.
        wt::SetIdleScript([this] {
            // False tells the waiting side that no line was run: the script is at its end or the
            // pumps have been halted.
            if (next_ >= lines_.size() || wt::PumpsHalted()) return false;
            // next_ moves on before the line runs. "start" stays inside RunLine while the utility
            // is open, and this hook then has to find the line after it, not "start" again.
            RunLine(lines_[next_++]);
            return true;
        });
        while (next_ < lines_.size() && !wt::PumpsHalted()) RunLine(lines_[next_++]);
        // RunLine prints boxes only before its own line, so those raised by the last line are
        // still due.
        PrintBoxes();
        wt::SetIdleScript(nullptr);
        wt::SetFailureHandler(nullptr);
        // When the pumps were halted midway, next_ is the first line not yet run, ready to be
        // passed as the next session's start.
        return SessionEnd{ok_, wt::PumpsHalted(), next_};
    }

private:
    // Marks the whole session as failed but doesn't stop it; later lines still run and report.
    void Fail(const ScriptLine& line, const std::string& what) {
        std::fprintf(out_, "script line %d: %s\n", line.number, what.c_str());
        ok_ = false;
    }

    void PrintBoxes() {
        const auto log = wt::MessageBoxLog();
        // printedBoxes_ is the count of log entries already written, so each call adds only the
        // new ones.
        for (; printedBoxes_ < log.size(); ++printedBoxes_) {
            const auto& box = log[printedBoxes_];
            std::fprintf(out_, "message box \"%s\": \"%s\", answered %s\n", Printable(box.caption).c_str(),
                         Printable(box.text).c_str(), AnswerName(box.answer).c_str());
        }
    }

    // "TEXT" or #ID in the innermost dialog or the sheet's shown page.
    HWND Target(const ScriptLine& line, const std::string& target) {
        HWND found = nullptr;
        long id = 0;
        // A window shown wins over a hidden one of the same text or id (a page
        // keeps the settings of each device in windows of their own).
        if (target.size() > 1 && target[0] == '#' && Number(target.substr(1), &id)) {
            // Without an open dialog or sheet an id finds nothing, as ids are looked up only below
            // the innermost modal window. A "#" not followed by a number is searched for as text
            // instead.
            HWND modal = wt::ActiveModal();
            // The first pass takes only shown windows, on the pages and then in the whole modal
            // window; the second takes hidden ones too. Finishing the first pass before the second
            // starts is what lets a shown control win.
            for (const auto find : {wt::FindShownDescendant, wt::FindDescendant}) {
                // Pages come before the modal window itself, so a control on the visible page wins
                // over one of the same id in the frame. A page entry may be null, and the first
                // match is kept.
                for (HWND page : modal ? wt::SheetPages(modal) : std::vector<HWND>{})
                    if (page && wt::IsEffectivelyVisible(page) && !found) found = find(page, static_cast<int>(id));
                if (!found && modal) found = find(modal, static_cast<int>(id));
            }
        } else {
            found = wt::FindShownByText(platform::Widen(target));
            if (!found) found = wt::FindByText(platform::Widen(target));
        }
        // The failure is reported here, so callers just skip their action on null and must not
        // report it a second time.
        if (!found) Fail(line, "no window " + target);
        return found;
    }

    // Like Target, reports the missing window itself; callers only return.
    HWND Modal(const ScriptLine& line) {
        HWND modal = wt::ActiveModal();
        if (!modal) Fail(line, line.command + ": no sheet or dialog is open");
        return modal;
    }

    void Check(const ScriptLine& line, bool done, const std::string& what) {
        if (!done) Fail(line, what);
    }

    // Carries out one parsed line. ParseUtilityScript has already checked the command and its
    // argument count.
    void RunLine(const ScriptLine& line) {
        // Boxes answered since the previous line are printed first, which keeps the report in the
        // order things happened.
        PrintBoxes();
        const std::string& c = line.command;
        const auto& a = line.args;
        long n = 0;
        if (c == "start") {
            // Returns only when the utility ends. Until then the following lines run from the idle
            // hook, inside this call.
            WinMain(UtilityModule, nullptr, nullptr, SW_SHOW);
        } else if (c == "tab") {
            HWND sheet = Modal(line);
            if (!sheet) return;
            int index = -1;
            // The argument may be a zero-based index or a title. The titles are compared
            // afterwards, so a tab actually titled "2" wins over the tab at index 2; if neither
            // fits, the index stays -1.
            if (Number(a[0], &n)) index = static_cast<int>(n);
            const auto tabs = wt::SheetTabs(sheet);
            for (size_t i = 0; i < tabs.size(); ++i)
                if (platform::Narrow(tabs[i]) == a[0]) index = static_cast<int>(i);
            Check(line, wt::ActivateTab(sheet, index), "no tab " + a[0]);
        } else if (c == "click") {
            if (HWND t = Target(line, a[0])) Check(line, wt::Click(t), "the click was refused");
        } else if (c == "type") {
            if (HWND t = Target(line, a[0])) Check(line, wt::TypeText(t, platform::Widen(a[1])), "typing was refused");
        } else if (c == "select") {
            HWND t = Target(line, a[0]);
            // Number comes first in the condition, so text that isn't a number is reported as a
            // refusal without touching the control.
            if (t) Check(line, Number(a[1], &n) && wt::SelectCombo(t, static_cast<int>(n)), "the choice was refused");
        } else if (c == "drag") {
            HWND t = Target(line, a[0]);
            if (t) Check(line, Number(a[1], &n) && wt::DragTrackbar(t, static_cast<int>(n)), "the drag was refused");
        } else if (c == "step") {
            HWND t = Target(line, a[0]);
            if (t) Check(line, Number(a[1], &n) && wt::StepTrackbar(t, static_cast<int>(n)), "the step was refused");
        } else if (c == "scroll") {
            HWND t = Target(line, a[0]);
            long code = 0, position = 0;
            // The position may be left out and is then 0. The direction must be exactly "h" or
            // "v"; the choice below takes anything but "h" as vertical and relies on this test.
            const bool parsed = Number(a[2], &code) && (a.size() < 4 || Number(a[3], &position)) &&
                                (a[1] == "h" || a[1] == "v");
            if (t)
                Check(line, parsed && wt::ScrollBar(t, a[1] == "h" ? SB_HORZ : SB_VERT, static_cast<WORD>(code),
                                                    static_cast<int>(position)),
                      "the scroll was refused");
        } else if (c == "ok" || c == "cancel" || c == "apply" || c == "caption-ok" || c == "caption-close") {
            HWND modal = Modal(line);
            if (!modal) return;
            // The last arm takes whatever isn't named before it, so a command added to the
            // condition above needs an arm of its own here or it would act as "caption-close".
            const bool done = c == "ok"       ? wt::PressOK(modal)
                              : c == "cancel" ? wt::PressCancel(modal)
                              : c == "apply"  ? wt::PressApply(modal)
                              : c == "caption-ok" ? wt::CaptionOK(modal)
                                                  : wt::CaptionClose(modal);
            Check(line, done, c + " was refused");
        } else if (c == "answer") {
            // Any word other than "yes" and "no" answers with OK.
            wt::AnswerMessageBox(a[0] == "yes" ? IDYES : a[0] == "no" ? IDNO : IDOK);
        } else if (c == "wait") {
            // A negative time would wrap in the cast: -1 would become 4294967295 milliseconds.
            if (Number(a[0], &n) && n >= 0) wt::AdvanceTime(static_cast<DWORD>(n));
            else Fail(line, "wait takes milliseconds");
        } else if (c == "restart") {
            std::fprintf(out_, "utility: restart requested\n");
            // This asks for the restart directly through the escape client, without going through
            // a window.
            Check(line, DeviceConfigClient.RestartSystem(), "the restart request failed");
        } else if (c == "shot" && a.size() == 2) {
            // The form with a target has to be tested before the plain one, whose condition holds
            // for any "shot".
            if (HWND t = Target(line, a[1])) ShotOf(line, a[0], t);
        } else if (c == "shot") {
            Shot(line, a[0]);
        } else if (c == "expect") {
            Expect(line);
        }
    }

    void Shot(const ScriptLine& line, const std::string& name) {
        // Pending messages are handled and the screen composed first, so that the pictures include
        // repaints still waiting.
        windowing::PumpPending();
        windowing::ComposeScreen();
        const std::filesystem::path dir(context_.outDir);
        std::error_code failed;
        std::filesystem::create_directories(dir, failed);
        std::map<std::string, int> used;
        for (HWND w : wt::TopLevelWindows()) {
            if (!wt::IsEffectivelyVisible(w)) continue;
            std::string part = FilePart(wt::GetText(w));
            // The count is 0 for the first window of a name, which keeps it plain. Two windows
            // titled "Display" give "Display" and then "Display-2", so the second doesn't
            // overwrite the first.
            if (used[part]++) part += "-" + std::to_string(used[part]);
            const std::string path = (dir / (name + "-" + part + ".png")).string();
            std::string error;
            if (wt::WriteWindowPng(w, path, &error)) std::fprintf(out_, "shot %s\n", path.c_str());
            else Fail(line, "cannot write " + path + ": " + error);
        }
        // The monitors' pictures of the same moment, named alike.
        OutputContext monitors = context_;
        // The monitors' files get a folder of their own, so that the loop below can tell them from
        // the windows' pictures. For the shot "a", a file dvi1.png there ends up as a-dvi1.png
        // beside the others, and the folder is removed.
        monitors.outDir = (dir / (name + ".monitors")).string();
        if (!ReportOutputs(out_, board_, monitors)) Fail(line, "the monitors' pictures could not be written");
        // With the error code passed, a folder that can't be opened gives an empty loop instead of
        // an exception.
        for (const auto& entry : std::filesystem::directory_iterator(monitors.outDir, failed)) {
            const auto target = dir / (name + "-" + entry.path().filename().string());
            std::filesystem::rename(entry.path(), target, failed);
            std::fprintf(out_, "shot %s\n", target.string().c_str());
        }
        std::filesystem::remove_all(monitors.outDir, failed);
    }

    // The client area of one window, as the screen shows it now.
    void ShotOf(const ScriptLine& line, const std::string& name, HWND window) {
        windowing::PumpPending();
        std::error_code failed;
        std::filesystem::create_directories(context_.outDir, failed);
        int width = 0, height = 0;
        const std::vector<COLORREF> pixels = wt::ClientPixels(window, &width, &height);
        std::vector<BYTE> rgb;
        // A COLORREF keeps red in its lowest byte; the macros take it apart into the three bytes
        // per pixel, red first, that the PNG writer is given.
        for (COLORREF p : pixels) rgb.insert(rgb.end(), {GetRValue(p), GetGValue(p), GetBValue(p)});
        const std::string path = (std::filesystem::path(context_.outDir) / (name + ".png")).string();
        std::string error;
        // An empty client area never reaches the writer, so error stays empty; the message below
        // uses that to tell it from a failed write.
        if (width > 0 && height > 0 &&
            gdi::WriteRgbPng(path, static_cast<DWORD>(width), static_cast<DWORD>(height), rgb, &error))
            std::fprintf(out_, "shot %s\n", path.c_str());
        else
            Fail(line, "cannot write " + path + ": " + (error.empty() ? "the window has no client" : error));
    }

    // The first argument names the check and the rest are its operands. A known check with the
    // wrong number of operands fails its size test and ends in the last branch, which lists the
    // checks.
    void Expect(const ScriptLine& line) {
        const std::string& what = line.args[0];
        const auto& a = line.args;
        if (what == "window") {
            Check(line, FindWindowW(nullptr, platform::Widen(a[1]).c_str()) != nullptr, "no window \"" + a[1] + "\"");
        } else if (what == "text") {
            Check(line, wt::FindByText(platform::Widen(a[1])) != nullptr, "no text \"" + a[1] + "\"");
        } else if (what == "tabs") {
            HWND sheet = FindWindowW(nullptr, kUtilityCaption);
            std::vector<std::string> tabs;
            for (const auto& t : sheet ? wt::SheetTabs(sheet) : std::vector<std::u16string>{})
                tabs.push_back(platform::Narrow(t));
            const std::vector<std::string> wanted(a.begin() + 1, a.end());
            std::string shown;
            for (const std::string& t : tabs) shown += " \"" + t + "\"";
            // Titles, order and count must all match. On a mismatch the report shows the tabs
            // actually there, or "none" when no window has the utility's caption.
            Check(line, tabs == wanted, "the sheet's tabs are" + (shown.empty() ? std::string(" none") : shown));
            if (tabs == wanted) std::fprintf(out_, "expect tabs:%s\n", shown.c_str());
        } else if (what == "state" && a.size() == 3) {
            HWND t = Target(line, a[1]);
            if (!t) return;
            const std::string& s = a[2];
            // An unknown state word gives false, so it is reported as a state that doesn't hold.
            const bool holds = s == "checked"     ? wt::CheckState(t) == BST_CHECKED
                               : s == "unchecked" ? wt::CheckState(t) == BST_UNCHECKED
                               : s == "enabled"   ? wt::IsEffectivelyEnabled(t)
                               : s == "disabled"  ? !wt::IsEffectivelyEnabled(t)
                               : s == "visible"   ? wt::IsEffectivelyVisible(t)
                               : s == "hidden"    ? !wt::IsEffectivelyVisible(t)
                                                  : false;
            Check(line, holds, a[1] + " is not " + s);
        } else if (what == "top" && a.size() == 2) {
            HWND top = nullptr;
            // The last visible window in the list counts as the topmost, so this depends on the
            // list running from bottom to top.
            for (HWND w : wt::TopLevelWindows())
                if (wt::IsEffectivelyVisible(w)) top = w;
            const std::string shown = top ? platform::Narrow(wt::GetText(top)) : std::string("no window");
            Check(line, shown == a[1], "the topmost window is \"" + shown + "\"");
        } else if ((what == "selection" || what == "position") && a.size() == 3) {
            HWND t = Target(line, a[1]);
            long wanted = 0;
            // A missing window was already reported by Target; only a bad number still needs a
            // message.
            if (!t || !Number(a[2], &wanted)) {
                if (t) Fail(line, "expect " + what + " takes a number");
                return;
            }
            const int shown = what == "selection" ? wt::ComboSelection(t) : wt::Trackbar(t).position;
            if (shown == wanted) std::fprintf(out_, "expect %s %s: %d\n", what.c_str(), a[1].c_str(), shown);
            Check(line, shown == wanted, a[1] + "'s " + what + " is " + std::to_string(shown));
        } else if (what == "registry" && a.size() == 4) {
            ExpectRegistry(line, platform::Widen(a[1]), platform::Widen(a[2]), a[3]);
        } else {
            Fail(line, "expect takes window, top, text, tabs, state, selection, position or registry");
        }
    }

    void ExpectRegistry(const ScriptLine& line, const std::u16string& key, const std::u16string& name,
                        const std::string& wanted) {
        const auto value = platform::GetRegistryValue(key, name);
        // The value is compared as text, so a script can expect "missing" to check that a value is
        // absent. A DWORD is shown in unsigned decimal: 0xFFFFFFFF appears as 4294967295.
        std::string shown = "missing";
        // The size is checked because the four bytes are copied below. A REG_DWORD of another
        // length falls through to the last branch and is shown by its type number.
        if (value && value->first == REG_DWORD && value->second.size() == 4) {
            DWORD d = 0;
            std::memcpy(&d, value->second.data(), 4);
            shown = std::to_string(d);
        } else if (value && value->first == REG_SZ) {
            shown = platform::Narrow(*platform::GetRegistryString(key, name));
        } else if (value) {
            shown = "a value of type " + std::to_string(value->first);
        }
        if (shown == wanted) std::fprintf(out_, "expect registry %s: %s\n", platform::Narrow(name).c_str(), shown.c_str());
        Check(line, shown == wanted, platform::Narrow(name) + " is " + shown + ", not " + wanted);
    }

    std::FILE* out_;
    sim::Board& board_;
    const std::vector<ScriptLine>& lines_;
    // Index of the next line to run, not of the one running.
    size_t next_;
    const OutputContext& context_;
    size_t printedBoxes_ = 0;
    // Only ever goes from true to false; one failed line fails the session.
    bool ok_ = true;
};

}  // namespace

// Reads the whole script before any of it runs, so an unknown command or a wrong argument count is
// found before the utility starts. It stops at the first error, and the lines parsed up to there
// remain in *lines.
bool ParseUtilityScript(const std::string& path, std::vector<ScriptLine>* lines, std::string* error) {
    std::error_code failed;
    // Opening a directory as a stream can succeed on some platforms and then read nothing, which
    // would pass for an empty script.
    if (std::filesystem::is_directory(path, failed) || !std::filesystem::is_regular_file(path, failed)) {
        *error = "cannot read the utility script " + path;
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the utility script " + path;
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines are counted too, so the numbers in messages match what an editor
        // shows.
        ++number;
        ScriptLine line;
        line.number = number;
        std::vector<std::string> words;
        std::string why;
        if (!Tokenize(text, &words, &why)) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        if (words.empty()) continue;
        line.command = words[0];
        line.args.assign(words.begin() + 1, words.end());
        const auto form = Forms.find(line.command);
        const int count = static_cast<int>(line.args.size());
        if (form == Forms.end()) {
            *error = path + ":" + std::to_string(number) + ": unknown command " + line.command;
            return false;
        }
        // Below, " or more" is added whenever the limits differ: a "scroll" with two arguments is
        // told it takes 3 or more, a "start" with one that it takes 0.
        if (count < form->second.least || (form->second.most >= 0 && count > form->second.most)) {
            *error = path + ":" + std::to_string(number) + ": " + line.command + " takes " +
                     std::to_string(form->second.least) +
                     (form->second.most == form->second.least ? "" : " or more") + " argument(s)";
            return false;
        }
        lines->push_back(std::move(line));
    }
    return true;
}

SessionEnd RunUtilityScript(std::FILE* out, sim::Board& board, const std::vector<ScriptLine>& lines, size_t from,
                            const OutputContext& context) {
    // The temporary Session lives until the end of this statement, so the hooks that point to it
    // are valid for the whole run.
    return Session(out, board, lines, from, context).Run();
}
