/*
 * Shows the outputs the hardware has as picture buttons with checkboxes, and keeps a pending set
 * of outputs beside the driver's active one. WM_CREATE fills the records in a fixed order,
 * present, usable, connected, active, because later reads test flags set by earlier ones;
 * LayoutDeviceButtons makes the controls from those flags. A checkbox click goes through
 * PickLegalCombination to a new pendingMask, which SyncDeviceCheckbox then shows; nothing here
 * sends that mask to the driver. A picture is selected by taking the focus, which DrawDeviceButton
 * notices while painting and reports to the page.
 */
#include "utility/display/device_list_wnd.h"

#include <cstring>
#include <string>

#include "utility/display/display_bitmaps.h"
#include "utility/escape/escape_client.h"
#include "utility/private_messages.h"
#include "utility/startup.h"

int DeviceListScrollPosition = 0;

namespace {

constexpr DWORD kPictureButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
// BS_CHECKBOX does not toggle itself on a click: the mark changes only through BM_SETCHECK, so a
// click that leads to no legal set leaves it as it was.
constexpr DWORD kCheckboxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX;
constexpr DWORD kListStyle = WS_CHILD | WS_HSCROLL | WS_TABSTOP;
constexpr int kCheckboxHeight = 20, kCheckboxGap = 5, kMargin = 10, kEdgeRoom = 20, kScrollPage = 300;

HMENU IdOf(DWORD id) { return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)); }

void Redraw(HWND button) { InvalidateRect(button, nullptr, TRUE); }

// The picture's name: HDMI and DP look like an HDTV, and the second
// instance of a kind like the first.
std::u16string BaseName(int record, const WCHAR* name) {
    std::u16string base = name;
    if (record == REC_HDMI || record == REC_DP || record == REC_HDMI2 || record == REC_DP2) base = u"HDTV";
    // Cut at the digit: "CRT2" gives "CRT", so both instances load the same pictures.
    const size_t two = base.find(u'2');
    if (two != std::u16string::npos) base.resize(two);
    return base;
}

void DrawBitmap(HDC dc, const std::u16string& name, int x, int y, COLORREF key) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, name.c_str());
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    TransparentImage(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight, key);
    // The bitmap has to leave the memory DC before DeleteObject, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

}  // namespace

DeviceListWnd::DeviceListWnd() {
    InitDeviceRecords(records);
    // Built before pruned: pruning clears entries of the finished table by their index.
    BuildLegalCombinations();
    PruneLegalCombinations();
    RegisterObjectClass(kDeviceListClass);
}

HWND DeviceListWnd::Create(HWND page, int x, int y) {
    BindNextWindow();
    return CreateWindowExW(WS_EX_TOPMOST, kDeviceListClass, kDeviceListClass, kListStyle, x, y, 300, 100, page,
                           IdOf(IDC_DEVICE_LIST), AppInstance, nullptr);
}

LRESULT DeviceListWnd::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            window_ = hwnd;
            if (CountPresentDevices() == 0) {
                MessageBoxW(hwnd, u"No Device", u"Failed", MB_OK);
                EnableWindow(hwnd, FALSE);
            } else {
                ReadUsableDevices();
                ReadConnectedDevices();
                ReadActiveDevices();
            }
            return 0;
        case WM_PAINT: {
            // The list paints nothing of its own, but the BeginPaint and EndPaint pair validates
            // the area; without it WM_PAINT would keep coming.
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) DrawDeviceButton(*item);
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int first = static_cast<int>(kFirstCheckboxId);
            // Ids 17 to 30 are the checkboxes of records 0 to 13. Clicks on the picture buttons,
            // ids 1 to 14, are not handled here, as those select through the focus.
            if (HIWORD(wParam) == BN_CLICKED && id >= first && id < first + kDeviceRecordCount)
                PickLegalCombination(id - first);
            break;
        }
        case WM_HSCROLL:
            ScrollDeviceList(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
            break;
        case UM_SHOW_DEVICE_NOTE:
            ShowDeviceNote();
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A failed read counts as no device. A record whose deviceBit is 0 never becomes present, so it
// gets no buttons.
int DeviceListWnd::CountPresentDevices() {
    DWORD present = 0;
    if (!DeviceConfigClient.GetPresentDevices(&present)) present = 0;
    int count = 0;
    for (DeviceRecord& r : records) {
        r.present = (present & r.deviceBit) != 0;
        count += r.present ? 1 : 0;
    }
    return count;
}

// When the driver call fails the flags keep their values, here and in the two reads that follow.
void DeviceListWnd::ReadUsableDevices() {
    DWORD usable = 0;
    if (!DeviceConfigClient.DetectSupportedDevices(&usable)) return;
    for (DeviceRecord& r : records) r.usable = r.present && (usable & r.deviceBit);
}

void DeviceListWnd::ReadConnectedDevices() {
    DWORD connected = 0;
    if (!DeviceConfigClient.GetConnectedDevices(&connected)) return;
    connectedMask = connected;
    for (DeviceRecord& r : records) r.connected = r.present && (connected & r.deviceBit);
}

void DeviceListWnd::ReadActiveDevices() {
    DWORD active = 0;
    if (!DeviceConfigClient.GetActiveDevices(&active)) return;
    // Both masks start equal, so nothing is pending until a checkbox is clicked.
    activeMask = pendingMask = active;
    for (DeviceRecord& r : records) r.on = r.connected && (active & r.deviceBit);
}

// Needs the window and the flags from the WM_CREATE reads, and creates new controls on each call.
// With a client width of 300, four devices need 260 of 301, so the gap is 41 / 5 = 8 and the
// buttons start at 18, 86, 154 and 222. Five devices need 320, so they stand without gaps from 10
// and the list scrolls.
void DeviceListWnd::LayoutDeviceButtons() {
    const int n = CountPresentDevices();
    if (n == 0) {
        MessageBoxW(window_, u"No Device", u"Failed", MB_OK);
        EnableWindow(window_, FALSE);
        return;
    }
    RECT list{};
    GetClientRect(window_, &list);
    const int need = n * buttonWidth + kEdgeRoom;
    const int available = list.right - list.left + 1;
    int gap = 0, x = kMargin;
    if (need > available) {
        SCROLLINFO info{28, SIF_RANGE | SIF_PAGE, 0, need, kScrollPage, 0, 0};
        SetScrollInfo(window_, SB_HORZ, &info, TRUE);
    } else {
        gap = (available - need) / (n + 1);
        // A range with equal ends leaves nothing to scroll, and Win32 then hides the bar.
        SCROLLINFO info{28, SIF_RANGE, 1, 1, 0, 0, 0};
        SetScrollInfo(window_, SB_HORZ, &info, TRUE);
        x = gap + kMargin;
    }
    for (DeviceRecord& r : records) {
        if (!r.present) continue;
        CreateDeviceButtons(r, x, list.top + kMargin);
        x += gap + buttonWidth;
    }
    // Only the flag is set here; the ring appears, and the page hears of it, when the button is
    // next drawn.
    for (DeviceRecord& r : records)
        if (r.connected) {
            r.selected = true;
            break;
        }
}

void DeviceListWnd::CreateDeviceButtons(DeviceRecord& r, int x, int y) {
    r.pictureButton = CreateWindowExW(0, u"BUTTON", r.name, kPictureButtonStyle, x, y, buttonWidth, buttonHeight,
                                      window_, IdOf(r.pictureButtonId), AppInstance, nullptr);
    r.checkbox = CreateWindowExW(0, u"BUTTON", r.name, kCheckboxStyle, x, y + buttonHeight + kCheckboxGap,
                                 buttonWidth, kCheckboxHeight, window_, IdOf(r.checkboxId), AppInstance, nullptr);
    // The checkbox works only for a device that is both connected and usable; the picture button
    // stays enabled in any case, so its settings can still be selected.
    if (!(r.connected && r.usable)) EnableWindow(r.checkbox, FALSE);
    if (r.on) {
        SendMessageW(r.checkbox, BM_SETCHECK, BST_CHECKED, 0);
        r.checked = true;
    }
}

void DeviceListWnd::DrawDeviceButton(const DRAWITEMSTRUCT& item) {
    const int k = static_cast<int>(item.CtlID) - static_cast<int>(kFirstPictureButtonId);
    if (k < 0 || k >= kDeviceRecordCount) return;
    DeviceRecord& r = records[k];
    const std::u16string base = BaseName(k, r.name);
    std::u16string first, second;
    if (r.connected) {
        first = base + (r.on ? u"_On" : u"_Off");
        // The focus carries the selection along. At most one other record is selected, so the
        // search stops at the first, whose button is redrawn to lose its ring.
        if (item.itemState & ODS_FOCUS) {
            for (int i = 0; i < kDeviceRecordCount; ++i) {
                if (i == k || !records[i].selected) continue;
                records[i].selected = false;
                Redraw(records[i].pictureButton);
                break;
            }
            r.selected = true;
        }
        if (r.selected) second = base + u"_sel";
        // Sent on each draw of a connected button, with or without the focus, and handled before
        // the painting below goes on. The selected flags must therefore be settled by now.
        SendMessageW(GetParent(window_), UM_DEVICE_SELECTED, 0, 0);
    } else {
        first = base + u"_OFF";
        second = u"DISCONNECT_MASK";
    }
    // The pictures leave their key colour out: the list's grey goes under
    // them first, or a selection ring drawn before would stay.
    HGDIOBJ oldBrush = SelectObject(item.hDC, GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(NULL_PEN));
    Rectangle(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldPen);
    SelectObject(item.hDC, oldBrush);
    DrawBitmap(item.hDC, first, item.rcItem.left, item.rcItem.top, kDevicePictureKey);
    if (!second.empty()) DrawBitmap(item.hDC, second, item.rcItem.left, item.rcItem.top, kMaskKey);
}

void DeviceListWnd::PickLegalCombination(int record) {
    const DeviceRecord& r = records[record];
    // The box has not toggled yet, so this is its state before the click, as the free function
    // called below expects.
    const bool checked = SendMessageW(r.checkbox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    pendingMask = ::PickLegalCombination(pendingMask, r.deviceBit, checked);
    SyncDeviceCheckbox();
}

void DeviceListWnd::SyncDeviceCheckbox() {
    for (DeviceRecord& r : records) {
        const bool pending = (pendingMask & r.deviceBit) != 0;
        // Records that already match are skipped, so only changed buttons are redrawn. If CRT and
        // LCD were pending and the new set is CRT and TV, LCD is cleared, TV is checked and CRT is
        // left alone.
        if (pending == r.on) continue;
        r.on = r.checked = pending;
        SendMessageW(r.checkbox, BM_SETCHECK, pending ? BST_CHECKED : BST_UNCHECKED, 0);
        Redraw(r.pictureButton);
    }
}

void DeviceListWnd::RestoreActiveSet() {
    for (DeviceRecord& r : records) {
        // The XOR picks the devices on which the two sets differ. pendingMask may be overwritten
        // only after the loop, or no difference would be left to find.
        if (((activeMask ^ pendingMask) & r.deviceBit) == 0) continue;
        r.on = r.checked = (activeMask & r.deviceBit) != 0;
        SendMessageW(r.checkbox, BM_SETCHECK, r.on ? BST_CHECKED : BST_UNCHECKED, 0);
        Redraw(r.pictureButton);
    }
    pendingMask = activeMask;
}

// Arrow and page clicks both move by a whole page, held inside the range. With a range of 0 to 320
// and a page of 300 the last position is 320 - 300 + 1 = 21, so a step right from 0 stops at 21
// and shifts the contents by 0 - 21, to the left. Codes not listed keep the position and shift by
// 0.
void DeviceListWnd::ScrollDeviceList(WORD code, int trackPosition) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window_, SB_HORZ, &info);
    const int page = static_cast<int>(info.nPage);
    int position = info.nPos;
    switch (code) {
        case SB_LINELEFT:
        case SB_PAGELEFT:
            position = position - page < info.nMin ? info.nMin : position - page;
            break;
        case SB_LINERIGHT:
        case SB_PAGERIGHT: {
            const int last = info.nMax - page + 1;
            position = position + page > last ? last : position + page;
            break;
        }
        case SB_THUMBTRACK: position = trackPosition; break;
        default: break;
    }
    // The buttons are child windows, so SW_SCROLLCHILDREN is what moves them along with the
    // contents.
    ScrollWindowEx(window_, info.nPos - position, 0, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    SCROLLINFO set{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window_, SB_HORZ, &set, TRUE);
    DeviceListScrollPosition = position;
    UpdateWindow(window_);
}

// Shows one note at most, however many connected devices are unusable.
void DeviceListWnd::ShowDeviceNote() {
    for (const DeviceRecord& r : records)
        if (r.connected && !r.usable) {
            MessageBoxW(window_, u"Some device(s) can not be used in the current display mode", u"Note", MB_OK);
            return;
        }
}
