// Placeholder until the output adjustments are built: no TV setting is stored
// yet, so ApplyTVSettings has nothing to apply.
#include "driver/display/output_settings.h"

void ApplyTVSettings() {}
