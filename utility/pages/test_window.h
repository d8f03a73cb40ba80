// A full-screen picture behind a dialog: a topmost popup over the whole
// display that takes no input and keeps its owner dialog above itself. The
// derived class names the window class and draws the picture.
#pragma once

#include "utility/window_object.h"

class TestWindow : public WindowObject {
public:
    ~TestWindow() override;

    // Registers the class named by className (4 window bytes, arrow cursor,
    // no background: the picture covers the whole client); a second
    // registration fails harmlessly.
    void RegisterClass();
    // Opens the window over the whole screen and puts `owner` above it.
    HWND Create(HWND owner);
    // Repaints the whole picture.
    void Refresh();

    HWND owner = nullptr;
    WCHAR className[260] = {};

protected:
    // The window is gone: nothing to close or repaint any more.
    void Forget(UINT msg);
};
