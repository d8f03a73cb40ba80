// The Rotate page: the screen's orientation.
#pragma once

#include "utility/window_object.h"

class RotatePage : public WindowObject {
public:
    // The page's record, or null when the page is not offered.
    HPROPSHEETPAGE CreatePropertyPage();
    // Arms this page's object right before the sheet makes the page.
    static UINT PageCallback(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

};
