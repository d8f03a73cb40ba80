/*
 * Builds the program's resource table in code and registers it with the windowing under the
 * instance. Dialog templates come from a table of rows, the icon and the monitor picture are
 * painted pixel by pixel from rectangles, and the other bitmaps are gathered from the functions of
 * the pages. WinMain calls RegisterUtilityResources before it shows a message box or the sheet.
 */
#include "utility/resources.h"

#include <utility>

#include "utility/display/display_bitmaps.h"
#include "utility/pages/rotate_bitmaps.h"
#include "utility/pages/tv_adjust_bitmaps.h"

namespace {

struct TemplateRow {
    WORD id;
    windowing::DialogRow row;
};

// Every template sits at 0, 0 with no menu, no class and no control.
const TemplateRow Templates[] = {
    {IDD_RESTART_MESSAGE, {0x90C808C0, 0, 0, 0, 191, 122, u"Restart Message", 8, u"MS Sans Serif"}},
    {IDD_PROPERTY_PAGE, {0x90C10040, 0, 0, 0, 180, 200, u"PropertyPage", 8, u"System"}},
    {IDD_NO_YUV_DATA, {0x90C80880, 0, 0, 0, 180, 70, u"No YUV Data", 0, u""}},
    {IDD_NO_YUV_DETAILS, {0x90C80880, 0, 0, 0, 180, 130, u"Details (No Video/No YUV Data)", 0, u""}},
    {IDD_TV_ADJUSTMENTS, {0x90C808C0, WS_EX_CAPTIONOKBTN, 0, 0, 179, 200, u"TV Adjustments", 8, u"System"}},
    {IDD_FULL_SCREEN, {0x90C808C0, 0, 0, 0, 203, 94, u"Full Screen", 8, u"MS Sans Serif"}},
    {IDD_SAVE_SCHEME, {0x90C808C0, WS_EX_CAPTIONOKBTN, 0, 0, 118, 54, u"Save Scheme", 8, u"MS Sans Serif"}},
};

// The program's icon: a monitor on its stand, on white.
windowing::Picture Icon() {
    constexpr int size = 32;
    windowing::Picture icon{u"", IDI_MONCALO, size, size, {}};
    // Pixels are appended row by row, so (x, y) lands at y * 32 + x. The glass is tested last
    // because it lies inside the frame: (10, 10) is in both and must end up blue.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            COLORREF c = RGB(255, 255, 255);
            const bool frame = x >= 3 && x < 29 && y >= 4 && y < 23;
            const bool glass = x >= 5 && x < 27 && y >= 6 && y < 21;
            const bool stand = (x >= 13 && x < 19 && y >= 23 && y < 26) || (x >= 9 && x < 23 && y >= 26 && y < 28);
            if (frame || stand) c = RGB(64, 64, 64);
            if (glass) c = RGB(0, 96, 192);
            icon.pixels.push_back(c);
        }
    }
    return icon;
}

// "Computer": a monitor on its stand, on the transparent key colour. The
// Gamma page's preview lies over the glass (bitmap columns 4-80, rows 5-62,
// once the page has stretched it to 123 x 118).
windowing::Picture Computer() {
    constexpr int width = 84, height = 81;
    windowing::Picture computer{u"Computer", 0, width, height, {}};
    const auto inside = [](int x, int y, int left, int top, int right, int bottom) {
        return x >= left && x < right && y >= top && y < bottom;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Later rectangles paint over earlier ones, so their order matters: (40, 30) turns
            // dark grey, light grey and finally dark blue, while (0, 80) lies in none and keeps
            // the key colour.
            COLORREF c = kComputerTransparent;
            if (inside(x, y, 0, 0, 84, 68)) c = RGB(64, 64, 64);
            if (inside(x, y, 1, 1, 83, 67)) c = RGB(192, 192, 192);
            if (inside(x, y, 4, 5, 80, 62)) c = RGB(0, 0, 128);
            if (inside(x, y, 36, 68, 48, 73)) c = RGB(128, 128, 128);
            if (inside(x, y, 20, 73, 64, 81)) c = RGB(64, 64, 64);
            if (inside(x, y, 21, 74, 63, 80)) c = RGB(192, 192, 192);
            if (inside(x, y, 70, 63, 78, 65)) c = RGB(0, 160, 0);  // the power light
            computer.pixels.push_back(c);
        }
    }
    return computer;
}

}  // namespace

windowing::ResourceTable UtilityResources() {
    windowing::ResourceTable table;
    // This assignment replaces the whole list, so it has to come before the pictures added below.
    table.bitmaps = RotatePageBitmaps();
    for (const TemplateRow& t : Templates) table.dialogs.emplace_back(t.id, windowing::BuildDialogTemplate(t.row));
    // Icons and dialogs are separate lists, so IDI_MONCALO and IDD_RESTART_MESSAGE can both be
    // 101.
    table.icons.push_back(Icon());
    table.bitmaps.push_back(Computer());
    for (windowing::Picture& p : DisplayPageBitmaps()) table.bitmaps.push_back(std::move(p));
    for (windowing::Picture& p : TvAdjustBitmaps()) table.bitmaps.push_back(std::move(p));
    return table;
}

void RegisterUtilityResources(HINSTANCE instance) { windowing::RegisterResources(instance, UtilityResources()); }
