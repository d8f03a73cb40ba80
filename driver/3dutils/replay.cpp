// The CPU's reading of the command runs, for the streams built while the
// command buffer is off. It is the player's side of the run formats: the
// builders guarantee that every run fits its stream, and a run cut short by
// the end of the stream stops there.
#include "driver/3dutils/blitter3d.h"
#include "driver/3dutils/regs/engine3d_regs.h"
#include "driver/3dutils/stream3d.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/regs/run_format.h"

namespace {

void Write(DWORD offset, DWORD value) { WriteEngineRegister(offset, value); }

}  // namespace

void Blitter3D::ReplayCommandBuffer(const DWORD* end, const DWORD* start) {
    const DWORD* word = start;
    const size_t n = static_cast<size_t>(end - start);
    size_t i = 0;
    // At most `count` words from i, never past the end of the stream.
    auto available = [&](DWORD count) { return count < n - i ? count : static_cast<DWORD>(n - i); };
    while (i < n) {
        const DWORD type = word[i] & engine3d::TAG_MASK;
        if (type == engine3d::PAD_TAG) {
            ++i;
            continue;
        }
        // Before every run and every stray word; never between a run's words.
        WaitEngineIdle(engine3d::REPLAY_IDLE_MASK);
        if (n - i < 4) return;  // a run header needs four words
        const DWORD port = word[i] & runs::PORT_MASK;
        switch (type) {
        case runs::REGISTERS:
        case runs::VIDEO_REGISTERS: {
            const DWORD pairs = word[i + 1];
            i += 4;
            for (DWORD k = 0; k < pairs && n - i >= 2; ++k, i += 2) Write(word[i], word[i + 1]);
            break;
        }
        case runs::HOST_DATA: {
            const DWORD count = word[i + 1];
            i += 4;
            const DWORD take = available(count);
            for (DWORD k = 0; k < take; ++k) Write(runs::HOST_DATA_WINDOW + 4 * k, word[i++]);
            break;
        }
        case runs::PORT_STREAM:
            Write(word[i + 1] & runs::PORT_MASK, word[i + 2]);
            i += 4;
            // Padding before the next run goes to the port like data.
            while (i < n && !IsCommandHeader(word[i])) Write(port, word[i++]);
            break;
        case runs::PORT_COUNTED: {
            const DWORD count = word[i + 1];
            Write(port, word[i + 2]);
            i += 4;
            const DWORD take = available(count);
            for (DWORD k = 0; k < take; ++k) Write(port + 4, word[i++]);
            break;
        }
        case runs::PORT_DATA: {
            const DWORD count = word[i + 1];
            i += 4;
            const DWORD take = available(count);
            for (DWORD k = 0; k < take; ++k) Write(port, word[i++]);
            break;
        }
        case runs::TWO_REGISTERS:
            Write(port, word[i + 1]);
            if (word[i + 2] != runs::TWO_REGISTERS_SKIP) Write(word[i + 2] & runs::PORT_MASK, word[i + 3]);
            i += 4;
            break;
        default:
            i += 4;
            break;
        }
    }
}
