// The gamma controls: the calibration picture and colour channel lists and
// the gamma, brightness and contrast trackbars (hundredths, 10 to 200). Each
// change goes to the driver at once as a new ramp and is reported to the
// parent (the Gamma page, or the full-screen dialog).
#pragma once

#include "utility/escape/escape_client.h"
#include "utility/pages/gamma_state.h"
#include "utility/window_object.h"

constexpr int kGammaAdjCtrlSetId = 1280;
constexpr int kPictureListId = 1281;
constexpr int kChannelListId = 1282;
constexpr int kGammaTrackbarId = 1283;
constexpr int kBrightnessTrackbarId = 1284;
constexpr int kContrastTrackbarId = 1285;

// The calibration pictures, in their number's order.
extern const WCHAR* const kCalibrationPictureNames[12];

class GammaAdjCtrlSet : public WindowObject {
public:
    GammaAdjCtrlSet();
    ~GammaAdjCtrlSet() override;

    // Makes the (hidden) window at (x, y) of the parent, its lists and
    // trackbars filled from the edited settings.
    HWND Create(HWND parentWindow, int x, int y, GammaState* gammaState);
    // Shows the edited picture, channel and that channel's values again.
    void Refresh();
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    HWND gammaTrackbar = nullptr;
    HWND brightnessTrackbar = nullptr;
    HWND contrastTrackbar = nullptr;
    HWND channelList = nullptr;
    HWND pictureList = nullptr;
    HWND parent = nullptr;
    GammaState* state = nullptr;
    int ticFrequency = 6;
    GammaEscapeClient* client;

private:
    void CreateControls(HWND hwnd);
    void Paint(HWND hwnd);
    // The three trackbars at the values of channel (channel mod 3, unsigned).
    void ShowChannel(int32_t channel);
    void PictureChosen();
    void ChannelChosen();
    void TrackbarMoved(HWND trackbar);
    bool SendEditedRamp() const;
};
