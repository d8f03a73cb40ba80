// The utility run on the board with the Gamma page in view: the sheet, the
// page and its controls, and what the display shows through the DAC's gamma
// palette.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sim/scanout/scanout.h"
#include "utility/pages/gamma_adj_ctrl_set.h"
#include "utility/pages/gamma_page.h"
#include "utility/pages/save_scheme_dialog.h"
#include "utility/pages/scheme_ctrl.h"
#include "utility/tests/gamma_helpers.h"
#include "utility/tests/ramp_reference.h"
#include "utility/tests/utility_fixture.h"
#include "utility/utility_app.h"

namespace utility_test {

constexpr const char16_t* kGammaMain = u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA";
constexpr const char16_t* kGammaSchemes = u"System\\CurrentControlSet\\Services\\Quarn\\Lumo\\GAMMA\\Schemes";
constexpr const char16_t* kDriverGamma = u"Drivers\\Display\\Tamber\\Gamma";
// The desktop under the sheet; each component reads back the same at 5-6-5.
constexpr COLORREF kDesktop = RGB(132, 130, 66);

class GammaSession : public UtilityBoard {
protected:
    // The board at a depth, the driver's gamma key in place as its integrator ships it.
    void BootAt(DWORD bpp, std::vector<RegistryDword> more = {}) {
        BoardSetup setup;
        setup.bpp = bpp;
        setup.registry = {{kDriverGamma, u"GammaValue0", 0}};
        for (const auto& d : more) setup.registry.push_back(d);
        Boot(setup);
    }
    void PaintDesktop() {
        HDC dc = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        HBRUSH brush = CreateSolidBrush(kDesktop);
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, 0, 0, 640, 480, PATCOPY);
        SelectObject(dc, old);
        DeleteObject(brush);
        DeleteDC(dc);
    }

    // WinMain with the Gamma tab shown first, then the steps, one per idle
    // turn, then the sheet's Cancel (unless a step closed it).
    void RunGammaPage(std::vector<std::function<void()>> steps, bool cancelAtEnd = true) {
        std::vector<std::function<void()>> idle = {[] {
            const auto tabs = wt::SheetTabs(Sheet());
            for (size_t i = 0; i < tabs.size(); ++i)
                if (tabs[i] == u"Gamma") {
                    EXPECT_TRUE(wt::ActivateTab(Sheet(), static_cast<int>(i)));
                }
        }};
        for (auto& s : steps) idle.push_back(s);
        if (cancelAtEnd) idle.push_back([] { EXPECT_TRUE(wt::PressCancel(Sheet())); });
        wt::SetIdleSteps(idle);
        RunUtility();
    }

    static HWND Page() {
        const auto tabs = wt::SheetTabs(Sheet());
        const auto pages = wt::SheetPages(Sheet());
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == u"Gamma") return pages[i];
        return nullptr;
    }
    static HWND Control(int id) { return wt::FindDescendant(Page(), id); }
    static GammaPage& PageObject() { return *SheetApp->gammaPage; }
    static GammaState& State() { return PageObject().state; }
    static int Position(int trackbarId) { return wt::Trackbar(Control(trackbarId)).position; }

    // The DAC's gamma palette, the driver's saved ramp and a desktop pixel
    // on the monitor all show these ramps.
    void ExpectOnDisplay(const Ramp& red, const Ramp& green, const Ramp& blue, const std::string& when) {
        for (int i = 0; i < 256; ++i) {
            const sim::PaletteEntry e = Board().Palette(0, static_cast<BYTE>(i));
            ASSERT_EQ(e, (sim::PaletteEntry{static_cast<BYTE>(red[i]), static_cast<BYTE>(green[i]),
                                             static_cast<BYTE>(blue[i])}))
                << when << ": palette entry " << i;
            WCHAR name[16];
            StringCchPrintfW(name, 16, u"GammaValue%d", i);
            ASSERT_EQ(platform::GetRegistryDword(kDriverGamma, name), Packed(red[i], green[i], blue[i]))
                << when << ": " << platform::Narrow(name);
        }
        const auto picture = Board().Find<sim::scanout::Scanout>()->Pipe(0);
        ASSERT_TRUE(picture.running) << when;
        EXPECT_TRUE(picture.gamma) << when;
        const sim::scanout::Rgb expected{static_cast<BYTE>(red[GetRValue(kDesktop)]),
                                         static_cast<BYTE>(green[GetGValue(kDesktop)]),
                                         static_cast<BYTE>(blue[GetBValue(kDesktop)])};
        EXPECT_EQ(picture.At(2, 2), expected) << when << ": the desktop's corner on the monitor";
    }
};

inline Ramp Identity() {
    Ramp r{};
    for (int i = 0; i < 256; ++i) r[i] = i;
    return r;
}

}  // namespace utility_test
