// The program's entry and the state start-up sets once for the whole run.
#pragma once

#include "platform/types.h"

// The instance handle WinMain was given: every class, control, bitmap and
// dialog template of the program is the instance's.
extern HINSTANCE AppInstance;
// 1 when QUERYESCSUPPORT answered exactly 1 for UtilityEscape.
extern DWORD UtilityEscapeSupported;

// The caption of the sheet, and the key of the single-instance test.
constexpr const WCHAR* kUtilityCaption = u"Tamber/Quarnix Moncalo";

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
