// What the Gamma page does: its start-up, the APPLY state, apply and cancel.
#include <new>

#include "platform/text.h"
#include "utility/pages/calibration_painter.h"
#include "utility/pages/full_screen_gamma_dialog.h"
#include "utility/pages/gamma_adj_ctrl_set.h"
#include "utility/pages/gamma_page.h"
#include "utility/pages/scheme_ctrl.h"
#include "utility/private_messages.h"
#include "utility/resources.h"
#include "utility/startup.h"

namespace {

constexpr COLORREF kComputerKey = kComputerTransparent;

// Ramps are left out because they follow from these factors. Exact comparison works since the
// applied settings are a copy of the edited ones: a trackbar moved away and back to 100 gives
// exactly 1.0 again.
bool SameFactors(const GammaSettings& a, const GammaSettings& b) {
    for (int c = 0; c < 3; ++c)
        if (a.gamma[c] != b.gamma[c] || a.brightness[c] != b.brightness[c] || a.contrast[c] != b.contrast[c])
            return false;
    return true;
}

}  // namespace

LRESULT GammaPage::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            StartUp(hwnd);
            break;
        case WM_PAINT:
            Paint(hwnd);
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The painter is made at the very end of StartUp, so a draw request arriving earlier
            // is skipped.
            if (item && item->hwndItem == previewButton && painter) {
                RECT inner = item->rcItem;
                inner.right -= 1;
                inner.bottom -= 1;
                DrawCalibrationPicture(painter, item->hDC, &inner, &state);
            }
            break;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kFullScreenButtonId) FullScreen();
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kGammaApplyButtonId) Apply();
            break;
        case WM_NOTIFY:
            Notify(reinterpret_cast<const NMHDR*>(lParam));
            break;
        case UM_PICTURE_CHANGED:
            RepaintPreview();
            UpdateApplyState();
            break;
        case UM_CHANNEL_CHANGED:
            RepaintPreviewIfCurves();
            UpdateApplyState();
            break;
        case UM_GAMMA_VALUE_CHANGED:
            ValuesChangedByHand();
            break;
        case UM_SCHEME_APPLIED:
            if (controls) controls->Refresh();
            RepaintPreviewIfCurves();
            UpdateApplyState();
            break;
        case UM_DISABLE_PAGE:
            EnableWindow(window_, FALSE);
            // Remembered so that Cancel leaves the driver alone and the page is disabled again
            // when the sheet activates it.
            enabled = 0;
            break;
        default:
            break;
    }
    return 0;
}

void GammaPage::StartUp(HWND hwnd) {
    window_ = hwnd;
    // Must precede both child controls, which keep a pointer to this one state and read it while
    // they are being created.
    InitGammaState(&state);
    schemes = new (std::nothrow) GammaSchemeCtrl;
    if (schemes) {
        schemes->Create(hwnd, 145, 15, &state);
        schemes->ShowObjectWindow(SW_SHOW);
    }
    CreateWindowExW(0, u"BUTTON", u"Full Screen...", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 35, 145, 95, 25, hwnd,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kFullScreenButtonId)), AppInstance, nullptr);
    controls = new (std::nothrow) GammaAdjCtrlSet;
    if (controls) {
        controls->Create(hwnd, 5, 170, &state);
        controls->ShowObjectWindow(SW_SHOW);
    }
    previewButton = CreateWindowExW(0, u"BUTTON", u"Monitor", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW, 21,
                                    22, 111, 83, hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kMonitorPreviewId)),
                                    AppInstance, nullptr);
    RECT client{};
    GetClientRect(hwnd, &client);
    applyButton = CreateWindowExW(0, u"BUTTON", u"APPLY", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP,
                                  client.right - 65, client.bottom - 35, 55, 25, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kGammaApplyButtonId)), AppInstance,
                                  nullptr);
    // Copied after both children are made, so whatever their creation put into the edited settings
    // counts as applied and the APPLY button can start disabled.
    state.applied = state.edited;
    if (controls) controls->Refresh();
    painter = new (std::nothrow) CalibrationPainter(AppInstance);
}

void GammaPage::Paint(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    HBITMAP computer = LoadBitmapW(AppInstance, u"Computer");
    if (computer) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, computer);
        // Stretches the 84 by 81 bitmap to 123 by 118 and leaves pixels of the key colour undrawn,
        // so the page background shows through.
        TransparentImage(dc, 15, 15, 123, 118, source, 0, 0, 84, 81, kComputerKey);
        // The bitmap must be selected out of the DC before it is deleted; GDI does not delete one
        // that is still selected.
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(computer);
    }
    EndPaint(hwnd, &ps);
}

void GammaPage::Notify(const NMHDR* header) {
    if (!header) return;
    if (header->code == PSN_APPLY) Apply();
    // Cancelling a sheet can send both codes, so Cancel may run twice. It starts again from the
    // applied settings each time, so the second run ends in the same state.
    if (header->code == PSN_RESET || header->code == PSN_QUERYCANCEL) Cancel();
    if (header->code == PSN_SETACTIVE && enabled == 0) EnableWindow(window_, FALSE);
}

void GammaPage::RepaintPreview() { InvalidateRect(previewButton, nullptr, TRUE); }

void GammaPage::RepaintPreviewIfCurves() {
    if (state.picture == 0) RepaintPreview();
}

void GammaPage::UpdateApplyState() {
    if (!schemes) return;
    // Names are compared by length first, then by their place in the scheme list. With applied
    // "Day" and edited "Sun" both listed, the lengths match but the two indexes differ, so APPLY
    // is enabled.
    const int appliedAt = schemes->Find(state.appliedName);
    const bool changed = wcslen(state.editedName) != wcslen(state.appliedName) ||
                         (appliedAt != CB_ERR && appliedAt != schemes->Find(state.editedName)) ||
                         state.edited.picture != state.applied.picture ||
                         state.edited.channel != state.applied.channel || !SameFactors(state.edited, state.applied);
    EnableWindow(applyButton, changed ? TRUE : FALSE);
}

void GammaPage::ValuesChangedByHand() {
    if (!schemes) return;
    RepaintPreviewIfCurves();
    // Values moved by hand no longer belong to a stored scheme, so the selection goes and Delete
    // has nothing to act on. The missing selection is also what makes Apply store an empty scheme
    // name. The name is reset before UpdateApplyState because that compares it.
    schemes->ClearSelection();
    schemes->EnableDelete(false);
    StringCchCopyW(state.editedName, 256, u"GammaDefault");
    UpdateApplyState();
}

void GammaPage::FullScreen() {
    if (!controls) return;
    auto* dialog = new (std::nothrow) FullScreenGammaDialog;
    // Modal, so this returns only once the dialog has closed; until then its own controls edit
    // this page's state directly.
    if (dialog) dialog->Run(window_, &state);
    delete dialog;
    // Whatever happened there, the settings now count as changed by hand.
    ValuesChangedByHand();
    UpdateApplyState();
    // The dialog worked through a separate set of controls, so this page's lists and trackbars
    // still show the values from before it opened.
    controls->Refresh();
}

// Makes the edited settings the ones Cancel returns to and saves them. No ramp is sent, because
// edits go to the driver as they are made. The default value is written whether or not a scheme is
// selected; a selected scheme is also overwritten under its own name.
void GammaPage::Apply() {
    state.applied = state.edited;
    StringCchCopyW(state.appliedName, 256, state.editedName);
    if (schemes) {
        const std::u16string text = FormatGammaScheme(state.applied);
        SchemeCtrl::WriteString(schemes->mainKey, state.defaultValueName, text.c_str());
        if (schemes->Selection() == CB_ERR) {
            // An empty name records that no scheme is selected, so the settings are to be found
            // only in the default value.
            SchemeCtrl::WriteString(schemes->mainKey, state.selectionValueName, u"");
        } else {
            SchemeCtrl::WriteString(schemes->mainKey, state.selectionValueName, state.editedName);
            SchemeCtrl::WriteString(schemes->schemesKey, state.editedName, text.c_str());
        }
        schemes->mainKey->FlushRegistry();
    }
    EnableWindow(applyButton, FALSE);
}

void GammaPage::Cancel() {
    // A page disabled by UM_DISABLE_PAGE neither writes the registry nor touches the driver here.
    if (!gamma || enabled != 1) return;
    state.edited = state.applied;
    StringCchCopyW(state.editedName, 256, state.appliedName);
    if (schemes) {
        // With factors from 0.10 to 2.00, picture up to 11 and channel up to 3, FormatGammaScheme
        // writes at most 94 characters, so 130 leaves room for the terminator.
        WCHAR text[130];
        bool read = false;
        // The applied name may not be in the list, either because the values were set by hand or
        // because the scheme is gone. The default value is then the one to read back.
        if (schemes->Find(state.editedName) == CB_ERR) {
            SchemeCtrl::WriteString(schemes->mainKey, state.selectionValueName, u"");
            StringCchCopyW(state.editedName, 256, u"GammaDefault");
            read = SchemeCtrl::ReadString(schemes->mainKey, state.defaultValueName, text, 130);
        } else {
            SchemeCtrl::WriteString(schemes->mainKey, state.selectionValueName, state.editedName);
            read = SchemeCtrl::ReadString(schemes->schemesKey, state.editedName, text, 130);
        }
        // If the read fails, the edited settings keep the applied copy made above.
        if (read) ParseGammaScheme(text, &state.edited);
        // ParseGammaScheme changes factors but not ramps, so without this the call below would
        // send ramps that do not match them.
        ComputeGammaRamp(&state.edited);
    }
    gamma->SetGammaRamp(state.edited.ramp[0], state.edited.ramp[1], state.edited.ramp[2], 1);
}
