/*
 * Builds the log on first use; resetting keeps references to it valid.
 */
#include "platform/tests/modules/stream_driver_log.h"

namespace stream_driver_log {

Log& Get() {
    static Log log;
    return log;
}

void Reset() { Get() = Log{}; }

}  // namespace stream_driver_log
