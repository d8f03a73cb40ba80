/*
 * Runs the panel that lists, applies, saves and deletes named settings kept as registry strings;
 * virtual methods supply the key paths, the text format and the sending. Create puts the state
 * block in data, and WM_CREATE copies it to state before StartUp, because the accessors of
 * SchemeCtrlOf read through state. A chosen name goes from the list into the edited name, its text
 * through ReadString into ParseIntoEdited, and then DeriveFromEdited and SendEdited pass the
 * settings on. Saving and deleting change the registry first and rebuild the list from it with
 * FillList.
 */
#include "utility/pages/scheme_ctrl.h"

#include <algorithm>
#include <new>

#include "platform/text.h"
#include "utility/pages/save_scheme_dialog.h"
#include "utility/private_messages.h"
#include "utility/startup.h"

namespace {

// A scheme value is read 260 bytes at most.
constexpr size_t kSchemeTextLength = 130;

HWND MakeControl(HWND parent, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int w, int h,
                 int id) {
    return CreateWindowExW(0, className, title, style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), AppInstance, nullptr);
}

}  // namespace

SchemeCtrl::SchemeCtrl() : mainKey(new RegistryKey), schemesKey(new RegistryKey) {
    StringCchCopyW(className, 260, u"Schemes");
    RegisterObjectClass(className);
}

SchemeCtrl::~SchemeCtrl() {
    delete mainKey;
    delete schemesKey;
}

HWND SchemeCtrl::Create(HWND parentWindow, int x, int y, void* stateBlock) {
    data = stateBlock;
    parent = parentWindow;
    // Comes before CreateWindowExW, which sends WM_CREATE before it returns: HandleMessage has to
    // get that message to load the settings.
    BindNextWindow();
    return CreateWindowExW(WS_EX_TOPMOST, className, className, WS_CHILD | WS_TABSTOP, x, y, 160, 135, parentWindow,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(kSchemeCtrlId)), AppInstance, nullptr);
}

LRESULT SchemeCtrl::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            window_ = hwnd;
            state = data;
            CreateControls(hwnd);
            // The controls exist by now, so a Load or FillList run from StartUp finds the list and
            // the "Delete" button.
            StartUp();
            return 0;
        case WM_PAINT:
            Paint(hwnd);
            return 1;
        case WM_COMMAND:
            if (LOWORD(wParam) == kSchemeListId && HIWORD(wParam) == CBN_SELCHANGE) SchemeChosen();
            if (HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == kSaveAsId) SaveAs();
                if (LOWORD(wParam) == kDeleteId) DeleteScheme();
                if (LOWORD(wParam) == kDefaultId) Default();
            }
            return 0;
        case UM_SCHEME_NAME:
            SaveNewScheme(reinterpret_cast<const WCHAR*>(wParam));
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void SchemeCtrl::CreateControls(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const int w = client.right - client.left;
    constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The height of 120 covers the dropped-down list as well, not just the closed box.
    list = MakeControl(hwnd, u"combobox", u"Schemes",
                       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 23, 150, 120,
                       kSchemeListId);
    // In the 160 pixels that Create gives the panel, the three buttons start at x = 80, 55 and 30,
    // each row 25 further left.
    MakeControl(hwnd, u"BUTTON", u"Save as...", kButton, w - 80, 50, 75, 25, kSaveAsId);
    deleteButton = MakeControl(hwnd, u"BUTTON", u"Delete", kButton | WS_DISABLED, w - 105, 77, 75, 25, kDeleteId);
    MakeControl(hwnd, u"BUTTON", u"Default", kButton, w - 130, 104, 75, 25, kDefaultId);
}

void SchemeCtrl::Paint(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    RoundRect(dc, client.left, client.top, client.right, client.bottom, 10, 10);
    SelectObject(dc, oldBrush);
    RECT title{5, 5, client.right, 20};
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"Schemes", -1, &title, DT_SINGLELINE);
    EndPaint(hwnd, &ps);
}

int SchemeCtrl::Selection() const { return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)); }

// Starting after entry -1 makes the search cover the whole list.
int SchemeCtrl::Find(const WCHAR* name) const {
    return static_cast<int>(SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(name)));
}

void SchemeCtrl::ClearSelection() { SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0); }

void SchemeCtrl::EnableDelete(bool enable) { EnableWindow(deleteButton, enable ? TRUE : FALSE); }

// The length is in bytes with the terminator counted: "ab" is written as 6 bytes, an empty text as
// 2.
bool SchemeCtrl::WriteString(RegistryKey* key, const WCHAR* name, const WCHAR* text) {
    const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR));
    return key->SetValue(name, text, bytes, REG_SZ) == 1;
}

// Reads into a zeroed buffer of its own, so the caller's is untouched on failure and a short value
// ends in a zero. On success all `length` characters are copied, not only the text, so the caller
// needs that much room. `length` must be at least 1; with 130, up to 129 characters survive.
bool SchemeCtrl::ReadString(RegistryKey* key, const WCHAR* name, WCHAR* buffer, size_t length) {
    // A value that fills the buffer arrives without its terminator.
    std::u16string read(length, u'\0');
    if (key->QueryValue(name, read.data(), static_cast<DWORD>(length * sizeof(WCHAR))) != 1) return false;
    read[length - 1] = 0;
    std::copy(read.begin(), read.end(), buffer);
    return true;
}

void SchemeCtrl::SetKeyPaths() {
    mainKey->SetKeyPath(MainKeyPath());
    schemesKey->SetKeyPath(SchemesKeyPath());
}

void SchemeCtrl::Load() {
    WCHAR* editedName = EditedName();
    // The smaller of the two lengths, so the name read here also fits the edited name.
    const size_t nameLength = std::min(MainReadLength(), EditedNameLength());
    std::u16string selected(nameLength, u'\0');
    if (!ReadString(mainKey, SelectionValueName(), selected.data(), nameLength)) {
        // The first run: the defaults become the saved settings, with no scheme chosen.
        const std::u16string defaults = DefaultSchemeString();
        // The defaults go under whatever the edited name holds on entry, so it has to be set
        // before Load is called.
        const bool written = WriteString(mainKey, editedName, defaults.c_str());
        WriteString(mainKey, SelectionValueName(), u"");
        if (!written) {
            EnableWindow(window_, FALSE);
            SendMessageW(parent, UM_DISABLE_PAGE, 0, 0);
        }
        DeriveFromEdited();
        return;
    }
    // "Delete" waits for the list to show the name selected.
    EnableDelete(false);
    // DeleteScheme stores an empty selection, which leads here on the next load: the edited name
    // falls back to the default value's name.
    if (selected[0] == 0)
        StringCchCopyW(editedName, EditedNameLength(), DefaultValueName());
    else
        StringCchCopyW(editedName, EditedNameLength(), selected.c_str());
    std::u16string text(MainReadLength(), u'\0');
    // The settings come from the default value even when a scheme is selected; the selected name
    // only decides which entry FillList shows.
    const bool read = ReadString(mainKey, DefaultValueName(), text.data(), text.size());
    if (!read) SendMessageW(parent, UM_DISABLE_PAGE, 0, 0);
    if (read) ParseIntoEdited(text.c_str());
    DeriveFromEdited();
}

// Rebuilds the list from the Schemes key and selects the entry that matches the edited name. It
// can switch "Delete" on but not off, so a caller that may end up without a selection has to
// disable the button itself.
void SchemeCtrl::FillList() {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    std::u16string name(ListNameLength(), u'\0');
    for (DWORD index = 0;; ++index) {
        DWORD type = 0;
        // The index counts values of every type: one that is not REG_SZ is passed over without
        // ending the loop, which stops at the first failed call.
        if (schemesKey->EnumValueName(index, name.data(), static_cast<DWORD>(name.size()), &type) != 1) break;
        if (type == REG_SZ) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    const int found = Find(EditedName());
    if (found != CB_ERR) {
        // CB_SETCURSEL raises no CBN_SELCHANGE, so selecting here does not run SchemeChosen and
        // send the scheme again.
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        EnableDelete(true);
    }
}

void SchemeCtrl::SchemeChosen() {
    const int selection = Selection();
    if (selection == CB_ERR) return;
    std::u16string name(ListNameLength(), u'\0');
    // CB_GETLBTEXT takes no buffer size. The entry fits because FillList added it from a buffer of
    // the same ListNameLength.
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(name.data()));
    StringCchCopyW(EditedName(), EditedNameLength(), name.c_str());
    WCHAR text[kSchemeTextLength];
    if (ReadString(schemesKey, name.c_str(), text, kSchemeTextLength)) ParseIntoEdited(text);
    DeriveFromEdited();
    SendEdited();
    EnableDelete(true);
    SendMessageW(parent, UM_SCHEME_APPLIED, 0, 0);
}

void SchemeCtrl::SaveAs() {
    auto* dialog = new (std::nothrow) SaveSchemeDialog;
    if (!dialog) return;
    // While this call runs, OK in the dialog sends UM_SCHEME_NAME to this window, so SaveNewScheme
    // has finished before the dialog and its name buffer are deleted.
    dialog->Run(window_);
    delete dialog;
}

// Stores the new scheme under its name; a scheme that already has this name is overwritten, since
// both are the same registry value.
void SchemeCtrl::SaveNewScheme(const WCHAR* name) {
    if (!name || name[0] == 0) return;
    WCHAR copied[32];
    StringCchCopyW(copied, 32, name);
    // Made before FillList, which selects by the edited name as it stands at that moment.
    const std::u16string text = NewSchemeString(copied);
    WriteString(schemesKey, copied, text.c_str());
    FillList();
    SendMessageW(parent, UM_SCHEME_APPLIED, 0, 0);
    schemesKey->FlushRegistry();
}

// Removes the selected scheme and stores an empty selection, so the next Load starts without one.
// The settings in use are neither changed nor sent.
void SchemeCtrl::DeleteScheme() {
    const int selection = Selection();
    if (selection == CB_ERR) return;
    std::u16string name(ListNameLength(), u'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(selection), reinterpret_cast<LPARAM>(name.data()));
    schemesKey->DeleteValue(name.c_str());
    StringCchCopyW(EditedName(), EditedNameLength(), DefaultValueName());
    WriteString(mainKey, SelectionValueName(), u"");
    FillList();
    // FillList leaves the button as it was when it finds no match, and it was enabled for the
    // deleted entry.
    EnableDelete(false);
    mainKey->FlushRegistry();
}

void SchemeCtrl::Default() {
    EditDefaults();
    EnableDelete(false);
    // Clearing the selection raises no CBN_SELCHANGE either, so the defaults just set are not
    // replaced by a scheme's settings.
    ClearSelection();
    StringCchCopyW(EditedName(), EditedNameLength(), DefaultValueName());
    SendMessageW(parent, UM_SCHEME_APPLIED, 0, 0);
}
