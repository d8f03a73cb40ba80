// Windows on the test display driver (the class library's own drawing): a
// fresh windowing state, a failure handler that fails the test instead of
// aborting, and small helpers to make windows and read their pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gpe/tests/test_driver.h"
#include "platform/windowing/testing/windowing_testing.h"
#include "platform/windowing/windowing.h"

namespace windowing_test {

namespace wt = windowing::testing;

inline HINSTANCE TestInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000)); }

class Windowing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdi::StartDisplay(u"gpe_test_driver.dll", 1, kTestModeRgb32));
        windowing::ResetWindowing();
        windowing::SetScreenSize(640, 480);
        wt::SetFailureHandler([this](const std::string& why) {
            failures.push_back(why);
            ADD_FAILURE() << why;
        });
    }
    void TearDown() override {
        windowing::ResetWindowing();
        gdi::StopDisplay();
    }

    // A top-level or child window of a class with `proc` (registered once per name).
    HWND Make(const char16_t* className, WNDPROC proc, DWORD style, RECT r, HWND parent = nullptr,
              HBRUSH background = nullptr, UINT_PTR id = 0, DWORD exStyle = 0) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = TestInstance();
        wc.hbrBackground = background;
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        return CreateWindowExW(exStyle, className, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent, reinterpret_cast<HMENU>(id), TestInstance(), nullptr);
    }
    HWND Control(const char16_t* className, const char16_t* text, DWORD style, RECT r, HWND parent, UINT_PTR id) {
        return CreateWindowExW(0, className, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(id), TestInstance(), nullptr);
    }

    std::vector<std::string> failures;
};

// A window procedure that only does the default work.
inline LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Which messages of a kind a window's trace holds, in order.
inline std::vector<wt::TracedMessage> Only(HWND hwnd, std::initializer_list<UINT> kinds) {
    std::vector<wt::TracedMessage> out;
    for (const auto& m : wt::MessageTrace(hwnd))
        for (UINT k : kinds)
            if (m.msg == k) out.push_back(m);
    return out;
}

}  // namespace windowing_test
