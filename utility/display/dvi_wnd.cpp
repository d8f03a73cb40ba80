/*
 * Runs the settings window of a DVI or DisplayPort device. The constructor asks the driver for a
 * DVI device's panel, and WM_CREATE then builds the picture, the monitor name and the panel text.
 * The expansion is held twice: pendingExpansion is what the picture shows, appliedExpansion is the
 * value the driver last took or the window assumed at creation, and ApplyExpansion brings the two
 * together through PanelClient.
 */
#include "platform/text.h"
#include "utility/display/settings_windows.h"
#include "utility/escape/escape_client.h"
#include "utility/private_messages.h"

namespace {

const PanelTypeWord kDviPanelWords[] = {{PANEL_STN, u"STN"}, {PANEL_TFT, u"TFT"}, {PANEL_MONITOR, u"MONITOR"}};

// Owner-draw makes Windows send WM_DRAWITEM, where the bitmap is picked from pendingExpansion;
// being disabled, the picture takes no clicks.
constexpr DWORD kPicture = WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW;

// A bit that matches none of the first three falls through to the second DisplayPort name, so pass
// only DVI or DisplayPort bits.
const WCHAR* MonitorNameValue(DWORD bit) {
    if (bit == DeviceBits[DEV_DVI]) return u"MonitorNameDvi";
    if (bit == DeviceBits[DEV_DVI2]) return u"MonitorNameDvi2";
    if (bit == DeviceBits[DEV_DP]) return u"MonitorNameDp";
    return u"MonitorNameDp2";
}

}  // namespace

// Both expansions start at centre for every kind, so a DisplayPort window,
// which offers no expansion, has nothing to apply.
DVIWnd::DVIWnd(DWORD bit) : DeviceSettingsWnd(u"DVIWnd", 36) {
    deviceBit = bit;
    // A DisplayPort device leaves panel zeroed, so each later use of panel must stay behind IsDvi
    // as well.
    if (IsDvi()) {
        PanelClient.GetPanelInfo(deviceBit, &panel);
        modeEqualsPanel = panel.width == modeWidth && panel.height == modeHeight;
    }
}

bool DVIWnd::IsDvi() const { return deviceBit == DeviceBits[DEV_DVI] || deviceBit == DeviceBits[DEV_DVI2]; }

LRESULT DVIWnd::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // Create ignores its handle parameter, so window_ has to be set before it runs.
            window_ = hwnd;
            Create(hwnd);
            return 1;
        case WM_PAINT:
            PaintFrame(hwnd, IsDvi() ? u"Device Settings: DVI" : u"Device Settings: DP");
            return 1;
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam); item && IsDvi())
                DrawPicture(*item, pendingExpansion == kCentre ? u"DVI_center" : u"DVI_expand");
            return 1;
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return 1;
            if (LOWORD(wParam) == IDC_DVI_EXPAND && expansionCheckbox) {
                pendingExpansion = pendingExpansion == kCentre ? kExpand : kCentre;
                SendMessageW(expansionCheckbox, BM_SETCHECK, pendingExpansion ? BST_CHECKED : BST_UNCHECKED, 0);
                InvalidateRect(pictureButton, nullptr, TRUE);
                SendMessageW(GetParent(hwnd), UM_DVI_CHANGED, 0, 0);
            } else if (LOWORD(wParam) == IDC_DVI_ADVANCED && advancedButton) {
                RunAdvanced();
            }
            return 1;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void DVIWnd::Create(HWND) {
    if (!usable) {
        ShowUnusable(u"Device can't be used in this mode.");
        return;
    }
    if (IsDvi()) {
        pictureButton = MakeControl(u"BUTTON", u"DVICentExp", kPicture, 8, 30, 35, 35, IDC_DVI_PICTURE);
        // The start value is derived from the panel size, not read from the driver: 640 x 480
        // gives kCentre, 1024 x 768 gives kExpand. Setting both fields alike keeps
        // HasPendingChange false in a new window.
        appliedExpansion = pendingExpansion = panel.width == 640 && panel.height == 480 ? kCentre : kExpand;
    }
    ReadMonitorName(MonitorNameValue(deviceBit), monitorName);
    int y = 10;
    // With a name, its lines sit at 30 and 50 and y becomes 50, which moves the panel lines to 70
    // and 90. Without one, the panel lines take 30 and 50 themselves.
    if (monitorName[0]) {
        MakeStatic(u"Monitor Name:", 50, y + 20, 150, 20);
        MakeStatic(monitorName, 70, y + 40, 150, 20);
        y += 40;
    }
    if (IsDvi()) {
        MakeStatic(u"Panel Type:", 50, y + 20, 100, 20, IDC_DVI_PANEL_LABEL);
        WCHAR text[40];
        FormatPanelText(text, 40, panel.width, panel.height, kDviPanelWords, std::size(kDviPanelWords), panel.type);
        MakeStatic(text, 70, y + 40, 150, 20, IDC_DVI_PANEL_TEXT);
    }
    CreateAdvancedButton(IDC_DVI_ADVANCED);
}

void DVIWnd::ApplyExpansion() {
    if (pendingExpansion == appliedExpansion) return;
    if (PanelClient.SetExpansion(deviceBit, pendingExpansion)) {
        appliedExpansion = pendingExpansion;
        return;
    }
    MessageBoxW(nullptr, u"Set DVI Expension Failed", u"Failed", MB_OK);
    // The driver refused, so the pending value goes back to the applied one and the picture is
    // redrawn to match.
    pendingExpansion = appliedExpansion;
    if (expansionCheckbox) {
        const bool checked = SendMessageW(expansionCheckbox, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendMessageW(expansionCheckbox, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    if (pictureButton) InvalidateRect(pictureButton, nullptr, TRUE);
}
