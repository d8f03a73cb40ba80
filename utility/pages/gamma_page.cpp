/*
 * Creates and frees the Gamma page's object, and offers the page only when the driver client
 * exists and reports gamma as supported and usable.
 */
#include "utility/pages/gamma_page.h"

#include <new>

#include "utility/escape/escape_client.h"
#include "utility/pages/calibration_painter.h"
#include "utility/pages/gamma_adj_ctrl_set.h"
#include "utility/pages/scheme_ctrl.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

GammaPage::GammaPage() : gamma(new (std::nothrow) GammaEscapeClient) {}

GammaPage::~GammaPage() {
    delete painter;
    delete controls;
    delete schemes;
    delete gamma;
}

HPROPSHEETPAGE GammaPage::CreatePropertyPage() {
    if (!gamma || !gamma->Supported() || !gamma->IsGammaUsable()) return nullptr;
    return MakePropertyPage(u"Gamma", PageCallback);
}

UINT GammaPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    // Binding has to happen here because the sheet, not this code, creates the page's window;
    // returning 1 lets that creation go on.
    if (message == PSPCB_CREATE && SheetApp && SheetApp->gammaPage) SheetApp->gammaPage->BindNextWindow();
    return 1;
}
