// The kernel's debug print and the in-memory log behind it.
#include <cstdio>
#include <mutex>

#include "platform/debug.h"
#include "platform/text.h"

namespace {

// Formats each debug print and keeps it twice: as raw text, and split into lines with an
// unfinished tail held until its newline arrives. The readers return copies taken under the same
// lock that the printing side holds, so a print is seen whole or not at all. Echo to stderr is
// optional and does not change what is stored.
struct LogState {
    std::mutex lock;
    std::vector<std::u16string> lines;
    std::u16string pending;  // a line printed in parts, not yet ended
    std::u16string text;     // everything, as printed
    bool echo = false;
};

LogState& Log() {
    static LogState& state = *new LogState;  // outlives threads still printing at exit
    return state;
}

void Append(LogState& log, const std::u16string& printed) {
    log.text += printed;
    for (WCHAR c : printed) {
        if (c == u'\n') {
            // Only a carriage return directly before the newline is dropped: "ab\r\n" is stored as
            // "ab", while one elsewhere stays in the line.
            if (!log.pending.empty() && log.pending.back() == u'\r') log.pending.pop_back();
            log.lines.push_back(std::move(log.pending));
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is gathered.
            log.pending.clear();
        } else {
            log.pending.push_back(c);
        }
    }
    if (log.echo) {
        std::string out;
        for (char c : platform::Narrow(printed))
            if (c != '\r') out.push_back(c);
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

void NKDbgPrintfW(const WCHAR* lpszFmt, ...) {
    va_list args;
    va_start(args, lpszFmt);
    // Formatted before the lock is taken, so other threads wait only for the append and any echo.
    std::u16string printed = platform::FormatWideV(lpszFmt, args);
    va_end(args);
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    Append(log, printed);
}

namespace platform {

std::vector<std::u16string> DebugLogW() {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    std::vector<std::u16string> lines = log.lines;
    // The unfinished line goes into the copy only, so a later print can still complete it: after
    // "ab\ncd" the result is "ab" and "cd".
    if (!log.pending.empty()) lines.push_back(log.pending);
    return lines;
}

std::vector<std::string> DebugLog() {
    std::vector<std::string> lines;
    for (const std::u16string& line : DebugLogW()) lines.push_back(Narrow(line));
    return lines;
}

std::string DebugText() {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return Narrow(log.text);
}

void ClearDebugLog() {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.lines.clear();
    log.pending.clear();
    log.text.clear();
}

void SetDebugEcho(bool on) {
    LogState& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.echo = on;
}

}  // namespace platform
