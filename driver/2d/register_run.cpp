/*
 * Writes register pairs straight into command-buffer memory: Open obtains the space and sets its
 * limit, Put advances the write position, and either close reports the bytes really written, not
 * the reserve, then clears the pointers.
 */
#include "driver/2d/register_run.h"

#include "driver/agp/cm.h"
#include "driver/agp/regs/run_format.h"
#include "driver/core/hw_globals.h"
#include "platform/debug.h"

// The reserve is in bytes: 64 gives sixteen words, room for eight pairs.
bool RegisterRun::Open(DWORD reserve) {
    start_ = next_ = cmRequestBuffer(CmdManagerInstance, runs::REGISTERS, reserve, 1);
    limit_ = start_ ? start_ + reserve / sizeof(DWORD) : nullptr;
    return start_ != nullptr;
}

void RegisterRun::Put(DWORD first, DWORD value) {
    // Every routine's reserve bounds its pairs; running past it would write
    // into the next run of the ring.
    DEBUGCHK(next_ + 2 <= limit_);
    if (next_ + 2 > limit_) return;
    *next_++ = first;
    *next_++ = value;
}

void RegisterRun::Close() {
    const auto bytes = static_cast<DWORD>((next_ - start_) * sizeof(DWORD));
    cmReleaseBuffer(CmdManagerInstance, bytes & ~3u, 1);
    start_ = next_ = limit_ = nullptr;
}

void RegisterRun::CloseForData() {
    const auto bytes = static_cast<DWORD>((next_ - start_) * sizeof(DWORD));
    cmReleaseBuffer(CmdManagerInstance, bytes & ~3u, 0);
    start_ = next_ = limit_ = nullptr;
}
