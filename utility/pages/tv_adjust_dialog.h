// "Advanced Adjustments": size, position, filters, dot crawl and the picture
// levels of one device's output, sent to the driver as they change.
#pragma once

#include "utility/window_object.h"

class TvAdjustDialog : public WindowObject {
public:
    explicit TvAdjustDialog(DWORD deviceBit);
    ~TvAdjustDialog() override;

    // Modal over `owner`; callers build the object, run it and destroy it.
    INT_PTR RunTvAdjustDialog(HWND owner);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    DWORD deviceBit = 0;
};
