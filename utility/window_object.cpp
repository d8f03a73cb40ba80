#include "utility/window_object.h"

#include "utility/startup.h"

namespace {

// The binding the next window to be created adopts. It keeps its value after
// that window took it, so every creation arms its own object first.
WindowBinding* gPendingBinding = nullptr;

}  // namespace

WindowObject::WindowObject() : binding_(new WindowBinding{this}) {}

WindowObject::~WindowObject() {
    // A binding left armed would be adopted, freed, by the next window made
    // without arming.
    if (gPendingBinding == binding_) gPendingBinding = nullptr;
    delete binding_;
}

LRESULT WindowObject::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

void WindowObject::BindNextWindow() { gPendingBinding = binding_; }

BOOL WindowObject::ShowObjectWindow(int showCommand) { return ShowWindow(window_, showCommand); }

LRESULT WndProcTrampoline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* binding = reinterpret_cast<WindowBinding*>(GetWindowLongW(hwnd, GWL_USERDATA));
    if (!binding) {
        // The first message binds the window for good; with nothing armed it
        // stays unbound and hears nothing.
        binding = gPendingBinding;
        if (!binding) return 0;
        SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(binding));
    }
    return binding->owner->HandleMessage(hwnd, msg, wParam, lParam);
}

void RegisterObjectClass(const WCHAR* className) {
    WNDCLASSW wc{};
    wc.style = 0;
    wc.lpfnWndProc = WndProcTrampoline;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = AppInstance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
}

INT_PTR RunObjectDialog(WindowObject& object, WORD templateId, HWND owner) {
    object.BindNextWindow();
    HRSRC resource = FindResourceW(AppInstance, MAKEINTRESOURCE(templateId), RT_DIALOG);
    const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(LoadResource(AppInstance, resource));
    if (!dialogTemplate) return -1;
    return DialogBoxIndirectParamW(AppInstance, dialogTemplate, owner, WndProcTrampoline,
                                   reinterpret_cast<LPARAM>(owner));
}

const WindowBinding* PendingBinding() { return gPendingBinding; }
