// What the system offers every program: the built-in classes, cursors,
// system colours, the screen, and starting over.
#include <optional>

#include "platform/gdi/gdi.h"
#include "platform/windowing/controls.h"

namespace windowing::internal {

void RegisterDialogClass();
void RegisterSheetClass();
void ResetSheets();
void ResetVersions();

namespace {

std::optional<SIZE> gScreen;  // set by a test: wins over the display
std::vector<WORD> gCursors;
HCURSOR gCursor = nullptr;

}  // namespace

void RegisterSystemClasses() {
    RegisterButtonClass();
    RegisterStaticAndEditClasses();
    RegisterComboBoxClass();
    RegisterTrackbarClass();
    RegisterDialogClass();
    RegisterSheetClass();
}

}  // namespace windowing::internal

using namespace windowing::internal;

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    // The system's cursors are known by number; nothing else is built.
    if (!IS_INTRESOURCE(name) || (name != IDC_ARROW && name != IDC_WAIT)) return nullptr;
    return const_cast<WCHAR*>(name);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = gCursor;
    gCursor = cursor;
    gCursors.push_back(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(cursor)));
    return old;
}

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_BTNFACE: return kFace;
        case COLOR_BTNSHADOW: return kShadow;
        case COLOR_BTNTEXT: return kText;
        case COLOR_BTNHIGHLIGHT: return kHighlight;
        case COLOR_3DDKSHADOW: return kDarkShadow;
        case COLOR_3DLIGHT: return 0xDFDFDF;
        default: return 0;
    }
}

// The trackbar class is there from the start; this only says so.
void InitCommonControls() { RegisterSystemClasses(); }

namespace windowing {

void SetScreenSize(int width, int height) { gScreen = SIZE{width, height}; }

SIZE ScreenSize() {
    if (gScreen) return *gScreen;
    if (const SURFOBJ* primary = gdi::PrimarySurface(0)) return primary->sizlBitmap;
    return SIZE{640, 480};
}

std::vector<WORD> CursorLog() { return gCursors; }

void ResetWindowing() {
    ResetPump();
    ResetClasses();
    ResetSheets();
    ResetMessageBoxes();
    ResetResources();
    ResetFiles();
    ResetVersions();
    ForgetSurfaces();
    gCursors.clear();
    gCursor = nullptr;
    gScreen.reset();
}

}  // namespace windowing
