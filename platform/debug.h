// The kernel's debug print, debug zones, DEBUGCHK and the debugger break.
//
// Every print goes to an in-memory log that tests and the board program read
// (platform::DebugLog), and to stderr when echo is on. RETAILMSG and
// DEBUGMSG both print here (the stand-in is a debug build): the zone test in
// the condition is what gates a trace.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// Formats with the stand-in's wide formatter (see platform/text.h).
void NKDbgPrintfW(const WCHAR* lpszFmt, ...);

#define RETAILMSG(cond, printf_exp) ((void)((cond) ? (NKDbgPrintfW printf_exp), 1 : 0))
#define DEBUGMSG(cond, printf_exp) RETAILMSG(cond, printf_exp)

// A module's debug zones: its name, the sixteen zone names and the mask of
// zones turned on. The module defines one, conventionally named
// dpCurSettings, and registers it once it runs.
struct DBGPARAM {
    WCHAR lpszName[32];
    WCHAR rglpszZones[16][32];
    ULONG ulZoneMask;
};
using LPDBGPARAM = DBGPARAM*;

// Registers the module's zones under lpdbgparam->lpszName. A mask set for that
// name beforehand (platform::SetDebugZoneMask) is applied at once. hMod may be
// null. Registering the same record again is harmless.
BOOL RegisterDbgZones(HMODULE hMod, LPDBGPARAM lpdbgparam);

#define DEBUGREGISTER(hMod) RegisterDbgZones((HMODULE)(hMod), &dpCurSettings)
#define DEBUGZONE(n) (dpCurSettings.ulZoneMask & (0x00000001UL << (n)))

// Enters the debugger: calls the break handler (platform::SetDebugBreakHandler)
// and returns to the caller.
void DebugBreak();

namespace platform {
// Prints "Unknown: DEBUGCHK failed in file <file> at line <line> \r\n", where
// <file> is the source path from its "driver" folder on (or from the
// project's other top folders: audio, utility, platform, sim, tools), with
// backslashes and without extension, e.g. "driver\agp\cm"; then DebugBreak().
void DebugCheckFailed(const char* sourceFile, int line);
// The file part of that message for a given source path.
std::string DebugCheckFileName(const char* sourceFile);
}  // namespace platform

// Evaluates exp once; when it is false, reports and breaks, then goes on.
#define DEBUGCHK(exp) ((void)((exp) ? 0 : (::platform::DebugCheckFailed(__FILE__, __LINE__), 0)))

namespace platform {

// The debug log: one entry per printed line, its "\r\n" or "\n" removed. Text
// printed without a line end is held until the line is finished and shows as
// the last entry meanwhile.
std::vector<std::string> DebugLog();      // UTF-8
std::vector<std::u16string> DebugLogW();  // as printed
// Everything printed, exactly as printed (line ends included), UTF-8.
std::string DebugText();
void ClearDebugLog();
// Echo every print to stderr as UTF-8 (the board program turns it on).
void SetDebugEcho(bool on);

// The break handler receives the reason: the DEBUGCHK line (without its line
// end) or "DebugBreak" for a bare call. No handler: the break is ignored.
// Returns the previous handler.
using DebugBreakHandler = std::function<void(const std::string& reason)>;
DebugBreakHandler SetDebugBreakHandler(DebugBreakHandler handler);
// How many times DebugBreak ran in this process.
unsigned DebugBreakCount();

// A platform fault found by the stand-in itself (such as leaving a critical
// section the thread does not own): prints the text as a line and breaks.
void ReportPlatformFault(const std::string& text);

// Zone masks by module name (case-blind). Setting a mask for a module not yet
// registered keeps it until the module registers. SetDebugZoneMask returns
// true when a registered module took it at once.
bool SetDebugZoneMask(std::u16string_view moduleName, ULONG mask);
bool SetDebugZoneMask(std::string_view moduleName, ULONG mask);
// The current mask of a registered module; false when none is registered.
bool GetDebugZoneMask(std::u16string_view moduleName, ULONG* mask);
// Drops every registration and pending mask.
void ResetDebugZones();

}  // namespace platform
