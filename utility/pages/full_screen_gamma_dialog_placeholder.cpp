// The full-screen dialog is not built yet: Run returns at once, as if the
// user closed it without a change. A later change shows the dialog and its
// full-screen picture.
#include "utility/pages/full_screen_gamma_dialog.h"

INT_PTR FullScreenGammaDialog::Run(HWND, GammaState*) { return 1; }

LRESULT FullScreenGammaDialog::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
