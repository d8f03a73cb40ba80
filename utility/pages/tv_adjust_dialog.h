// "Advanced Adjustments": size, position, filters, dot crawl and the picture
// levels of one device's output, sent to the driver as they change. APPLY
// and OK make the current values the saved ones; Cancel sends the saved
// values back. "Test Pattern" steps a full-screen picture behind the dialog.
#pragma once

#include "utility/escape/layouts.h"
#include "utility/pages/tv_adjust_state.h"
#include "utility/window_object.h"

class RegistryKey;
class TVTestWindow;

// Control ids.
constexpr int IDC_TV_SAMPLE = 338;
constexpr int IDC_FILTER_OFF = 320;
constexpr int IDC_FLICKER_FILTER = 321;
constexpr int IDC_ADAPTIVE_FILTER = 322;
constexpr int IDC_POSITION_LABEL = 353;
constexpr int IDC_POSITION_UP = 354;
constexpr int IDC_POSITION_DOWN = 355;
constexpr int IDC_POSITION_LEFT = 356;
constexpr int IDC_POSITION_RIGHT = 357;
constexpr int IDC_POSITION_CENTER = 358;
constexpr int IDC_SIZE_LABEL = 369;
constexpr int IDC_SIZE_UP = 370;
constexpr int IDC_SIZE_DOWN = 371;
constexpr int IDC_SIZE_LEFT = 372;
constexpr int IDC_SIZE_RIGHT = 373;
constexpr int IDC_SIZE_CENTER = 374;
constexpr int IDC_FILTER_TRACKBAR = 514;
constexpr int IDC_DOT_CRAWL = 517;
constexpr int IDC_BRIGHTNESS_TRACKBAR = 518;  // then contrast, colour, tint
constexpr int IDC_TEST_PATTERN = 2454;
constexpr int IDC_TV_DEFAULT = 2455;
constexpr int IDC_TV_APPLY = 2456;

// The caps every device that is not of the TV kind gets: size and position.
constexpr DWORD kNonTvAdjustCaps = TV_CAP_SIZE | TV_CAP_POSITION;

class TvAdjustDialog : public WindowObject {
public:
    explicit TvAdjustDialog(DWORD deviceBit);
    ~TvAdjustDialog() override;

    // Modal over `owner`; callers build the object, run it and destroy it.
    INT_PTR RunTvAdjustDialog(HWND owner);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // One arrow button: its id, its window and its name (also its title).
    struct ArrowRecord {
        int id = 0;
        HWND window = nullptr;
        WCHAR name[30] = {};
    };
    // The order of the arrow records.
    enum ArrowSlot { ARROW_UP, ARROW_LEFT, ARROW_DOWN, ARROW_RIGHT, ARROW_CENTER, ARROW_COUNT };

    // Both zero from the start: a dialog that closes before it has read the
    // driver (a TV without adjustments) has nothing to send back at Cancel.
    TvAdjustState current{};
    TvAdjustState saved{};
    DWORD deviceBit = 0;
    DWORD colorScale = 2;  // the colour trackbar shows driver values halved
    int testPatternIndex = 0;
    TVTestWindow* testWindow = nullptr;
    RegistryKey* registryKey = nullptr;

    HWND sampleButton = nullptr;
    HWND filterOffRadio = nullptr;
    HWND flickerRadio = nullptr;
    HWND adaptiveRadio = nullptr;
    HWND filterTrackbar = nullptr;
    HWND dotCrawlCheckbox = nullptr;
    HWND levelTrackbars[4] = {};
    HWND applyButton = nullptr;
    HWND defaultButton = nullptr;
    HWND testPatternButton = nullptr;
    ArrowRecord sizeArrows[ARROW_COUNT];
    ArrowRecord positionArrows[ARROW_COUNT];
    bool filterControlsExist = false;

private:
    bool IsTvKind() const;
    HWND MakeControl(const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int width, int height,
                     int id);

    // Start-up.
    void InitTvAdjustControls(HWND hwnd);
    void CreateSizeArrows(const RECT& r);
    void CreatePositionArrows(const RECT& r);
    void CreateArrows(ArrowRecord (&arrows)[ARROW_COUNT], const WCHAR* kind, const int ids[ARROW_COUNT], int cx,
                      const RECT& r);
    void InitTvSize();
    void InitTvPosition();
    void InitTvFilters(DWORD caps);
    void InitDotCrawl();
    void InitTvLevel(TvLevel level);

    // Arrows.
    void UpdateSizeArrowStates();
    void UpdatePositionArrowStates();
    void EnableArrows(ArrowRecord (&arrows)[ARROW_COUNT], BOOL enable);
    void OnSizeArrow(int id);
    void OnPositionArrow(int id);
    void AfterArrow(bool size);

    // Filters, dot crawl and levels.
    void OnFilterRadio(int id);
    void ShowFilterTrackbar(DWORD max, DWORD value);
    void OnDotCrawl();
    void OnTvAdjustTrackbar(WORD code, HWND trackbar);
    void ShowLevel(TvLevel level);

    // Saved values.
    void UpdateTvAdjustApply();
    void SaveTvAdjustments();
    void RevertTvAdjustments();
    void RestoreTvDefaults();
    void StepTestPattern();
    void CloseTestWindow();

    // Drawing.
    void DrawTvAdjustItem(const DRAWITEMSTRUCT& item);
    void DrawSample(const DRAWITEMSTRUCT& item);
    void DrawArrow(const DRAWITEMSTRUCT& item, const WCHAR* bitmapName, bool enabled, bool isSize, ArrowSlot slot);
    void PaintTvAdjustDialog(HWND hwnd);
};
