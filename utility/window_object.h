// Every page, dialog and window of the utility is an object whose one virtual
// operation receives all of its window's messages. One procedure serves every
// window class, dialog and property page of the program and finds the owning
// object through the binding a window keeps in its GWL_USERDATA slot; the
// binding is armed, in one global slot, right before the window is created.
#pragma once

#include "platform/windowing/windowing.h"

class WindowObject;

// What a window's GWL_USERDATA names: the object that owns it.
struct WindowBinding {
    WindowObject* owner;
};

class WindowObject {
public:
    WindowObject();
    virtual ~WindowObject();
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

    // Every message of the object's window; the base answers 0 to all.
    virtual LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Arms this object's binding for the next window to be created.
    void BindNextWindow();
    // ShowWindow on the object's window (SW_SHOW, SW_HIDE).
    BOOL ShowObjectWindow(int showCommand);

    HWND Window() const { return window_; }

protected:
    // Derived classes store their window when they learn it.
    HWND window_ = nullptr;

private:
    WindowBinding* binding_;
};

// The window procedure, dialog procedure and page procedure of the program.
LRESULT WndProcTrampoline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers a window class the program's way: procedure the trampoline, the
// arrow cursor and the light-grey stock brush. Registering it again is harmless.
void RegisterObjectClass(const WCHAR* className);

// Runs a dialog template of the program modally for `object`, the owner
// window being the dialog's init parameter as well; -1 when the template is missing.
INT_PTR RunObjectDialog(WindowObject& object, WORD templateId, HWND owner);

// The pending binding, for tests of the framework.
const WindowBinding* PendingBinding();
