#include "utility/pages/display_page.h"

#include "utility/escape/escape_client.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

HPROPSHEETPAGE DisplayPage::CreatePropertyPage() {
    if (!UtilityEscapeSupported) return nullptr;
    return MakePropertyPage(u"Display", PageCallback);
}

UINT DisplayPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && SheetApp && SheetApp->displayPage) SheetApp->displayPage->BindNextWindow();
    return 1;
}
