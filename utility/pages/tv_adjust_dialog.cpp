/*
 * Runs the modal dialog for an output device's size, position, dot crawl, flicker filters and
 * picture levels. Initialisation makes only the controls that the device's capabilities allow and
 * reads the driver's values into current. Presses of the arrows reach the driver at once, while
 * saved keeps the values to go back to. OK and "APPLY" copy current to saved; Cancel sends the
 * saved values of whatever differs back to the driver.
 */
#include "utility/pages/tv_adjust_dialog.h"

#include <new>

#include "utility/escape/escape_client.h"
#include "utility/pages/tv_test_window.h"
#include "utility/registry_key.h"
#include "utility/resources.h"
#include "utility/startup.h"

namespace {

constexpr DWORD kOwnerDrawnDisabled = 0x5800000B;
constexpr DWORD kCheckbox = 0x50010002;
constexpr DWORD kRadio = 0x50010009;
constexpr DWORD kFirstRadio = 0x50030009;  // starts the radios' group
constexpr DWORD kTrackbar = 0x50010001;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE;
constexpr DWORD kPushButton = 0x50010000;
constexpr DWORD kDisabledPushButton = 0x58010000;

// The level tables share one index, which is also cast to TvLevel and added to
// IDC_BRIGHTNESS_TRACKBAR, so their order has to match both.
constexpr const WCHAR* kLevelLabels[4] = {u"Brightness:", u"Contrast:", u"Color:", u"Tint:"};
constexpr const WCHAR* kLevelTrackbarTitles[4] = {u"Brightness TrackBar", u"Contrast TrackBar", u"Color TrackBar",
                                                   u"Tint TrackBar"};
constexpr DWORD kLevelCaps[4] = {TV_CAP_BRIGHTNESS, TV_CAP_CONTRAST, TV_CAP_COLOR, TV_CAP_TINT};

}  // namespace

// Either allocation may give null without stopping the dialog; the methods that use the test
// window or the key check for it first.
TvAdjustDialog::TvAdjustDialog(DWORD bit)
    : deviceBit(bit), testWindow(new (std::nothrow) TVTestWindow), registryKey(new (std::nothrow) RegistryKey) {}

TvAdjustDialog::~TvAdjustDialog() {
    delete testWindow;
    delete registryKey;
}

INT_PTR TvAdjustDialog::RunTvAdjustDialog(HWND owner) { return RunObjectDialog(*this, IDD_TV_ADJUSTMENTS, owner); }

LRESULT TvAdjustDialog::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            // Set before any control is made, because MakeControl takes window_ as the parent.
            window_ = hwnd;
            InitTvAdjustControls(hwnd);
            return 1;
        case WM_PAINT:
            PaintTvAdjustDialog(hwnd);
            return 0;
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) DrawTvAdjustItem(*item);
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            OnTvAdjustTrackbar(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_COMMAND:
            break;
        default:
            return 0;
    }

    const int id = LOWORD(wParam);
    const bool clicked = HIWORD(wParam) == BN_CLICKED;
    // OK, Cancel and the three buttons below act on the id alone; the controls after the switch
    // also need the click code.
    switch (id) {
        case IDOK:
            CloseTestWindow();
            SaveTvAdjustments();
            EndDialog(hwnd, 1);
            return 1;
        case IDCANCEL:
            CloseTestWindow();
            RevertTvAdjustments();
            EndDialog(hwnd, 1);
            return 1;
        case IDC_TEST_PATTERN: StepTestPattern(); return 0;
        case IDC_TV_DEFAULT: RestoreTvDefaults(); return 0;
        case IDC_TV_APPLY: SaveTvAdjustments(); return 0;
        default: break;
    }
    if (!clicked) return 0;
    // These range tests rely on consecutive ids, with "Off" first and the adaptive filter last,
    // and with up first and centre last in both arrow groups.
    if (id >= IDC_FILTER_OFF && id <= IDC_ADAPTIVE_FILTER) OnFilterRadio(id);
    if (id >= IDC_POSITION_UP && id <= IDC_POSITION_CENTER) OnPositionArrow(id);
    if (id >= IDC_SIZE_UP && id <= IDC_SIZE_CENTER) OnSizeArrow(id);
    if (id == IDC_DOT_CRAWL) OnDotCrawl();
    return 0;
}

// Entries of 0 are skipped, so that a deviceBit of 0 does not pass for a TV.
bool TvAdjustDialog::IsTvKind() const {
    for (DeviceIndex kind : {DEV_TV, DEV_TV2, DEV_HDTV, DEV_HDTV2})
        if (DeviceBits[kind] != 0 && deviceBit == DeviceBits[kind]) return true;
    return false;
}

HWND TvAdjustDialog::MakeControl(const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int width,
                                 int height, int id) {
    return CreateWindowExW(0, className, title, style, x, y, width, height, window_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AppInstance, nullptr);
}

// Builds the dialog from top to bottom. Each group's controls are made before its Init method
// runs, since that method sets their state.
void TvAdjustDialog::InitTvAdjustControls(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    const bool tv = IsTvKind();

    // Devices that are not TVs get this fixed set; only a TV is asked for its capabilities.
    DWORD caps = kNonTvAdjustCaps;
    if (tv) {
        caps = 0;
        if (!TvAdjustClient.GetTvAdjustCaps(deviceBit, &caps)) {
            MessageBoxW(hwnd, u"Don't support TV adjust", u"Failed", MB_OK);
            // Cancel is handled before SendMessageW returns, so the dialog is already ending when
            // this method leaves without making a control.
            SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (caps == 0) {
            MessageBoxW(hwnd, u"Don't support any advanced adjustments.", u"No Supported", MB_OK);
            SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            return;
        }
    }

    SetFocus(hwnd);
    SetWindowTextW(hwnd, u"Advanced Adjustments");
    current = FreshTvAdjustState();
    saved = current;

    sampleButton = MakeControl(u"BUTTON", u"TV_Sample", kOwnerDrawnDisabled, r.left + 24, r.top + 24, 92, 71,
                               IDC_TV_SAMPLE);
    InvalidateRect(sampleButton, nullptr, TRUE);

    if (caps & TV_CAP_SIZE) {
        CreateSizeArrows(r);
        InitTvSize();
    }
    if (caps & TV_CAP_POSITION) {
        CreatePositionArrows(r);
        InitTvPosition();
    }
    if (caps & TV_CAP_DOT_CRAWL) {
        dotCrawlCheckbox = MakeControl(u"BUTTON", u"Dot Crawl", kCheckbox, r.left + 20, r.top + 120, 75, 20,
                                       IDC_DOT_CRAWL);
        InitDotCrawl();
    }
    // Registers the trackbar class, so it must come before the first TRACKBAR_CLASSW control.
    InitCommonControls();

    const int filterRow = r.top + 145;
    if (caps & TV_CAP_FLICKER_FILTER)
        flickerRadio = MakeControl(u"BUTTON", u"Flicker Filter", kRadio, r.left + 70, filterRow, 90, 20,
                                   IDC_FLICKER_FILTER);
    // Without the plain flicker filter this button moves into its place at left + 70, so that no
    // gap follows "Off".
    if (caps & TV_CAP_ADAPTIVE_FLICKER_FILTER)
        adaptiveRadio = MakeControl(u"BUTTON", u"Adaptive FFilter", kRadio, flickerRadio ? r.left + 170 : r.left + 70,
                                    filterRow, 110, 20, IDC_ADAPTIVE_FILTER);
    filterControlsExist = flickerRadio || adaptiveRadio;
    // Both filters share this one trackbar, and "Off" makes sense only beside at least one of
    // them.
    if (filterControlsExist) {
        filterOffRadio = MakeControl(u"BUTTON", u"Off", kFirstRadio, r.left + 20, filterRow, 40, 20, IDC_FILTER_OFF);
        filterTrackbar = MakeControl(TRACKBAR_CLASSW, u"FFilter TrackBar", kTrackbar, r.left + 15, r.top + 165,
                                     r.right - 40, 20, IDC_FILTER_TRACKBAR);
        InitTvFilters(caps);
    }

    if (tv) {
        for (unsigned i = 0; i < 4; ++i) {
            DWORD highest = 0;
            // A range that cannot be read counts as 0. Unlike the answers for size and position,
            // the number is stored as it comes, without taking one off.
            if (!TvAdjustClient.GetTvLevelRange(static_cast<TvLevel>(i), deviceBit, &highest)) highest = 0;
            current.levels.level[i].max = highest;
        }
    }
    // The row moves on only for a level that exists, so a missing one leaves no gap. With filters,
    // brightness and colour alone land at 205 and 230 below the top; without filters the first
    // level is at 165.
    int row = r.top + (filterControlsExist ? 180 : 140);
    for (unsigned i = 0; i < 4; ++i) {
        if (!(caps & kLevelCaps[i])) continue;
        row += 25;
        MakeControl(u"static", kLevelLabels[i], kLabel, r.left + 20, row, 80, 20, 0);
        levelTrackbars[i] = MakeControl(TRACKBAR_CLASSW, kLevelTrackbarTitles[i], kTrackbar, r.left + 100, row, 180,
                                        20, IDC_BRIGHTNESS_TRACKBAR + static_cast<int>(i));
        InitTvLevel(static_cast<TvLevel>(i));
    }

    if (tv)
        testPatternButton = MakeControl(u"BUTTON", u"Test Pattern", kPushButton, r.left + 20, r.bottom - 35, 100, 25,
                                        IDC_TEST_PATTERN);
    defaultButton = MakeControl(u"BUTTON", u"Default", kPushButton, r.left + 150, r.bottom - 35, 70, 25,
                                IDC_TV_DEFAULT);
    applyButton = MakeControl(u"BUTTON", u"APPLY", kDisabledPushButton, r.right - 65, r.bottom - 35, 55, 25,
                              IDC_TV_APPLY);
    // Taken again now that the driver's values are in. With only the copy made at the start,
    // Cancel would send the fresh state's values to the driver.
    saved = current;
}

void TvAdjustDialog::UpdateTvAdjustApply() { EnableWindow(applyButton, TvAdjustChanged(current, saved)); }

// Sends nothing to the driver; it moves the point that Cancel returns to. After "APPLY", Cancel
// undoes only what was changed since.
void TvAdjustDialog::SaveTvAdjustments() {
    saved = current;
    if (registryKey) registryKey->FlushRegistry();
    EnableWindow(applyButton, FALSE);
}

// Sends back only the groups that are supported and differ from saved, so an untouched dialog
// causes no requests. current keeps the changed values, which is enough because the dialog ends
// right afterwards.
void TvAdjustDialog::RevertTvAdjustments() {
    const TvAdjustState& now = current;
    const TvAdjustState& was = saved;
    if (now.size.supported &&
        (now.size.horizontalValue != was.size.horizontalValue || now.size.verticalValue != was.size.verticalValue))
        TvAdjustClient.SetTvSize(deviceBit, was.size.horizontalValue, was.size.verticalValue);
    if (now.position.supported && (now.position.horizontalValue != was.position.horizontalValue ||
                                   now.position.verticalValue != was.position.verticalValue))
        TvAdjustClient.SetTvPosition(deviceBit, was.position.horizontalValue, was.position.verticalValue);
    if (now.dotCrawl.supported && now.dotCrawl.value != was.dotCrawl.value)
        TvAdjustClient.SetDotCrawl(deviceBit, was.dotCrawl.value);
    const TvAdjustState::Filters& f = now.filters;
    const TvAdjustState::Filters& s = was.filters;
    // The switch and the strength travel in one request, so a change of either sends both saved
    // values.
    if (f.flickerSupported && (f.flickerOn != s.flickerOn || f.flickerValue != s.flickerValue))
        TvAdjustClient.SetFlickerFilter(deviceBit, s.flickerOn, s.flickerValue);
    if (f.adaptiveSupported && (f.adaptiveOn != s.adaptiveOn || f.adaptiveValue != s.adaptiveValue))
        TvAdjustClient.SetAdaptiveFlickerFilter(deviceBit, s.adaptiveOn, s.adaptiveValue);
    for (unsigned i = 0; i < 4; ++i)
        if (now.levels.supported[i] && now.levels.level[i].value != was.levels.level[i].value)
            TvAdjustClient.SetTvLevel(static_cast<TvLevel>(i), deviceBit, was.levels.level[i].value);
}

void TvAdjustDialog::RestoreTvDefaults() {
    HWND hwnd = window_;
    // Works like a click on the centre button: the high word is 0, which is BN_CLICKED.
    // SendMessageW waits, so current is up to date before the next step.
    if (current.size.supported) SendMessageW(hwnd, WM_COMMAND, IDC_SIZE_CENTER, 0);
    if (current.position.supported) SendMessageW(hwnd, WM_COMMAND, IDC_POSITION_CENTER, 0);

    if (current.dotCrawl.supported) {
        TvAdjustClient.ResetDotCrawl(deviceBit);
        DWORD value = 0;
        // The reset does not say what the default is, so it is read back; a failed read keeps the
        // old value. The filters and levels below follow the same pattern.
        if (TvAdjustClient.GetDotCrawl(deviceBit, &value)) current.dotCrawl.value = value;
        SendMessageW(dotCrawlCheckbox, BM_SETCHECK, current.dotCrawl.value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    TvAdjustState::Filters& f = current.filters;
    if (f.flickerSupported) {
        TvAdjustClient.ResetFlickerFilter(deviceBit);
        DWORD on = 0, value = 0;
        if (TvAdjustClient.GetFlickerFilter(deviceBit, &on, &value)) f.flickerOn = on, f.flickerValue = value;
        // The radio and the trackbar follow this filter only if it is on after the reset;
        // otherwise the adaptive filter or "Off" is shown further down.
        if (f.flickerOn == 1) {
            CheckRadioButton(hwnd, IDC_FILTER_OFF, IDC_ADAPTIVE_FILTER, IDC_FLICKER_FILTER);
            ShowFilterTrackbar(f.flickerMax, f.flickerValue);
        }
    }
    if (f.adaptiveSupported) {
        // The adaptive filter is reset through its set call, with its on state kept and 0xFFFFFFFF
        // as the value. current takes only what the driver reports afterwards.
        TvAdjustClient.SetAdaptiveFlickerFilter(deviceBit, f.adaptiveOn, 0xFFFFFFFF);
        DWORD on = 0, value = 0;
        if (TvAdjustClient.GetAdaptiveFlickerFilter(deviceBit, &on, &value)) f.adaptiveOn = on, f.adaptiveValue = value;
        // Comes after the flicker filter, so if both report on, the adaptive one ends up selected
        // and owns the trackbar.
        if (f.adaptiveOn == 1) {
            CheckRadioButton(hwnd, IDC_FILTER_OFF, IDC_ADAPTIVE_FILTER, IDC_ADAPTIVE_FILTER);
            ShowFilterTrackbar(f.adaptiveMax, f.adaptiveValue);
        }
    }
    // A filter that the reset left off shows as "Off", also when the device
    // has only the plain flicker filter.
    if ((f.flickerSupported || f.adaptiveSupported) && f.flickerOn != 1 && f.adaptiveOn != 1) {
        CheckRadioButton(hwnd, IDC_FILTER_OFF, IDC_ADAPTIVE_FILTER, IDC_FILTER_OFF);
        // With both filters off the shared trackbar has nothing to set.
        EnableWindow(filterTrackbar, FALSE);
    }

    for (unsigned i = 0; i < 4; ++i) {
        if (!current.levels.supported[i]) continue;
        const auto level = static_cast<TvLevel>(i);
        TvAdjustClient.ResetTvLevel(level, deviceBit);
        DWORD value = 0;
        if (TvAdjustClient.GetTvLevel(level, deviceBit, &value)) current.levels.level[i].value = value;
        ShowLevel(level);
    }
    // The defaults are in the driver but not in saved, so Cancel can still undo them.
    UpdateTvAdjustApply();
}

void TvAdjustDialog::StepTestPattern() {
    if (!testWindow) return;
    // One step more than there are patterns: with 3 patterns the index runs 0, 1, 2, then 3 for
    // hidden, then 0 again.
    testPatternIndex = (testPatternIndex + 1) % (testWindow->patternCount + 1);
    HWND window = testWindow->Window();
    if (!window) {
        // The step just taken is dropped, so a newly made window starts at the first pattern. The
        // pattern is set before Create, ready for the first paint.
        testPatternIndex = 0;
        testWindow->SetPattern(0);
        testWindow->Create(window_);
    } else if (testPatternIndex == testWindow->patternCount) {
        // The window is only hidden, so the next press shows it again with pattern 0 instead of
        // making a new one.
        ShowWindow(window, SW_HIDE);
    } else {
        if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
        testWindow->SetPattern(testPatternIndex);
    }
}

void TvAdjustDialog::CloseTestWindow() {
    // There is no window until "Test Pattern" has been pressed. SendMessageW waits until the close
    // has been handled, before the caller saves or reverts.
    if (testWindow && testWindow->Window()) SendMessageW(testWindow->Window(), WM_CLOSE, 0, 0);
}
