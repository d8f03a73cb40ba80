/*
 * Runs the LCD's settings window, where the user may choose between a centred and an expanded
 * image. The constructor reads the panel, and Create decides from its size and the driver's
 * expansion answer whether a checkbox is offered. A click changes only pendingExpansion and tells
 * the parent; nothing reaches the driver until ApplyExpansion. RefreshExpansion reads the driver's
 * state again and replaces both the pending and the applied value.
 */
#include "platform/text.h"
#include "utility/display/settings_windows.h"
#include "utility/escape/escape_client.h"
#include "utility/private_messages.h"

namespace {

const PanelTypeWord kLcdPanelWords[] = {
    {PANEL_STN, u"STN"}, {PANEL_TFT, u"TFT"}, {PANEL_MONITOR, u"MONITOR"}, {PANEL_TFT_NB, u"TFT_NB"}};

constexpr DWORD kPicture = WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW;
// BS_CHECKBOX is not the automatic style: Windows does not toggle the tick on a click, so the code
// has to set it with BM_SETCHECK.
constexpr DWORD kCheckbox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX;

}  // namespace

LCDWnd::LCDWnd(DWORD bit) : DeviceSettingsWnd(u"LCDWnd", 34) {
    deviceBit = bit;
    PanelClient.GetPanelInfo(deviceBit, &panel);
    modeEqualsPanel = panel.width == modeWidth && panel.height == modeHeight;
}

LRESULT LCDWnd::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            window_ = hwnd;
            Create(hwnd);
            return 1;
        case WM_PAINT:
            PaintFrame(hwnd, u"Device Settings: LCD");
            return 1;
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))
                DrawPicture(*item, pendingExpansion == kCentre ? u"LCD_center" : u"LCD_expand");
            return 1;
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return 1;
            if (LOWORD(wParam) == IDC_LCD_EXPAND && expansionCheckbox) {
                // The box still shows its state from before the click. Ticked therefore means the
                // user is turning expansion off: pending becomes kCentre and the tick is removed.
                const bool checked = SendMessageW(expansionCheckbox, BM_GETCHECK, 0, 0) == BST_CHECKED;
                pendingExpansion = checked ? kCentre : kExpand;
                SendMessageW(expansionCheckbox, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
                InvalidateRect(pictureButton, nullptr, TRUE);
                SendMessageW(GetParent(hwnd), UM_LCD_CHANGED, 0, 0);
            } else if (LOWORD(wParam) == IDC_LCD_ADVANCED && advancedButton) {
                RunAdvanced();
            }
            return 1;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void LCDWnd::Create(HWND) {
    if (!usable) {
        ShowUnusable(u"LCD can't be used in this mode.");
        return;
    }
    pictureButton = MakeControl(u"BUTTON", u"LCDCentExp", kPicture, 8, 30, 35, 35, IDC_LCD_PICTURE);
    // This default stays when the panel is not 640 x 480 and GetExpansion fails; the window then
    // has the expanded picture and no checkbox.
    appliedExpansion = pendingExpansion = kExpand;
    DWORD state = 0;
    if (panel.width == 640 && panel.height == 480) {
        appliedExpansion = pendingExpansion = kCentre;
        MakeStatic(u"Only Support Center", 50, 30, 200, 20, IDC_LCD_EXPANSION_LABEL);
        MakeStatic(u"in 640x480 Panel Size", 50, 50, 200, 20, IDC_LCD_ADVANCED);
    } else if (PanelClient.GetExpansion(deviceBit, &state)) {
        MakeStatic(u"Expansion:", 50, 30, 100, 20, IDC_LCD_EXPANSION_LABEL);
        expansionCheckbox = MakeControl(u"BUTTON", u"Expand panel image", kCheckbox, 70, 50, 150, 20, IDC_LCD_EXPAND);
        expansionChoice = true;
        // Must follow the creation of the checkbox, because SetExpansionState ticks and enables it
        // only when the handle is set.
        SetExpansionState(state);
    }
    MakeStatic(u"Panel Type:", 50, 80, 100, 20, IDC_LCD_PANEL_LABEL);
    WCHAR text[40];
    FormatPanelText(text, 40, panel.width, panel.height, kLcdPanelWords, std::size(kLcdPanelWords), panel.type);
    MakeStatic(text, 70, 100, 150, 20, IDC_LCD_PANEL_TEXT);
    CreateAdvancedButton(IDC_LCD_ADVANCED);
}

void LCDWnd::SetExpansionState(DWORD flags) {
    // The mask yields 0 or 2, which are exactly kCentre and kExpand. For example, flags 3 gives
    // expanded with a usable box, 2 gives expanded with a greyed box, and 1 gives centred with a
    // usable box. A choice not yet applied is dropped.
    appliedExpansion = pendingExpansion = flags & 2;
    if (expansionCheckbox) {
        SendMessageW(expansionCheckbox, BM_SETCHECK, (flags & 2) ? BST_CHECKED : BST_UNCHECKED, 0);
        EnableWindow(expansionCheckbox, (flags & 1) ? TRUE : FALSE);
    }
    if (pictureButton) InvalidateRect(pictureButton, nullptr, TRUE);
}

void LCDWnd::RefreshExpansion() {
    DWORD state = 0;
    // When the driver gives no answer, the window keeps its current state, including a pending
    // choice.
    if (PanelClient.GetExpansion(deviceBit, &state)) SetExpansionState(state);
}

void LCDWnd::ApplyExpansion() {
    if (pendingExpansion == appliedExpansion) return;
    if (PanelClient.SetExpansion(deviceBit, pendingExpansion)) {
        appliedExpansion = pendingExpansion;
        return;
    }
    MessageBoxW(nullptr, u"Set LCD Expension Failed", u"Failed", MB_OK);
    pendingExpansion = appliedExpansion;
    if (expansionCheckbox) {
        // The tick follows pendingExpansion, which differed from the applied value on the way
        // here, so flipping it once brings it back to the applied state.
        const bool checked = SendMessageW(expansionCheckbox, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendMessageW(expansionCheckbox, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    if (pictureButton) InvalidateRect(pictureButton, nullptr, TRUE);
}
