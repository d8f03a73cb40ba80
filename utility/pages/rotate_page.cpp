#include "utility/pages/rotate_page.h"

#include "utility/escape/escape_client.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

HPROPSHEETPAGE RotatePage::CreatePropertyPage() {
    if (!UtilityEscapeSupported) return nullptr;
    return MakePropertyPage(u"Rotate", PageCallback);
}

UINT RotatePage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && SheetApp && SheetApp->rotatePage) SheetApp->rotatePage->BindNextWindow();
    return 1;
}
