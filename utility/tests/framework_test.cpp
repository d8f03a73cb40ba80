// The window-object framework: which object a window is bound to and when,
// the program's dialog templates as the dialog manager builds them, and the
// binding a destroyed object leaves behind.
#include <memory>
#include <string>
#include <vector>

#include "utility/private_messages.h"
#include "utility/resources.h"
#include "utility/tests/utility_fixture.h"
#include "utility/utility_app.h"
#include "utility/window_object.h"

namespace utility_test {
namespace {

constexpr const WCHAR* kProbeClass = u"ProbeWindow";

// Keeps every message it hears; ends a dialog on IDCANCEL.
class Probe : public WindowObject {
public:
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        heard.push_back(msg);
        if (msg == WM_INITDIALOG) {
            window_ = hwnd;
            initParam = lParam;
            return 1;
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, IDCANCEL);
            return 1;
        }
        if (msg == WM_CREATE) window_ = hwnd;
        return msg == UM_SHOW_DEVICE_NOTE ? 7 : 0;
    }
    bool Heard(UINT msg) const { return std::find(heard.begin(), heard.end(), msg) != heard.end(); }

    std::vector<UINT> heard;
    LPARAM initParam = 0;
};

class Framework : public UtilityBoard {
protected:
    void SetUp() override {
        UtilityBoard::SetUp();
        Boot();
        AppInstance = TestInstance();
        RegisterUtilityResources(TestInstance());
        RegisterObjectClass(kProbeClass);
    }
    // Objects outlive their windows: these go after TearDown destroyed every window.
    Probe& NewProbe() { return *probes_.emplace_back(std::make_unique<Probe>()); }
    WindowObject base_;

    static HWND MakeProbeWindow() {
        return CreateWindowExW(0, kProbeClass, u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, TestInstance(), nullptr);
    }

private:
    std::vector<std::unique_ptr<Probe>> probes_;
};

TEST_F(Framework, TwoObjectsArmedInARowBindOnlyTheSecond) {
    Probe& first = NewProbe();
    Probe& second = NewProbe();
    first.BindNextWindow();
    second.BindNextWindow();
    HWND window = MakeProbeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(first.heard.empty());
    ASSERT_FALSE(second.heard.empty());
    EXPECT_EQ(second.Window(), window);
}

TEST_F(Framework, TheBaseObjectAnswersZeroToEveryMessage) {
    base_.BindNextWindow();
    HWND window = MakeProbeWindow();
    for (UINT msg : {WM_PAINT, WM_COMMAND, WM_INITDIALOG, WM_TIMER, UM_RESTART_NOW, UM_SHOW_DEVICE_NOTE})
        EXPECT_EQ(SendMessageW(window, msg, 1, 2), 0) << wt::MessageName(msg);
}

// Whatever is armed after the first message, the window keeps its object.
TEST_F(Framework, ARegisteredWindowIsBoundAtItsFirstMessageForGood) {
    Probe& owner = NewProbe();
    Probe& later = NewProbe();
    owner.BindNextWindow();
    HWND window = MakeProbeWindow();
    later.BindNextWindow();
    EXPECT_EQ(SendMessageW(window, UM_SHOW_DEVICE_NOTE, 0, 0), 7);
    EXPECT_TRUE(owner.Heard(UM_SHOW_DEVICE_NOTE));
    EXPECT_TRUE(later.heard.empty());
    owner.ShowObjectWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    owner.ShowObjectWindow(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(Framework, ADialogIsBoundAtItsFirstMessageAndGetsItsOwnerAsInitParameter) {
    Probe& dialog = NewProbe();
    Probe& later = NewProbe();
    HWND owner = MakeProbeWindow();
    wt::SetIdleSteps({
        [&] {
            later.BindNextWindow();
            SendMessageW(wt::ActiveModal(), UM_SCHEME_NAME, 0, 0);
        },
        [&] { wt::PressCancel(wt::ActiveModal()); },
    });
    EXPECT_EQ(RunObjectDialog(dialog, IDD_SAVE_SCHEME, owner), IDCANCEL);
    // Every window's first message is WM_NCCREATE.
    ASSERT_FALSE(dialog.heard.empty());
    EXPECT_EQ(dialog.heard.front(), WM_NCCREATE);
    EXPECT_TRUE(dialog.Heard(WM_INITDIALOG));
    EXPECT_EQ(dialog.initParam, reinterpret_cast<LPARAM>(owner));
    EXPECT_TRUE(dialog.Heard(UM_SCHEME_NAME));
    EXPECT_TRUE(later.heard.empty());
}

Probe* gPageProbe = nullptr;
UINT ArmPageProbe(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE) gPageProbe->BindNextWindow();
    return 1;
}

TEST_F(Framework, APageIsBoundAtItsFirstMessageForGood) {
    Probe& page = NewProbe();
    Probe& later = NewProbe();
    gPageProbe = &page;
    HPROPSHEETPAGE pages[] = {MakePropertyPage(u"Probe", ArmPageProbe)};
    ASSERT_NE(pages[0], nullptr);
    PROPSHEETHEADERW header{};
    header.dwSize = kBoardPropSheetRecordSize;
    header.hInstance = TestInstance();
    header.pszCaption = u"Probe sheet";
    header.nPages = 1;
    header.phpage = pages;
    wt::SetIdleSteps({
        [&] {
            later.BindNextWindow();
            SendMessageW(wt::SheetPages(wt::ActiveModal()).at(0), UM_DISABLE_PAGE, 0, 0);
        },
        [&] { wt::PressCancel(wt::ActiveModal()); },
    });
    PropertySheetW(&header);
    ASSERT_FALSE(page.heard.empty());
    EXPECT_EQ(page.heard.front(), WM_NCCREATE);
    EXPECT_TRUE(page.Heard(WM_INITDIALOG));
    EXPECT_TRUE(page.Heard(UM_DISABLE_PAGE));
    EXPECT_TRUE(later.heard.empty());
}

// An unbound window hears nothing and answers 0, both when nothing was ever
// armed and when the armed object is gone: its binding must not be adopted.
TEST_F(Framework, AWindowWithNothingArmedStaysUnbound) {
    HWND window = MakeProbeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, UM_SHOW_DEVICE_NOTE, 0, 0), 0);
    EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), 0);
}

TEST_F(Framework, AnObjectDestroyedWhileArmedLeavesNothingToBind) {
    auto gone = std::make_unique<Probe>();
    gone->BindNextWindow();
    gone.reset();
    EXPECT_EQ(PendingBinding(), nullptr);
    HWND window = MakeProbeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, UM_SHOW_DEVICE_NOTE, 0, 0), 0);
    EXPECT_EQ(GetWindowLongW(window, GWL_USERDATA), 0);
}

// Each template run as a dialog: caption, style and extended style as
// written, and the size in pixels the dialog units give through the stand-in's
// base units ("System" and no font 2 x 1.7 px, "MS Sans Serif" 1.5 x 1.625 px,
// rounded down), inside a one-pixel frame and the 18-pixel caption; centred
// on the 640 x 480 screen when the style has DS_CENTER.
struct TemplateCase {
    WORD id;
    const char* caption;
    DWORD style, exStyle;
    int cx, cy;
    const char* font;  // "" for none
};
const TemplateCase TemplateCases[] = {
    {101, "Restart Message", 0x90C808C0, 0, 191, 122, "MS Sans Serif"},
    {102, "PropertyPage", 0x90C10040, 0, 180, 200, "System"},
    {109, "No YUV Data", 0x90C80880, 0, 180, 70, ""},
    {110, "Details (No Video/No YUV Data)", 0x90C80880, 0, 180, 130, ""},
    {112, "TV Adjustments", 0x90C808C0, 0x80000000, 179, 200, "System"},
    {113, "Full Screen", 0x90C808C0, 0, 203, 94, "MS Sans Serif"},
    {115, "Save Scheme", 0x90C808C0, 0x80000000, 118, 54, "MS Sans Serif"},
};

std::string ExpectedLine(const TemplateCase& t) {
    const bool sans = std::string(t.font) == "MS Sans Serif";
    const int width = (sans ? t.cx * 3 / 2 : t.cx * 2) + 2;
    const int height = (sans ? t.cy * 13 / 8 : t.cy * 17 / 10) + 2 + 18;
    const bool centred = t.style & 0x800;
    const int x = centred ? (640 - width) / 2 : 0, y = centred ? (480 - height) / 2 : 0;
    char line[256];
    std::snprintf(line, sizeof line, "#32770 id=0 \"%s\" style=%08X ex=%08X rect=(%d,%d)-(%d,%d) visible enabled\n",
                  t.caption, t.style, t.exStyle, x, y, x + width, y + height);
    return line;
}

TEST_F(Framework, EveryTemplateBuildsTheDialogItDescribes) {
    for (const TemplateCase& t : TemplateCases) {
        SCOPED_TRACE(t.id);
        Probe dialog;
        std::string tree;
        wt::SetIdleSteps({
            [&] { tree = wt::DumpTree(); },
            [&] { wt::PressCancel(wt::ActiveModal()); },
        });
        EXPECT_EQ(RunObjectDialog(dialog, t.id, nullptr), IDCANCEL);
        EXPECT_EQ(tree, ExpectedLine(t));
    }
}

}  // namespace
}  // namespace utility_test
