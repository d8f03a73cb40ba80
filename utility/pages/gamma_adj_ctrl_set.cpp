/*
 * A child window whose two lists and three trackbars edit a GammaState shared with the parent.
 * List and scroll messages change state->edited; a changed factor also means new ramps, which go
 * to the driver from there. The parent is told last, by a sent message, so it finds the state
 * already updated when it redraws. Create has to come before Refresh, which fills controls that
 * exist only after WM_CREATE.
 */
#include "utility/pages/gamma_adj_ctrl_set.h"

#include <new>

#include "utility/private_messages.h"
#include "utility/startup.h"

// The list index is stored directly as the picture number and written into scheme strings, so
// reordering these names would change what saved schemes show. Index 0, the curves, is also the
// one picture redrawn when a factor changes.
const WCHAR* const kCalibrationPictureNames[12] = {
    u"Color curves",     u"RGB color map",   u"RGB color ramp",   u"Color bars 75%",
    u"Solid red 75%",    u"Solid red 100%",  u"Solid green 75%",  u"Solid green 100%",
    u"Solid blue 75%",   u"Solid blue 100%", u"Solid gray 75%",   u"Solid white 100%",
};

namespace {

// The first three positions index the factor and ramp arrays; the fourth must stay at
// kLinkRgbChannel, 3.
const WCHAR* const kChannelNames[4] = {u"Red", u"Green", u"Blue", u"Link RGB"};

constexpr WCHAR kClassName[] = u"GammaAdjCtrlSet";

HWND MakeControl(HWND parent, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int w, int h,
                 int id) {
    return CreateWindowExW(0, className, title, style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), AppInstance, nullptr);
}

}  // namespace

GammaAdjCtrlSet::GammaAdjCtrlSet() : client(new (std::nothrow) GammaEscapeClient) { RegisterObjectClass(kClassName); }

GammaAdjCtrlSet::~GammaAdjCtrlSet() { delete client; }

HWND GammaAdjCtrlSet::Create(HWND parentWindow, int x, int y, GammaState* gammaState) {
    parent = parentWindow;
    state = gammaState;
    // Arms this object for the window made next, so no other window may be created between this
    // call and CreateWindowExW. WM_CREATE arrives inside that call and fills the controls from the
    // state, which is why the state is stored first.
    BindNextWindow();
    return CreateWindowExW(WS_EX_TOPMOST, kClassName, kClassName, WS_CHILD | WS_TABSTOP, x, y, 315, 135, parentWindow,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(kGammaAdjCtrlSetId)), AppInstance, nullptr);
}

LRESULT GammaAdjCtrlSet::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            window_ = hwnd;
            CreateControls(hwnd);
            return 0;
        case WM_PAINT:
            Paint(hwnd);
            return 1;
        case WM_COMMAND:
            if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == kPictureListId) PictureChosen();
            if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == kChannelListId) ChannelChosen();
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // For a trackbar, lParam carries its window handle, which is how TrackbarMoved tells
            // the three apart.
            TrackbarMoved(reinterpret_cast<HWND>(lParam));
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void GammaAdjCtrlSet::CreateControls(HWND hwnd) {
    constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
    constexpr DWORD kBar = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS;
    pictureList = MakeControl(hwnd, u"combobox", u"Calibration Picture", kList, 15, 15, 130, 120, kPictureListId);
    channelList = MakeControl(hwnd, u"combobox", u"Color Channel", kList, 160, 15, 130, 120, kChannelListId);
    gammaTrackbar = MakeControl(hwnd, TRACKBAR_CLASSW, u"Gamma TrackBar", kBar, 100, 45, 180, 20, kGammaTrackbarId);
    brightnessTrackbar =
        MakeControl(hwnd, TRACKBAR_CLASSW, u"Brightness TrackBar", kBar, 100, 70, 180, 20, kBrightnessTrackbarId);
    contrastTrackbar =
        MakeControl(hwnd, TRACKBAR_CLASSW, u"Contrast TrackBar", kBar, 100, 95, 180, 20, kContrastTrackbarId);
    // Without a state the controls exist but stay empty, and the handlers below return early for
    // the same reason.
    if (!state) return;

    for (const WCHAR* name : kCalibrationPictureNames)
        SendMessageW(pictureList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(pictureList, CB_SETCURSEL, static_cast<WPARAM>(state->edited.picture), 0);
    state->picture = state->edited.picture;
    for (const WCHAR* name : kChannelNames) SendMessageW(channelList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(channelList, CB_SETCURSEL, static_cast<WPARAM>(state->edited.channel), 0);
    for (HWND bar : {gammaTrackbar, brightnessTrackbar, contrastTrackbar}) {
        SendMessageW(bar, TBM_SETTICFREQ, static_cast<WPARAM>(ticFrequency), 0);
        // Positions are hundredths, so 10 to 200 covers factors 0.10 to 2.00, the same limits
        // ClampFactor enforces on parsed schemes.
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(10, 200));
    }
    ShowChannel(state->edited.channel);
}

void GammaAdjCtrlSet::Paint(HWND hwnd) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    const struct {
        const WCHAR* text;
        RECT rect;
    } labels[] = {{u"Gamma:", {20, 45, 80, 65}}, {u"Brightness:", {20, 70, 80, 90}}, {u"Contrast:", {20, 95, 80, 115}}};
    // Each label is copied because DrawTextW takes a non-const RECT pointer and the table is
    // const.
    for (auto label : labels) DrawTextW(dc, label.text, -1, &label.rect, DT_SINGLELINE);
    EndPaint(hwnd, &ps);
}

void GammaAdjCtrlSet::ShowChannel(int32_t channel) {
    // Link RGB is 3 and 3 % 3 is 0, so it shows the red values, which equal the others once
    // linked. The unsigned cast keeps a negative channel in range: -1 becomes 4294967295, which
    // also gives 0.
    const unsigned c = static_cast<uint32_t>(channel) % 3;
    const GammaSettings& e = state->edited;
    SendMessageW(gammaTrackbar, TBM_SETPOS, TRUE, PositionOfFactor(e.gamma[c]));
    SendMessageW(brightnessTrackbar, TBM_SETPOS, TRUE, PositionOfFactor(e.brightness[c]));
    SendMessageW(contrastTrackbar, TBM_SETPOS, TRUE, PositionOfFactor(e.contrast[c]));
}

void GammaAdjCtrlSet::Refresh() {
    // CB_SETCURSEL and TBM_SETPOS do not notify the parent as a user's choice does, so refreshing
    // neither sends a ramp nor loops back into the handlers.
    if (!state) return;
    state->picture = state->edited.picture;
    SendMessageW(pictureList, CB_SETCURSEL, static_cast<WPARAM>(state->edited.picture), 0);
    SendMessageW(channelList, CB_SETCURSEL, static_cast<WPARAM>(state->edited.channel), 0);
    ShowChannel(state->edited.channel);
}

bool GammaAdjCtrlSet::SendEditedRamp() const {
    const GammaSettings& e = state->edited;
    return client && client->SetGammaRamp(e.ramp[0], e.ramp[1], e.ramp[2], 0);
}

void GammaAdjCtrlSet::PictureChosen() {
    if (!state) return;
    // A picture has no effect on the ramps, so nothing is sent to the driver here.
    state->picture = state->edited.picture = static_cast<int32_t>(SendMessageW(pictureList, CB_GETCURSEL, 0, 0));
    SendMessageW(parent, UM_PICTURE_CHANGED, 0, 0);
}

void GammaAdjCtrlSet::ChannelChosen() {
    if (!state) return;
    const auto channel = static_cast<int32_t>(SendMessageW(channelList, CB_GETCURSEL, 0, 0));
    state->edited.channel = channel;
    // Picking a single colour only moves the trackbars to its stored factors. Picking Link RGB
    // changes the factors themselves, so that branch has to send new ramps.
    if (channel >= 0 && channel < kLinkRgbChannel) {
        ShowChannel(channel);
    } else if (channel == kLinkRgbChannel) {
        LinkRgb(&state->edited);
        // A driver that refuses the ramp leaves the previous channel's values shown.
        if (SendEditedRamp()) ShowChannel(0);
    }
    SendMessageW(parent, UM_CHANNEL_CHANGED, 0, 0);
}

void GammaAdjCtrlSet::TrackbarMoved(HWND trackbar) {
    // Returns before anything is edited, so without a client the state does not drift from what
    // the driver was sent.
    if (!state || !client) return;
    const auto channel = static_cast<int>(SendMessageW(channelList, CB_GETCURSEL, 0, 0));
    const float factor = FactorOfPosition(static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)));
    float* kind = nullptr;
    if (trackbar == gammaTrackbar) kind = state->edited.gamma;
    if (trackbar == brightnessTrackbar) kind = state->edited.brightness;
    if (trackbar == contrastTrackbar) kind = state->edited.contrast;
    // With a trackbar at 150 the factor is 1.5: on channel 1 only the green entry changes, on Link
    // RGB all three do. With no channel selected (-1) the factors stay as they are.
    if (kind && channel >= 0 && channel < kLinkRgbChannel) kind[channel] = factor;
    if (kind && channel == kLinkRgbChannel) kind[0] = kind[1] = kind[2] = factor;
    // SendEditedRamp sends the stored ramps, so they must be recomputed first or the driver would
    // get the values from before the move.
    ComputeGammaRamp(&state->edited);
    SendEditedRamp();
    SendMessageW(parent, UM_GAMMA_VALUE_CHANGED, 0, 0);
}
