/*
 * Runs register accesses through chains of hooks kept per index. Reads leave the stored value
 * unchanged, while writes store what the last hook returns.
 */
#include "sim/indexed_file.h"

namespace sim {

BYTE IndexedRegisterFile::Read(BYTE index) {
    BYTE value = values_[index];
    for (const auto& hook : readHooks_[index]) value = hook(index, value);
    return value;
}

void IndexedRegisterFile::Write(BYTE index, BYTE value) {
    const BYTE old = values_[index];
    // Every hook gets the same old value; only the written value is passed along.
    for (const auto& hook : writeHooks_[index]) value = hook(index, old, value);
    values_[index] = value;
}

void IndexedRegisterFile::OnRead(BYTE first, BYTE last, ReadHook hook) {
    // The wider counter lets a range ending at 255 terminate.
    for (unsigned i = first; i <= last; ++i) readHooks_[i].push_back(hook);
}

void IndexedRegisterFile::OnWrite(BYTE first, BYTE last, WriteHook hook) {
    for (unsigned i = first; i <= last; ++i) writeHooks_[i].push_back(hook);
}

bool IndexedRegisterFile::ConsumeEchoBreak() {
    if (echoBreaks_ == 0) return false;
    --echoBreaks_;
    return true;
}

}  // namespace sim
