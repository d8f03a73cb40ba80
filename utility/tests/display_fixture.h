// The Display page on the simulated board: WinMain run with the user's steps
// once the sheet shows its Display tab, a board with every kind of sink the
// page offers settings for, and what the driver was sent.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/board/board_monitor.h"
#include "utility/display/device_settings_wnd.h"
#include "utility/escape/escape_client.h"
#include "utility/pages/display_page.h"
#include "utility/utility_app.h"
#include "utility/tests/utility_fixture.h"

namespace utility_test {

constexpr const char16_t* kDisplayDriverKeyPath = u"Drivers\\Display\\Tamber";
// The device bits of the driver's numbering.
constexpr DWORD kCrt = 0x1, kLcd = 0x2, kTv = 0x4, kDvi = 0x8, kHdmi = 0x10, kDp = 0x20, kDvi2 = 0x800;
// The corpus monitors behind the DVI and HDMI connectors, and their names as
// edid-decode prints them.
constexpr const char* kDviEdid = MONCALO_EDID_DIR "/d-000397430cdd.bin";  // "Sony LCD"
constexpr const char* kHdmiEdid = MONCALO_EDID_DIR "/d-00002d99eefd.bin";  // "K3-2"
constexpr DWORD kPanelRow = 2;  // 1024 x 768
// Picture buttons are 1-14 and checkboxes 17-30 in record order.
enum Record { CRT, LCD, TV, HDTV, DVI, HDMI, DP, CRT2, LCD2, TV2, HDTV2, DVI2, HDMI2, DP2 };
constexpr int kListId = 2304, kApplyId = 2457;
constexpr int Picture(Record r) { return 1 + r; }
constexpr int Checkbox(Record r) { return 17 + r; }

// One call of a UtilityEscape request answered by the tap.
inline void Answer(DWORD request, int result, std::initializer_list<DWORD> words = {}) {
    gdi::ArmEscapeAnswer(UtilityEscape, request, result, Dwords(words));
}

class DisplayBoard : public UtilityBoard {
protected:
    // RK80 at 640 x 480 with the CRT, a 1024 x 768 panel, an NTSC TV, a DVI
    // monitor and an HDMI monitor; `active` switched on at the start.
    static BoardSetup AllSinks(DWORD active) {
        BoardSetup setup;
        setup.registry = {
            {kDisplayDriverKeyPath, u"IsMobile", 1},
            {kDisplayDriverKeyPath, u"LCD1PanelSizeIndex", kPanelRow},
            {kDisplayDriverKeyPath, u"TVStandard", 1},
            {kDisplayDriverKeyPath, u"TVSignalType", 1},
            {kDisplayDriverKeyPath, u"DisplayDevice", active},
        };
        setup.sinks = [](sim::Board& board) {
            BoardOptions options;
            options.lcdRow = kPanelRow;
            options.tvStandard = 1;
            std::string error;
            EXPECT_TRUE(AttachDviMonitor(board, {MonitorChoice::File, kDviEdid}, &error)) << error;
            EXPECT_TRUE(AttachHdmiMonitor(board, {MonitorChoice::File, kHdmiEdid}, &error)) << error;
            AttachLcdPanel(board, options);
            AttachTv(board, options);
        };
        return setup;
    }

    // WinMain with the Display tab chosen first (`beforeSheet` runs before
    // the sheet is made), then one step per idle turn; the sheet is
    // cancelled when the steps are done.
    int RunOnDisplayPage(std::vector<Step> steps, Step beforeSheet = nullptr) {
        if (beforeSheet) beforeSheet();
        return RunOnTab(u"Display", std::move(steps));
    }
    static HWND Page() { return PageOf(u"Display"); }
    static HWND List() { return wt::FindChild(Page(), kListId); }
    static HWND Apply() { return wt::FindChild(Page(), kApplyId); }
    static HWND PictureOf(Record r) { return wt::FindChild(List(), Picture(r)); }
    static HWND CheckboxOf(Record r) { return wt::FindChild(List(), Checkbox(r)); }
    // The settings window shown now, or null.
    static HWND ShownSettings() {
        for (int r = 0; SheetApp && SheetApp->displayPage && r < kDeviceRecordCount; ++r)
            if (DeviceSettingsWnd* s = SheetApp->displayPage->Settings(r); s && wt::IsEffectivelyVisible(s->Window()))
                return s->Window();
        return nullptr;
    }
    // The settings window of a record, shown or not.
    static HWND SettingsOf(Record r) {
        DeviceSettingsWnd* s = SheetApp && SheetApp->displayPage ? SheetApp->displayPage->Settings(r) : nullptr;
        return s ? s->Window() : nullptr;
    }
    static HWND SettingsControl(int id) { return ShownSettings() ? wt::FindChild(ShownSettings(), id) : nullptr; }
    static void Press(HWND control) { ASSERT_TRUE(wt::Click(control)); }
    static bool Checked(HWND button) { return wt::CheckState(button) == BST_CHECKED; }

    // The UtilityEscape requests sent, as their input DWORDs, from log entry `from` on.
    static std::vector<std::vector<DWORD>> Requests(size_t from = 0) {
        std::vector<std::vector<DWORD>> out;
        const auto log = gdi::EscapeLog();
        for (size_t i = from; i < log.size(); ++i) {
            if (log[i].code != static_cast<int>(UtilityEscape)) continue;
            std::vector<DWORD> words(log[i].input.size() / 4);
            std::memcpy(words.data(), log[i].input.data(), words.size() * 4);
            out.push_back(words);
        }
        return out;
    }
    // Only the set requests (14, 82, 85, 102) from log entry `from` on.
    static std::vector<std::vector<DWORD>> Sets(size_t from = 0) {
        std::vector<std::vector<DWORD>> out;
        for (auto& r : Requests(from))
            if (!r.empty() && (r[0] == 14 || r[0] == 82 || r[0] == 85 || r[0] == 102)) out.push_back(r);
        return out;
    }
    static size_t LogSize() { return gdi::EscapeLog().size(); }
};

}  // namespace utility_test
