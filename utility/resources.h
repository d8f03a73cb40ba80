// The program's resources: its dialog templates (all empty; every control is
// made in code), its pictures and its icon.
#pragma once

#include "platform/windowing/windowing.h"

constexpr WORD IDD_RESTART_MESSAGE = 101;
constexpr WORD IDD_PROPERTY_PAGE = 102;
constexpr WORD IDD_NO_YUV_DATA = 109;
constexpr WORD IDD_NO_YUV_DETAILS = 110;
constexpr WORD IDD_TV_ADJUSTMENTS = 112;
constexpr WORD IDD_FULL_SCREEN = 113;
constexpr WORD IDD_SAVE_SCHEME = 115;
constexpr WORD IDI_MONCALO = 101;
// The colour the program's bitmaps leave out when they are drawn.
constexpr COLORREF kComputerTransparent = RGB(128, 0, 128);

// Every resource the module brings, as the loader gives them to the windowing.
windowing::ResourceTable UtilityResources();
// What loading the module does with them: they become the instance's.
void RegisterUtilityResources(HINSTANCE instance);
