// "Save Scheme": asks for the name of a new scheme and hands it to the
// scheme control that opened it.
#pragma once

#include "utility/window_object.h"

constexpr int kSchemeNameEditId = 1024;

class SaveSchemeDialog : public WindowObject {
public:
    // Modal over `owner`, which hears UM_SCHEME_NAME with the name on OK.
    INT_PTR Run(HWND ownerWindow);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    HWND edit = nullptr;
    HWND owner = nullptr;
    WCHAR name[32] = {};
};
