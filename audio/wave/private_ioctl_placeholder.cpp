// The private requests of a control panel are not served yet: each one fails.
#include "audio/driver_context.h"

BOOL CDriverContext::PrivateIoControl(DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD) { return FALSE; }
