/*
 * Offers the Overlay page only when the driver's overlay and its colour control can be used, and
 * binds the page object as its window is created.
 */
#include "utility/pages/overlay_page.h"

#include <new>

#include "utility/escape/escape_client.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

OverlayPage::OverlayPage() : overlay(new (std::nothrow) OverlayEscapeClient) {}

OverlayPage::~OverlayPage() { delete overlay; }

HPROPSHEETPAGE OverlayPage::CreatePropertyPage() {
    // The null test comes first because the allocation may have failed.
    if (!overlay || !overlay->Supported() || !overlay->IsOverlayColorUsable()) return nullptr;
    return MakePropertyPage(u"Overlay", PageCallback);
}

UINT OverlayPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && SheetApp && SheetApp->overlayPage) SheetApp->overlayPage->BindNextWindow();
    return 1;
}
