// The messages by which the utility's windows, dialogs and pages tell each
// other of changes. They go only to the program's own windows, so sharing
// the range of the trackbar's messages does no harm.
#pragma once

#include "platform/windowing/windowing.h"

constexpr UINT UM_RESTART_NOW = WM_USER + 10;          // restart dialog -> Rotate page
constexpr UINT UM_SCHEME_NAME = WM_USER + 11;          // save-scheme dialog -> scheme control; wParam: the name
constexpr UINT UM_DVI_CHANGED = WM_USER + 12;          // DVI settings -> Display page
constexpr UINT UM_LCD_CHANGED = WM_USER + 13;          // panel settings -> Display page
constexpr UINT UM_TV_CHANGED = WM_USER + 14;           // TV settings -> Display page
constexpr UINT UM_DEVICE_SELECTED = WM_USER + 15;      // device list -> Display page
constexpr UINT UM_PICTURE_CHANGED = WM_USER + 16;      // gamma controls -> Gamma page, full-screen dialog
constexpr UINT UM_CHANNEL_CHANGED = WM_USER + 17;      // gamma controls -> their parent
constexpr UINT UM_GAMMA_VALUE_CHANGED = WM_USER + 18;  // gamma controls -> their parent
constexpr UINT UM_SCHEME_APPLIED = WM_USER + 19;       // scheme control -> its page
constexpr UINT UM_DISABLE_PAGE = WM_USER + 20;         // scheme control -> its page: the scheme key is unusable
constexpr UINT UM_SHOW_DEVICE_NOTE = WM_USER + 21;     // -> device list: some devices unusable in this mode
