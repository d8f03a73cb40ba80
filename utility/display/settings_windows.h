// The four kinds of device settings window: the CRT's monitor name; the
// LCD's panel and its expansion; the DVI and DisplayPort monitor name and
// the DVI panel; the TV standard and connector, or the HDMI mode.
#pragma once

#include "utility/display/device_settings_wnd.h"
#include "utility/escape/layouts.h"

constexpr DWORD kCentre = 0, kExpand = 2;  // the expansion values SetExpansionRequest takes

constexpr int IDC_LCD_PICTURE = 289, IDC_LCD_EXPANSION_LABEL = 290, IDC_LCD_PANEL_LABEL = 291,
              IDC_LCD_PANEL_TEXT = 292, IDC_LCD_EXPAND = 293, IDC_LCD_ADVANCED = 294;
constexpr int IDC_TV_PICTURE = 305, IDC_TV_ADVANCED = 307, IDC_TV_TYPE_LABEL = 308, IDC_TV_OUTPUT_LABEL = 309,
              IDC_TV_TYPE_LIST = 310, IDC_TV_OUTPUT_LIST = 311;
constexpr int IDC_DVI_PICTURE = 321, IDC_DVI_PANEL_LABEL = 323, IDC_DVI_PANEL_TEXT = 324, IDC_DVI_EXPAND = 325,
              IDC_DVI_ADVANCED = 327;

class CRTWnd : public DeviceSettingsWnd {
public:
    explicit CRTWnd(DWORD bit);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    WCHAR monitorName[kNameChars] = {};
};

class LCDWnd : public DeviceSettingsWnd {
public:
    explicit LCDWnd(DWORD bit);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Apply() override { ApplyExpansion(); }
    bool HasPendingChange() const override { return pendingExpansion != appliedExpansion; }

    // The checkbox (when there is one) and both expansions from the
    // driver's answer: bit 0 expansion can be chosen, bit 1 expanded.
    void SetExpansionState(DWORD flags);
    void RefreshExpansion();
    void ApplyExpansion();

private:
    void Create(HWND hwnd);

    DWORD appliedExpansion = kCentre;
    DWORD pendingExpansion = kCentre;
    bool modeEqualsPanel = false;
    HWND pictureButton = nullptr;
    HWND expansionCheckbox = nullptr;
    PanelInfo panel{};
    bool expansionChoice = false;
};

// DVI and DisplayPort devices. The expansion checkbox is answered but never
// made: a monitor behind a DVI link is shown as the mode asks.
class DVIWnd : public DeviceSettingsWnd {
public:
    explicit DVIWnd(DWORD bit);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Apply() override { ApplyExpansion(); }
    bool HasPendingChange() const override { return pendingExpansion != appliedExpansion; }
    void ApplyExpansion();

private:
    bool IsDvi() const;
    void Create(HWND hwnd);

    DWORD pendingExpansion = kCentre;
    DWORD appliedExpansion = kCentre;
    bool modeEqualsPanel = false;
    HWND pictureButton = nullptr;
    HWND expansionCheckbox = nullptr;
    WCHAR monitorName[kNameChars] = {};
    PanelInfo panel{};
};

// One entry of a standard or connector list: its bit and its text.
struct TvItem {
    DWORD bit;
    WCHAR text[30];
};
// Room for every standard and connector the lists can offer.
constexpr int kTvStandardItems = 12, kTvConnectorItems = 10;

// TVs, HDTVs and HDMI monitors.
class TVWnd : public DeviceSettingsWnd {
public:
    explicit TVWnd(DWORD bit);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Apply() override { ApplyTvSettings(); }
    bool HasPendingChange() const override {
        return pendingStandard != appliedStandard || pendingConnector != appliedConnector;
    }

    void FillTvTypeList(DWORD caps);
    void FillTvOutputList(DWORD caps);
    void ApplyTvSettings();

private:
    bool IsHdmi() const;
    void Create(HWND hwnd);
    // The first filled item sharing a bit with `answer` selected; -1 clears.
    static void SelectMatching(HWND list, const TvItem* items, int count, DWORD answer);
    void ReadStandard();
    void ReadConnector();

    DWORD appliedStandard = 0, pendingStandard = 0;
    DWORD appliedConnector = 0, pendingConnector = 0;
    HWND standardList = nullptr, standardLabel = nullptr;
    HWND connectorList = nullptr, connectorLabel = nullptr;
    TvItem standards[kTvStandardItems] = {};
    TvItem connectors[kTvConnectorItems] = {};
    int standardCount = 0, connectorCount = 0;
    WCHAR deviceName[6];
};
