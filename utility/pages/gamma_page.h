// The Gamma page: gamma, brightness and contrast with named schemes.
#pragma once

#include "utility/escape/escape_client.h"
#include "utility/window_object.h"

class GammaPage : public WindowObject {
public:
    GammaPage();
    ~GammaPage() override;
    // The page's record, or null when the page is not offered.
    HPROPSHEETPAGE CreatePropertyPage();
    // Arms this page's object right before the sheet makes the page.
    static UINT PageCallback(HWND hwnd, UINT message, PROPSHEETPAGEW* page);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Null when it could not be allocated; the page is then left out.
    GammaEscapeClient* gamma = nullptr;
};
