/*
 * Lets the user pick one of four screen orientations, previews it and hands it to the driver.
 * Radio and arrow clicks change only selected; Show and UpdateApplyState then bring the controls
 * into line. Apply rereads the driver's state, sends the selection, records it in the registry and
 * may open the restart dialog. Three values are kept apart: selected is the user's choice, applied
 * is what Apply last settled on, and driverCurrent is what the driver last reported.
 */
#include "utility/pages/rotate_page.h"

#include <new>

#include "utility/escape/escape_client.h"
#include "utility/pages/restart_dialog.h"
#include "utility/pages/rotate_bitmaps.h"
#include "utility/private_messages.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

namespace {

constexpr DWORD kOwnerDrawn = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP;

constexpr const WCHAR* kRadioTitles[4] = {
    u"Primary landscape (0 degrees)",
    u"Primary portrait (90 degrees)",
    u"Secondary landscape (180 degrees)",
    u"Secondary portrait (270 degrees)",
};

constexpr COLORREF kSampleBackground = RGB(0, 0, 120);
constexpr COLORREF kArrowBorder = RGB(100, 100, 100);
constexpr COLORREF kBevelLight = RGB(230, 230, 230);
constexpr COLORREF kBevelDark = RGB(0, 0, 0);

HWND MakeControl(HWND page, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int width,
                 int height, int id) {
    return CreateWindowExW(0, className, title, style, x, y, width, height, page,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AppInstance, nullptr);
}

// LineTo leaves out the end point, so the pixel at (x1, y1) is not drawn.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Draws a bitmap of the program, its key colour left out, at (x, y) with the
// given extents; a negative extent mirrors it along that axis.
void DrawKeyedBitmap(HDC dc, WORD id, int x, int y, int width, int height) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, MAKEINTRESOURCE(id));
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    TransparentImage(dc, x, y, width, height, source, 0, 0, info.bmWidth, info.bmHeight, kRotateKeyColour);
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

// Gives 0 x 0 when the bitmap cannot be loaded.
SIZE BitmapSize(WORD id) {
    HBITMAP bitmap = LoadBitmapW(AppInstance, MAKEINTRESOURCE(id));
    BITMAP info{};
    if (bitmap) GetObjectW(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

// Without the key object the page still works, but Apply records nothing in the registry.
RotatePage::RotatePage() : sampleBitmap(IDB_SAMPLE_LANDSCAPE), rotateKey(new (std::nothrow) RegistryKey) {
    if (rotateKey) rotateKey->SetKeyPath(kRotateKey);
}

RotatePage::~RotatePage() { delete rotateKey; }

HPROPSHEETPAGE RotatePage::CreatePropertyPage() {
    if (!UtilityEscapeSupported) return nullptr;
    return MakePropertyPage(u"Rotate", PageCallback);
}

UINT RotatePage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    // Binding has to happen at PSPCB_CREATE, before the window exists. Returning 1 lets the sheet
    // go on to create the page.
    if (message == PSPCB_CREATE && SheetApp && SheetApp->rotatePage) SheetApp->rotatePage->BindNextWindow();
    return 1;
}

LRESULT RotatePage::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            StartUp(hwnd);
            return 1;
        case WM_PAINT:
            PaintGroupFrame(hwnd);
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item) return 1;
            if (item->CtlID == IDC_ROTATE_SAMPLE) DrawSample(*item);
            else if (item->CtlID == IDC_ROTATE_CLOCKWISE) DrawArrowButton(*item, true);
            else if (item->CtlID == IDC_ROTATE_ANTICLOCKWISE) DrawArrowButton(*item, false);
            return 1;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id >= IDC_ROTATE_RADIO_FIRST && id < IDC_ROTATE_RADIO_FIRST + 4) {
                // Other notifications from a radio button must not change the selection.
                if (HIWORD(wParam) != BN_CLICKED) return 0;
                selected = static_cast<DWORD>(id - IDC_ROTATE_RADIO_FIRST);
            } else if (id == IDC_ROTATE_CLOCKWISE) {
                // Wraps from 270 degrees back to 0: (3 + 1) % 4 = 0.
                selected = (selected + 1) % 4;
            } else if (id == IDC_ROTATE_ANTICLOCKWISE) {
                // Adding 3 is one step back without going below zero in an unsigned value: 0
                // becomes 3.
                selected = (selected + 3) % 4;
            } else if (id == IDC_ROTATE_APPLY) {
                // Returns without the refresh below, since Apply disables its button and redraws
                // the selection itself when the driver refuses it.
                Apply();
                return 0;
            } else {
                return 0;
            }
            Show();
            UpdateApplyState();
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->code == PSN_APPLY) Apply();
            return 0;
        }
        case UM_RESTART_NOW:
            // Restart Now: every page the user opened applies what it holds
            // before the machine goes down.
            SendMessageW(sheet, PSM_APPLY, 0, 0);
            return 0;
        default:
            return 0;
    }
}

// Creates the controls before asking the driver, because a failed query disables them and Show
// needs the radios and the sample to exist.
void RotatePage::StartUp(HWND hwnd) {
    window_ = hwnd;
    sheet = GetParent(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;

    sampleButton = MakeControl(hwnd, u"BUTTON", u"SampleImage", kOwnerDrawn, (w - 100) / 2, 50, 100, 80,
                               IDC_ROTATE_SAMPLE);
    anticlockwiseButton =
        MakeControl(hwnd, u"BUTTON", u"AntiClockwiseBtn", kOwnerDrawn, 30, 70, 30, 39, IDC_ROTATE_ANTICLOCKWISE);
    clockwiseButton =
        MakeControl(hwnd, u"BUTTON", u"ClockwiseBtn", kOwnerDrawn, w - 60, 70, 30, 39, IDC_ROTATE_CLOCKWISE);
    MakeControl(hwnd, u"static", u"Orientation", WS_CHILD | WS_VISIBLE, 30, h / 2, w - 80, 20, IDC_ROTATE_CAPTION);
    // WS_GROUP on the first radio starts the group within which the automatic radio buttons clear
    // one another.
    for (int i = 0; i < 4; ++i)
        radio[i] = MakeControl(hwnd, u"BUTTON", kRadioTitles[i], i == 0 ? kRadio | WS_GROUP : kRadio, 40,
                               h / 2 + 30 + 20 * i, w - 80, 20, IDC_ROTATE_RADIO_FIRST + i);
    applyButton = MakeControl(hwnd, u"BUTTON", u"APPLY", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP, w - 65,
                              h - 35, 55, 25, IDC_ROTATE_APPLY);

    if (!TvAdjustClient.GetRotation(&selected, &restartFlag)) {
        // Without the driver's answer the page shows landscape and offers no choice.
        selected = 0;
        for (HWND control :
             {anticlockwiseButton, clockwiseButton, radio[0], radio[1], radio[2], radio[3], sampleButton})
            EnableWindow(control, FALSE);
    }
    // All three start equal, so APPLY stays disabled until the user picks something else.
    applied = driverCurrent = selected;
    Show();
}

// The sample's drawing code reads selected and sampleBitmap, so both are settled before the
// repaint, which UpdateWindow forces at once. A value above 3 leaves the radios and the bitmap
// choice untouched.
void RotatePage::Show() {
    if (selected < 4) {
        CheckRadioButton(window_, IDC_ROTATE_RADIO_FIRST, IDC_ROTATE_RADIO_FIRST + 3,
                         IDC_ROTATE_RADIO_FIRST + static_cast<int>(selected));
        sampleBitmap = selected % 2 == 0 ? IDB_SAMPLE_LANDSCAPE : IDB_SAMPLE_PORTRAIT;
    }
    InvalidateRect(sampleButton, nullptr, TRUE);
    UpdateWindow(sampleButton);
}

void RotatePage::UpdateApplyState() { EnableWindow(applyButton, selected != applied ? TRUE : FALSE); }

bool RotatePage::NeedsRestart() const {
    // Quarter turns from the driver's orientation to the selection: from 3 to 0 gives (0 + 4 - 3)
    // % 4 = 1, and from 1 to 3 gives 6 % 4 = 2, a half turn. No turn at all also returns true, so
    // Apply compares the two values first.
    const DWORD turn = (selected + 4 - driverCurrent % 4) % 4;
    if (turn == 2) return restartFlag == 1;
    return true;
}

void RotatePage::Apply() {
    if (selected == applied) return;
    // Refreshes driverCurrent and restartFlag for the restart decision. If the query fails,
    // nothing is changed or recorded and the selection can be applied again.
    if (!TvAdjustClient.GetRotation(&driverCurrent, &restartFlag)) return;

    // The driver is told even when it already shows the selection: it may
    // still hold another orientation for its next start, which would turn
    // the screen against this choice. The screen stays as it is, so no
    // restart is needed then.
    bool restart = false;
    if (TvAdjustClient.SetRotation(selected)) {
        restart = selected != driverCurrent && NeedsRestart();
    } else {
        MessageBoxW(nullptr, u"Fail to Orientation.", u"Fail Msg", MB_OK);
        // Falls back to what the driver reported, so that value is also what gets recorded below.
        selected = driverCurrent;
        Show();
    }

    EnableWindow(applyButton, FALSE);
    if (rotateKey) {
        rotateKey->SetValue(u"OrientationStatus", &selected, sizeof selected, REG_DWORD);
        // Flushed here because the dialog below may lead to a restart.
        rotateKey->FlushRegistry();
    }
    // Must be set before the dialog runs. Restart Now makes the sheet send PSN_APPLY back to this
    // page, and the nested Apply then returns at its first test instead of opening a second
    // dialog.
    applied = selected;

    if (restart) {
        auto* dialog = new (std::nothrow) RestartDialog;
        // Without memory for the dialog the question is skipped; the orientation is already set.
        if (!dialog) return;
        dialog->Run(window_);
        delete dialog;
    }
}

void RotatePage::PaintGroupFrame(HWND hwnd) {
    // BeginPaint and EndPaint also mark the area as painted; without them WM_PAINT would keep
    // coming.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    // Frames the caption and radios laid out in StartUp. With h = 400 the box runs from 195 to
    // 345, the caption from 200 to 220 with the line right below it, and the radios from 230 to
    // 310.
    RoundRect(dc, 25, h / 2 - 5, w - 25, h - 55, 10, 10);
    Line(dc, 25, h / 2 + 20, w - 25, h / 2 + 20);
    SelectObject(dc, oldBrush);
    EndPaint(hwnd, &ps);
}

// Fills the button through the supplied device context, then draws the picture over it through one
// of its own. A selection above 3 leaves just the background.
void RotatePage::DrawSample(const DRAWITEMSTRUCT& item) {
    HBRUSH background = CreateSolidBrush(kSampleBackground);
    HGDIOBJ oldBrush = SelectObject(item.hDC, background);
    Rectangle(item.hDC, 0, 0, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldBrush);
    DeleteObject(background);

    if (selected > 3) return;
    const SIZE b = BitmapSize(sampleBitmap);
    RECT client{};
    GetClientRect(sampleButton, &client);
    const int cw = client.right, ch = client.bottom;
    // 180 and 270 degrees: the picture of 0 and 90 turned over, through
    // negative extents from the far corner.
    struct Placement {
        int x, y, width, height;
    };
    // The picture moves clockwise round the corners. In the 100 x 80 button, 90 degrees puts the
    // 57 x 78 portrait at x = 43, while 180 draws the 78 x 57 landscape back from (100, 80),
    // covering 22 to 100 across and 23 to 80 down.
    const Placement placements[4] = {
        {0, 0, b.cx, b.cy},
        {cw - b.cx, 0, b.cx, b.cy},
        {cw, ch, -b.cx, -b.cy},
        {b.cx, ch, -b.cx, -b.cy},
    };
    const Placement& at = placements[selected];
    HDC dc = GetDC(sampleButton);
    DrawKeyedBitmap(dc, sampleBitmap, at.x, at.y, at.width, at.height);
    ReleaseDC(sampleButton, dc);
}

void RotatePage::DrawArrowButton(const DRAWITEMSTRUCT& item, bool clockwise) {
    HDC dc = item.hDC;
    const int w = item.rcItem.right - item.rcItem.left, h = item.rcItem.bottom - item.rcItem.top;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;

    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    RoundRect(dc, 0, 0, w, h, 8, 8);
    HPEN border = CreatePen(PS_SOLID, 1, kArrowBorder);
    HGDIOBJ oldPen = SelectObject(dc, border);
    RoundRect(dc, 0, 0, w, h, 8, 8);

    // Lit from the top left; pressed, the light comes from below.
    HPEN light = CreatePen(PS_SOLID, 1, kBevelLight);
    HPEN dark = CreatePen(PS_SOLID, 1, kBevelDark);
    // Swapping the two pens is what makes the button look pushed in.
    SelectObject(dc, pressed ? dark : light);
    Line(dc, 4, 1, w - 4, 1);
    Line(dc, 1, 4, 1, h - 4);
    // Three points cut the corner, joining the top and left edges.
    const POINT topLeft[3] = {{1, 4}, {2, 2}, {4, 1}};
    Polyline(dc, topLeft, 3);
    SelectObject(dc, pressed ? light : dark);
    Line(dc, w - 1, 4, w - 1, h - 4);
    Line(dc, 4, h - 1, w - 4, h - 1);
    const POINT bottomRight[3] = {{w, h - 5}, {w - 2, h - 2}, {w - 5, h - 1}};
    Polyline(dc, bottomRight, 3);
    // The original pen goes back first, since a pen still selected cannot be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(border);
    DeleteObject(light);
    DeleteObject(dark);

    const int shift = pressed ? 1 : 0;
    // A mirrored arrow is drawn leftwards from its right edge. At width 30, clockwise starts at 3
    // * 7 = 21 and anticlockwise at 7, so both cover 7 to 21. Pressing shifts the arrow one pixel
    // right and down.
    const int x = clockwise ? 3 * (w / 4) : w / 4;
    DrawKeyedBitmap(dc, IDB_ROTATE_ARROW, x + shift, h / 4 + shift, clockwise ? -14 : 14, 24);
}
