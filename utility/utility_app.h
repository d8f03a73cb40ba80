// The application object: the six page objects, their property pages in
// sheet order and the modal sheet that shows them.
#pragma once

#include "platform/windowing/windowing.h"

class DisplayPage;
class GammaPage;
class InfoPage;
class OverlayPage;
class RotatePage;
class IgaPage;

class UtilityApp {
public:
    // The caption, then the page objects in the order Info, Display, Gamma,
    // Overlay, Rotate, IGA; a failed allocation leaves that page out.
    UtilityApp();
    ~UtilityApp();
    UtilityApp(const UtilityApp&) = delete;
    UtilityApp& operator=(const UtilityApp&) = delete;

    // Each page, in sheet order, that agrees to be made; the count stored.
    int CreatePages(HPROPSHEETPAGE pages[6]);
    // 0 when no page could be made, else 1 after the sheet closed.
    int RunPropertySheet(HINSTANCE instance);

    const WCHAR* Caption() const { return caption_; }

    InfoPage* infoPage = nullptr;
    DisplayPage* displayPage = nullptr;
    GammaPage* gammaPage = nullptr;
    OverlayPage* overlayPage = nullptr;
    RotatePage* rotatePage = nullptr;
    IgaPage* igaPage = nullptr;

private:
    HPROPSHEETPAGE pageHandles_[6] = {};
    PROPSHEETHEADERW header_{};
    WCHAR caption_[260];
};

// The application whose sheet is being made or shown: the pages' callbacks
// arm its page objects. Each run of WinMain has its own objects; only the one
// that opens a sheet names itself here.
extern UtilityApp* SheetApp;

// A property page record of the program: template 102, the trampoline as
// dialog procedure and the page's own callback.
HPROPSHEETPAGE MakePropertyPage(const WCHAR* title, LPFNPSPCALLBACKW callback);
