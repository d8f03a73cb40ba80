// Placeholder until the output manager and its records are built: no output
// has a record, so the device-level I2C helpers find no device to talk to.
#include "driver/core/i2c.h"

bool OutputI2CLocation(DWORD, DWORD, BYTE*, BYTE*) {
    return false;
}
