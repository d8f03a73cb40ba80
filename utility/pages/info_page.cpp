/*
 * Offers the Info page only when the utility escape is supported, and binds the page object to its
 * window when the sheet creates it.
 */
#include "utility/pages/info_page.h"

#include "utility/escape/escape_client.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

HPROPSHEETPAGE InfoPage::CreatePropertyPage() {
    if (!UtilityEscapeSupported) return nullptr;
    return MakePropertyPage(u"Info", PageCallback);
}

UINT InfoPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && SheetApp && SheetApp->infoPage) SheetApp->infoPage->BindNextWindow();
    return 1;
}
