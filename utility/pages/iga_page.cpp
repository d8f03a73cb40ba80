/*
 * Decides whether the IGA page is offered, and owns the overlay client it asks. The page callback
 * ties the page object to the window about to be made.
 */
#include "utility/pages/iga_page.h"

#include <new>

#include "utility/escape/escape_client.h"
#include "utility/startup.h"
#include "utility/utility_app.h"

IgaPage::IgaPage() : overlay(new (std::nothrow) OverlayEscapeClient) {}

IgaPage::~IgaPage() { delete overlay; }

HPROPSHEETPAGE IgaPage::CreatePropertyPage() {
    // Only the chips whose overlay can move between the two pipes.
    DWORD chip = 0;
    // A failed chip query hides the page too, as does a client that could not be allocated.
    if (!InfoClient.GetChipId(&chip)) return nullptr;
    if (chip != 0x3122 && chip != 0x3343 && chip != 0x3344 && chip != 0x3371) return nullptr;
    if (!overlay || !overlay->Supported()) return nullptr;
    return MakePropertyPage(u"IGA", PageCallback);
}

UINT IgaPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_CREATE && SheetApp && SheetApp->igaPage) SheetApp->igaPage->BindNextWindow();
    return 1;
}
