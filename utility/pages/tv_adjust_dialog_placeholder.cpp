// The adjustments dialog is not built yet: "Advanced..." opens nothing and
// the driver's adjustments are left as they are. A later change builds it.
#include "utility/pages/tv_adjust_dialog.h"

TvAdjustDialog::TvAdjustDialog(DWORD bit) : deviceBit(bit) {}
TvAdjustDialog::~TvAdjustDialog() = default;

INT_PTR TvAdjustDialog::RunTvAdjustDialog(HWND) { return 0; }

LRESULT TvAdjustDialog::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
