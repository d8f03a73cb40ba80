// The "Restart Message" dialog: a new orientation takes effect only at the
// next start of the display driver, and this asks whether to restart now.
#pragma once

#include "utility/window_object.h"

constexpr int IDC_RESTART_NOW = 848;
constexpr int IDC_RESTART_LATER = 849;

class RestartDialog : public WindowObject {
public:
    // Modal, owned by the Rotate page; 1 when it ends by either button.
    INT_PTR Run(HWND owner);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HWND owner_ = nullptr;
};
