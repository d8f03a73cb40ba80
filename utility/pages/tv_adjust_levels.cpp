// The flicker filters, dot crawl and the four picture levels. A trackbar
// acts only when the user lets it go, so a drag sends one request; a request
// the driver refuses leaves the value and puts the control back.
#include "utility/escape/escape_client.h"
#include "utility/pages/tv_adjust_dialog.h"

namespace {

constexpr const WCHAR* kLevelFailures[4] = {u"Change Brightness Value Failed", u"Change Contrast Value Failed",
                                            u"Change Color Value Failed", u"Change Tint Value Failed"};

unsigned Index(TvLevel level) { return static_cast<unsigned>(level); }

// The range goes first because the control clamps a position to the range it has at that moment.
// Only the low 16 bits of max reach the range message.
void SetTrackbar(HWND trackbar, DWORD max, DWORD position) {
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELONG(0, static_cast<WORD>(max)));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
}

}  // namespace

void TvAdjustDialog::ShowFilterTrackbar(DWORD max, DWORD value) {
    SetTrackbar(filterTrackbar, max, value);
    EnableWindow(filterTrackbar, TRUE);
}

// Reads each filter's range, switch and strength into current, then sets the radios and the shared
// trackbar to match; no setting is sent to the driver here. A filter counts as supported only when
// its caps bit is set and its state could be read.
void TvAdjustDialog::InitTvFilters(DWORD caps) {
    TvAdjustState::Filters& f = current.filters;
    DWORD highest = 0;
    if (TvAdjustClient.GetFlickerFilterRange(deviceBit, &highest)) f.flickerMax = highest;
    highest = 0;
    if (TvAdjustClient.GetAdaptiveFlickerFilterRange(deviceBit, &highest)) f.adaptiveMax = highest;

    DWORD on = 0, value = 0;
    if ((caps & TV_CAP_FLICKER_FILTER) && TvAdjustClient.GetFlickerFilter(deviceBit, &on, &value)) {
        f.flickerSupported = 1, f.flickerOn = on, f.flickerValue = value;
        if (on == 1) {
            SendMessageW(flickerRadio, BM_SETCHECK, BST_CHECKED, 0);
            SetTrackbar(filterTrackbar, f.flickerMax, value);
        }
    }
    // Also when the device has the filter but its state could not be read.
    if (!f.flickerSupported) EnableWindow(flickerRadio, FALSE);

    if ((caps & TV_CAP_ADAPTIVE_FLICKER_FILTER) && TvAdjustClient.GetAdaptiveFlickerFilter(deviceBit, &on, &value)) {
        f.adaptiveSupported = 1, f.adaptiveOn = on, f.adaptiveValue = value;
        if (on == 1) {
            SendMessageW(adaptiveRadio, BM_SETCHECK, BST_CHECKED, 0);
            SetTrackbar(filterTrackbar, f.adaptiveMax, value);
        }
    }
    if (!f.adaptiveSupported) EnableWindow(adaptiveRadio, FALSE);

    if (!f.flickerSupported && !f.adaptiveSupported) {
        EnableWindow(filterOffRadio, FALSE);
        EnableWindow(filterTrackbar, FALSE);
    }
    // With neither filter running, Off is chosen and the trackbar is disabled, as there is no
    // strength to set. A supported filter that is merely off keeps its radio enabled, so it can
    // still be picked.
    if (!(f.flickerSupported && f.flickerOn == 1) && !(f.adaptiveSupported && f.adaptiveOn == 1)) {
        SendMessageW(filterOffRadio, BM_SETCHECK, BST_CHECKED, 0);
        EnableWindow(filterTrackbar, FALSE);
    }
}

// The chosen filter is switched on before the other is switched off, so a refusal leaves the old
// one running with its flag untouched. The On flags change only after the driver accepts.
void TvAdjustDialog::OnFilterRadio(int id) {
    TvAdjustState::Filters& f = current.filters;
    CheckRadioButton(window_, IDC_FILTER_OFF, IDC_ADAPTIVE_FILTER, id);
    bool taken = true;
    switch (id) {
        case IDC_FILTER_OFF:
            // The strength is sent along with the 0 and stays in current, ready for the next time
            // the filter is chosen.
            if (f.flickerSupported && TvAdjustClient.SetFlickerFilter(deviceBit, 0, f.flickerValue)) f.flickerOn = 0;
            if (f.adaptiveSupported && TvAdjustClient.SetAdaptiveFlickerFilter(deviceBit, 0, f.adaptiveValue))
                f.adaptiveOn = 0;
            EnableWindow(filterTrackbar, FALSE);
            break;
        case IDC_FLICKER_FILTER:
            taken = TvAdjustClient.SetFlickerFilter(deviceBit, 1, f.flickerValue);
            if (!taken) break;
            f.flickerOn = 1;
            if (f.adaptiveSupported && TvAdjustClient.SetAdaptiveFlickerFilter(deviceBit, 0, f.adaptiveValue))
                f.adaptiveOn = 0;
            ShowFilterTrackbar(f.flickerMax, f.flickerValue);
            break;
        case IDC_ADAPTIVE_FILTER:
            taken = TvAdjustClient.SetAdaptiveFlickerFilter(deviceBit, 1, f.adaptiveValue);
            if (!taken) break;
            f.adaptiveOn = 1;
            if (f.flickerSupported && TvAdjustClient.SetFlickerFilter(deviceBit, 0, f.flickerValue)) f.flickerOn = 0;
            ShowFilterTrackbar(f.adaptiveMax, f.adaptiveValue);
            break;
        default:
            return;
    }
    // Example: flicker is on and adaptive is refused. flickerOn is still 1, so the flicker radio
    // is checked again; the trackbar was not touched and still shows the flicker strength.
    if (!taken) {
        // The filter the driver still runs stays chosen.
        const int still = f.flickerOn == 1 ? IDC_FLICKER_FILTER
                          : f.adaptiveOn == 1 ? IDC_ADAPTIVE_FILTER
                                              : IDC_FILTER_OFF;
        CheckRadioButton(window_, IDC_FILTER_OFF, IDC_ADAPTIVE_FILTER, still);
    }
    UpdateTvAdjustApply();
}

void TvAdjustDialog::InitDotCrawl() {
    DWORD value = 0;
    if (TvAdjustClient.GetDotCrawl(deviceBit, &value)) {
        current.dotCrawl.value = value;
        SendMessageW(dotCrawlCheckbox, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
        current.dotCrawl.supported = 1;
        // Copied to saved as well, so the value just read does not count as a change in
        // TvAdjustChanged.
        saved.dotCrawl.value = value;
    }
    if (!current.dotCrawl.supported) EnableWindow(dotCrawlCheckbox, FALSE);
}

void TvAdjustDialog::OnDotCrawl() {
    const bool checked = SendMessageW(dotCrawlCheckbox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // The request is the opposite of what the box shows now, so this relies on a box that does not
    // toggle itself. The mark moves only once the driver accepts, which leaves nothing to put back
    // on failure.
    const DWORD wanted = checked ? 0 : 1;
    if (TvAdjustClient.SetDotCrawl(deviceBit, wanted)) {
        SendMessageW(dotCrawlCheckbox, BM_SETCHECK, wanted ? BST_CHECKED : BST_UNCHECKED, 0);
        current.dotCrawl.value = wanted;
    } else {
        MessageBoxW(window_, u"Set Dot Crawl Failed", u"Failed", MB_OK);
    }
    UpdateTvAdjustApply();
}

// The level's max must be filled in before this call; a max of 0 disables the trackbar without
// asking the driver for a value. For colour with max 200 and colorScale 2, the trackbar runs from
// 0 to 100 with a tick every 100 / 30 = 3 steps.
void TvAdjustDialog::InitTvLevel(TvLevel level) {
    TvAdjustState::Level& l = current.levels.level[Index(level)];
    HWND trackbar = levelTrackbars[Index(level)];
    l.min = 0;
    const DWORD shown = level == TvLevel::Color ? l.max / colorScale : l.max;
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELONG(0, static_cast<WORD>(shown)));
    l.ticFrequency = shown / 30;
    SendMessageW(trackbar, TBM_SETTICFREQ, l.ticFrequency, 0);
    DWORD value = 0;
    if (l.max != 0 && TvAdjustClient.GetTvLevel(level, deviceBit, &value)) {
        current.levels.supported[Index(level)] = 1;
        l.value = value;
        ShowLevel(level);
    } else {
        EnableWindow(trackbar, FALSE);
    }
}

void TvAdjustDialog::ShowLevel(TvLevel level) {
    const DWORD value = current.levels.level[Index(level)].value;
    // The division drops a remainder: with colorScale 2, a colour value of 101 shows as 50, and
    // letting go at 50 sends 100.
    SendMessageW(levelTrackbars[Index(level)], TBM_SETPOS, TRUE,
                 static_cast<LPARAM>(level == TvLevel::Color ? value / colorScale : value));
}

void TvAdjustDialog::OnTvAdjustTrackbar(WORD code, HWND trackbar) {
    // A null handle is turned away here because the window members start as null and could match
    // it below.
    if (code != TB_ENDTRACK || !trackbar) return;
    const DWORD p = static_cast<DWORD>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));

    if (trackbar == filterTrackbar) {
        TvAdjustState::Filters& f = current.filters;
        bool ok = true;
        DWORD stored = 0;
        // One trackbar serves both filters, so the On flags decide whose strength p is. With
        // neither on, the position is dropped.
        if (f.flickerOn == 1) {
            ok = TvAdjustClient.SetFlickerFilter(deviceBit, 1, p);
            if (ok) f.flickerValue = p;
            stored = f.flickerValue;
        } else if (f.adaptiveOn == 1) {
            ok = TvAdjustClient.SetAdaptiveFlickerFilter(deviceBit, 1, p);
            if (ok) f.adaptiveValue = p;
            stored = f.adaptiveValue;
        } else {
            return;
        }
        if (!ok) {
            MessageBoxW(window_, u"Change FF Value Failed", u"Failed", MB_OK);
            SendMessageW(filterTrackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(stored));
            return;
        }
        UpdateTvAdjustApply();
        return;
    }

    for (unsigned i = 0; i < 4; ++i) {
        if (trackbar != levelTrackbars[i]) continue;
        const auto level = static_cast<TvLevel>(i);
        // Undoes the scaling in ShowLevel: with colorScale 2, colour position 40 sends 80. The
        // value is recorded only after the driver accepts it, so on failure ShowLevel still finds
        // the old one.
        const DWORD value = level == TvLevel::Color ? p * colorScale : p;
        if (!TvAdjustClient.SetTvLevel(level, deviceBit, value)) {
            MessageBoxW(window_, kLevelFailures[i], u"Failed", MB_OK);
            ShowLevel(level);
            return;
        }
        current.levels.level[i].value = value;
        UpdateTvAdjustApply();
        return;
    }
}
