/*
 * Builds the utility's property sheet and runs it modally. The constructor allocates the page
 * objects, CreatePages turns them into sheet handles, and RunPropertySheet passes those handles to
 * PropertySheetW. SheetApp is the state shared with the page callbacks, so it is set before the
 * first handle is made.
 */
#include "utility/utility_app.h"

#include <new>

#include "platform/text.h"
#include "utility/pages/display_page.h"
#include "utility/pages/gamma_page.h"
#include "utility/pages/iga_page.h"
#include "utility/pages/info_page.h"
#include "utility/pages/overlay_page.h"
#include "utility/pages/rotate_page.h"
#include "utility/resources.h"
#include "utility/startup.h"
#include "utility/window_object.h"

UtilityApp* SheetApp = nullptr;

UtilityApp::UtilityApp() {
    StringCchCopyW(caption_, 260, kUtilityCaption);
    infoPage = new (std::nothrow) InfoPage;
    displayPage = new (std::nothrow) DisplayPage;
    gammaPage = new (std::nothrow) GammaPage;
    overlayPage = new (std::nothrow) OverlayPage;
    rotatePage = new (std::nothrow) RotatePage;
    igaPage = new (std::nothrow) IgaPage;
}

UtilityApp::~UtilityApp() {
    // Another instance may have named itself since, and its pointer must survive this destructor.
    if (SheetApp == this) SheetApp = nullptr;
    delete infoPage;
    delete displayPage;
    delete gammaPage;
    delete overlayPage;
    delete rotatePage;
    delete igaPage;
}

HPROPSHEETPAGE MakePropertyPage(const WCHAR* title, LPFNPSPCALLBACKW callback) {
    PROPSHEETPAGEW page{};
    page.dwSize = kBoardPropSheetRecordSize;
    page.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    page.hInstance = AppInstance;
    page.pszTemplate = MAKEINTRESOURCE(IDD_PROPERTY_PAGE);
    page.pszIcon = nullptr;
    page.pszTitle = title;
    page.pfnDlgProc = WndProcTrampoline;
    page.lParam = 0;
    // The sheet creates a page's dialog only when it is first needed and calls this just before,
    // so the callback is the place to arm the page's binding.
    page.pfnCallback = callback;
    return CreatePropertySheetPageW(&page);
}

int UtilityApp::CreatePages(HPROPSHEETPAGE pages[6]) {
    SheetApp = this;
    int count = 0;
    auto add = [&](HPROPSHEETPAGE page) {
        // Skipping null handles leaves no gaps: if only the gamma page fails, info takes index 1
        // and the count is 5.
        if (page) pages[count++] = page;
    };
    // Sheet order, which is not the order the objects were made in.
    if (displayPage) add(displayPage->CreatePropertyPage());
    if (gammaPage) add(gammaPage->CreatePropertyPage());
    if (infoPage) add(infoPage->CreatePropertyPage());
    if (overlayPage) add(overlayPage->CreatePropertyPage());
    if (rotatePage) add(rotatePage->CreatePropertyPage());
    if (igaPage) add(igaPage->CreatePropertyPage());
    return count;
}

int UtilityApp::RunPropertySheet(HINSTANCE instance) {
    const int count = CreatePages(pageHandles_);
    if (count == 0) return 0;
    header_ = PROPSHEETHEADERW{};
    header_.dwSize = kBoardPropSheetRecordSize;
    header_.dwFlags = PSH_USEICONID;
    header_.hwndParent = nullptr;
    header_.hInstance = instance;
    header_.pszIcon = MAKEINTRESOURCE(IDI_MONCALO);
    header_.pszCaption = caption_;
    header_.nPages = static_cast<UINT>(count);
    header_.nStartPage = 0;
    // Without PSH_PROPSHEETPAGE in dwFlags, the sheet reads this as an array of handles. It
    // destroys those pages on closing, so each run needs new ones.
    header_.phpage = pageHandles_;
    // Whatever the sheet answers, it has closed.
    PropertySheetW(&header_);
    return 1;
}
