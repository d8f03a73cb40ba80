/*
 * Runs the settings window shared by TV, HDTV and HDMI devices, which differ in names, window id
 * and lists. Create asks the driver which standards and connectors it supports, fills a drop-down
 * list from each answer and selects the current setting. A choice changes only the pending value
 * and notifies the parent; ApplyTvSettings later sends what differs from the applied value. Each
 * list runs in parallel with an array of TvItem, so a list index must name the same entry in both.
 */
#include "platform/text.h"
#include "utility/display/settings_windows.h"
#include "utility/escape/escape_client.h"
#include "utility/private_messages.h"

namespace {

constexpr DWORD kPicture = WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW;
// CBS_SORT must stay out: the list has to keep the order of insertion, because Chosen and
// SelectMatching use its index directly on the item array.
constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;

// Holds an index rather than a bit, because the bit of a standard depends on the protocol version
// and is looked up through TvTypeBit when the list is filled.
struct StandardRow {
    TvTypeIndex standard;
    const WCHAR* text;
};
// HDMI modes after the three fixed bits, and TV standards, in list order.
const StandardRow kHdmiModes[] = {
    {TV_480P, u"480P"}, {TV_576P, u"576P"}, {TV_720P_50HZ, u"720P-50Hz"},
    {TV_720P, u"720P-60Hz"}, {TV_1080P, u"1080P"}, {TV_1080I, u"1080I"},
};
const StandardRow kTvStandards[] = {
    {TV_NTSC, u"NTSC"},   {TV_PAL, u"PAL"},     {TV_NTSC_JPN, u"NTSC_JPN"}, {TV_PAL_M, u"PAL_M"},
    {TV_PAL_D, u"PAL_D"}, {TV_PAL_I, u"PAL_I"}, {TV_PAL_NC, u"PAL_NC"},     {TV_480P, u"480P"},
    {TV_576P, u"576P"},   {TV_720P, u"720P"},   {TV_1080I, u"1080I"},       {TV_1080P, u"1080P"},
};
// For rows whose bit is the same under every protocol version, so it is tested against the
// driver's mask directly.
struct BitRow {
    DWORD bit;
    const WCHAR* text;
};
const BitRow kHdmiFixedModes[] = {{0x2, u"480P"}, {0x4, u"720P"}, {0x8, u"1080P"}};
const BitRow kConnectors[] = {
    {TV_CONNECTOR_COMPOSITE, u"Composite"},
    {TV_CONNECTOR_SVIDEO, u"S-Video"},
    {TV_CONNECTOR_RGB, u"RGB"},
    {TV_CONNECTOR_COMPONENT, u"Component"},
    {TV_CONNECTOR_SVIDEO_COMPOSITE, u"S-Video + Composite"},
    {TV_CONNECTOR_AV_SVIDEO_COMPONENT, u"AV+S-Video+Component"},
    {TV_CONNECTOR_SDTV_RGB, u"SDTV RGB"},
    {TV_CONNECTOR_SDTV_COMPONENT, u"SDTV Component"},
    {TV_CONNECTOR_HDTV_RGB, u"HDTV RGB"},
    {TV_CONNECTOR_HDTV_COMPONENT, u"HDTV Component"},
};
static_assert(std::size(kConnectors) == kTvConnectorItems);
// These checks keep AddItem from dropping rows when a table grows. The HDMI list shares the
// standards array without a check of its own: 1 + 3 + 6 rows make 10, within the 12 places.
static_assert(std::size(kTvStandards) == kTvStandardItems);

void AddItem(HWND list, TvItem* items, int* count, int capacity, DWORD bit, const WCHAR* text) {
    // A full array ends the call before either side is touched, so the array and the list stay the
    // same length.
    if (*count >= capacity) return;
    TvItem& item = items[(*count)++];
    item.bit = bit;
    // The stored copy holds at most 29 characters and the terminator, while the list receives the
    // whole text.
    StringCchCopyW(item.text, 30, text);
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// No item: the list and its label go; a single one: nothing to choose.
void ShowByCount(HWND list, HWND label, int count) {
    if (count == 0) {
        ShowWindow(label, SW_HIDE);
        ShowWindow(list, SW_HIDE);
    } else if (count == 1) {
        EnableWindow(list, FALSE);
    }
}

void FlashWaitCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// The item a user's choice names, or null when the list's index is no filled item.
const TvItem* Chosen(HWND list, const TvItem* items, int count) {
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected; the range test turns
    // that into null.
    const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return index >= 0 && index < count ? &items[index] : nullptr;
}

}  // namespace

TVWnd::TVWnd(DWORD bit) : DeviceSettingsWnd(u"TVWnd", 35) {
    // Has to come before the first IsHdmi call, which compares this field.
    deviceBit = bit;
    const WCHAR* name = u"TV";
    if (IsHdmi()) {
        StringCchCopyW(className, 260, u"HdmiWnd");
        name = u"HDMI";
        windowId = 37;
    } else if (bit == DeviceBits[DEV_HDTV] || bit == DeviceBits[DEV_HDTV2]) {
        StringCchCopyW(className, 260, u"HDTVWnd");
        name = u"HDTV";
        windowId = 37;
    }
    // Six characters suffice: the longest names, HDTV and HDMI, need five with the terminator.
    StringCchCopyW(deviceName, 6, name);
    // Registered last, once className holds its final value for the kind of device.
    RegisterObjectClass(className);
}

bool TVWnd::IsHdmi() const { return deviceBit == DeviceBits[DEV_HDMI] || deviceBit == DeviceBits[DEV_HDMI2]; }

LRESULT TVWnd::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            window_ = hwnd;
            Create(hwnd);
            return 1;
        case WM_PAINT: {
            WCHAR title[40];
            StringCchPrintfW(title, 40, u"Device Settings: %s", deviceName);
            PaintFrame(hwnd, title);
            return 1;
        }
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                item && item->CtlID == static_cast<UINT>(IDC_TV_PICTURE))
                DrawPicture(*item, u"TV_Stand_GLOBE");
            return 1;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id == IDC_TV_TYPE_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
                // Without a valid selection the pending standard stays as it was, though the
                // parent is still notified.
                if (const TvItem* item = Chosen(standardList, standards, standardCount)) pendingStandard = item->bit;
                SendMessageW(GetParent(hwnd), UM_TV_CHANGED, 0, 0);
            } else if (id == IDC_TV_OUTPUT_LIST && HIWORD(wParam) == CBN_SELCHANGE && !IsHdmi()) {
                if (const TvItem* item = Chosen(connectorList, connectors, connectorCount)) pendingConnector = item->bit;
                SendMessageW(GetParent(hwnd), UM_TV_CHANGED, 0, 0);
            } else if (id == IDC_TV_ADVANCED && HIWORD(wParam) == BN_CLICKED && advancedButton) {
                RunAdvanced();
            }
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void TVWnd::Create(HWND) {
    WCHAR text[40];
    if (!usable) {
        StringCchPrintfW(text, 40, u"%s can't be used in this mode.", deviceName);
        ShowUnusable(text);
        return;
    }
    // When the driver does not report its standards, the picture, label and list are not made and
    // standardList stays null.
    DWORD caps = 0;
    if (TvStandardClient.GetTvTypeCaps(deviceBit, &caps)) {
        StringCchPrintfW(text, 40, u"%sTYPE:", deviceName);
        MakeControl(u"BUTTON", text, kPicture, 8, 36, 35, 35, IDC_TV_PICTURE);
        if (IsHdmi()) StringCchCopyW(text, 40, u"HDMI Mode:");
        else StringCchPrintfW(text, 40, u"%s Type:", deviceName);
        standardLabel = MakeStatic(text, 50, 30, 100, 20, IDC_TV_TYPE_LABEL);
        StringCchPrintfW(text, 40, u"%sTYPELIST:", deviceName);
        // For a drop-down list the height of 80 includes the opened part, not just the closed box.
        standardList = MakeControl(u"combobox", text, kList, 50, 50, 180, 80, IDC_TV_TYPE_LIST);
        // The label and list must exist by now, since filling may hide or disable them.
        FillTvTypeList(caps);
    }
    DWORD outputs = 0;
    // An HDMI device is not asked for connectors at all, so connectorList stays null and the
    // connector values stay 0.
    if (!IsHdmi() && TvStandardClient.GetTvOutputCaps(deviceBit, &outputs)) {
        StringCchPrintfW(text, 40, u"%s Output:", deviceName);
        connectorLabel = MakeStatic(text, 50, 80, 100, 20, IDC_TV_OUTPUT_LABEL);
        StringCchPrintfW(text, 40, u"%sPORTLIST", deviceName);
        connectorList = MakeControl(u"combobox", text, kList, 50, 100, 180, 80, IDC_TV_OUTPUT_LIST);
        FillTvOutputList(outputs);
    }
    CreateAdvancedButton(IDC_TV_ADVANCED);
}

// Adds an entry for each table row whose bit is in caps, then selects the current one. With caps
// 0xA on HDMI, the fixed rows 0x2 and 0x8 match, giving 480P and 1080P but not 720P. A standard
// whose bit is 0 can never match and is left out. Entries are appended without clearing, so the
// list must be new.
void TVWnd::FillTvTypeList(DWORD caps) {
    const auto add = [&](DWORD bit, const WCHAR* text) {
        AddItem(standardList, standards, &standardCount, kTvStandardItems, bit, text);
    };
    const auto bit = [](TvTypeIndex i) { return TvStandardClient.TvTypeBit(i); };
    if (IsHdmi()) {
        if (caps & bit(TV_640X480)) add(bit(TV_640X480), u"640x480");
        for (const BitRow& row : kHdmiFixedModes)
            if (caps & row.bit) add(row.bit, row.text);
        for (const StandardRow& row : kHdmiModes)
            if (caps & bit(row.standard)) add(bit(row.standard), row.text);
    } else {
        for (const StandardRow& row : kTvStandards)
            if (caps & bit(row.standard)) add(bit(row.standard), row.text);
    }
    ShowByCount(standardList, standardLabel, standardCount);
    // Must come after the adding, as the current setting is looked up among the filled items.
    ReadStandard();
}

void TVWnd::FillTvOutputList(DWORD caps) {
    for (const BitRow& row : kConnectors)
        if (caps & row.bit)
            AddItem(connectorList, connectors, &connectorCount, kTvConnectorItems, row.bit, row.text);
    ShowByCount(connectorList, connectorLabel, connectorCount);
    ReadConnector();
}

// Takes the first overlap in list order: with item bits 0x1 and 0x4 and the answer 0x4, index 1 is
// selected. Without an overlap the selection is left alone. CB_SETCURSEL sends no CBN_SELCHANGE,
// so the pending values are not touched from here.
void TVWnd::SelectMatching(HWND list, const TvItem* items, int count, DWORD answer) {
    for (int i = 0; i < count; ++i)
        if (items[i].bit & answer) {
            SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}

// On success both values take the driver's whole answer, even when no item matched it, so nothing
// counts as pending. On failure the values and the selection stay as they were.
void TVWnd::ReadStandard() {
    DWORD answer = 0;
    if (!TvStandardClient.GetTvType(deviceBit, &answer)) return;
    SelectMatching(standardList, standards, standardCount, answer);
    appliedStandard = pendingStandard = answer;
}

void TVWnd::ReadConnector() {
    DWORD answer = 0;
    if (!TvStandardClient.GetTvOutput(deviceBit, &answer)) return;
    SelectMatching(connectorList, connectors, connectorCount, answer);
    appliedConnector = pendingConnector = answer;
}

// Sends the connector first, then the standard, each only if changed. They are independent: a
// refused connector does not stop the standard from being sent.
void TVWnd::ApplyTvSettings() {
    WCHAR text[40];
    if (!IsHdmi() && pendingConnector != appliedConnector) {
        if (TvStandardClient.SetTvOutput(deviceBit, pendingConnector)) {
            appliedConnector = pendingConnector;
        } else {
            StringCchPrintfW(text, 40, u"Set %s PORT Failed", deviceName);
            MessageBoxW(nullptr, text, u"Failed", MB_OK);
            // Reading back restores both the selection and the values from the driver. If this
            // read fails too, the refused choice remains pending.
            ReadConnector();
        }
    }
    if (pendingStandard != appliedStandard) {
        if (TvStandardClient.SetTvType(deviceBit, pendingStandard)) {
            FlashWaitCursor();
            appliedStandard = pendingStandard;
        } else {
            StringCchPrintfW(text, 40, u"Set %s TYPE Failed", deviceName);
            MessageBoxW(nullptr, text, u"Failed", MB_OK);
            ReadStandard();
        }
    }
}
