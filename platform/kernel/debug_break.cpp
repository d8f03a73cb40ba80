// DEBUGCHK, the debugger break and the hook that stands for the debugger.
#include <atomic>
#include <mutex>

#include "platform/debug.h"
#include "platform/text.h"

namespace {

struct BreakState {
    std::mutex lock;
    platform::DebugBreakHandler handler;
    std::atomic<unsigned> count{0};
};

BreakState& Breaks() {
    static BreakState& state = *new BreakState;
    return state;
}

// The reason the next DebugBreak on this thread reports.
thread_local std::string pendingReason;

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

void DebugBreak() {
    BreakState& b = Breaks();
    b.count.fetch_add(1);
    std::string reason = pendingReason.empty() ? std::string("DebugBreak") : pendingReason;
    pendingReason.clear();
    platform::DebugBreakHandler handler;
    {
        std::lock_guard<std::mutex> guard(b.lock);
        handler = b.handler;
    }
    // Called outside the lock: the handler may itself print or break.
    if (handler) handler(reason);
}

namespace platform {

std::string DebugCheckFileName(const char* sourceFile) {
    std::string path = sourceFile == nullptr ? std::string() : std::string(sourceFile);
    for (char& c : path)
        if (c == '\\') c = '/';
    // The path starts at its last "driver" folder; code outside the driver
    // starts at the last of the project's other top folders.
    static const char* const kTopFolders[] = {"driver", "audio", "utility", "platform", "sim", "tools"};
    size_t start = std::string::npos;
    for (const char* folder : kTopFolders) {
        std::string component = std::string(folder) + "/";
        for (size_t at = 0; at < path.size(); ++at) {
            if ((at == 0 || path[at - 1] == '/') && path.compare(at, component.size(), component) == 0) start = at;
        }
        if (start != std::string::npos) break;
    }
    if (start == std::string::npos) {
        size_t slash = path.rfind('/');
        start = slash == std::string::npos ? 0 : slash + 1;
    }
    std::string name = path.substr(start);
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

void DebugCheckFailed(const char* sourceFile, int line) {
    std::u16string file = Widen(DebugCheckFileName(sourceFile));
    std::u16string text = FormatWide(u"%s: DEBUGCHK failed in file %s at line %d \r\n", u"Unknown", file.c_str(), line);
    NKDbgPrintfW(u"%s", text.c_str());
    pendingReason = WithoutLineEnd(Narrow(text));
    DebugBreak();
}

void ReportPlatformFault(const std::string& text) {
    std::u16string wide = Widen(text);
    NKDbgPrintfW(u"%s\r\n", wide.c_str());
    pendingReason = text;
    DebugBreak();
}

DebugBreakHandler SetDebugBreakHandler(DebugBreakHandler handler) {
    BreakState& b = Breaks();
    std::lock_guard<std::mutex> guard(b.lock);
    std::swap(b.handler, handler);
    return handler;
}

unsigned DebugBreakCount() { return Breaks().count.load(); }

}  // namespace platform
