#include "driver/2d/host_data.h"

#include "driver/2d/regs/engine2d_regs.h"
#include "driver/agp/cm.h"
#include "driver/agp/engine_io.h"
#include "driver/agp/regs/run_format.h"
#include "driver/agp/ring_words.h"
#include "driver/core/hw_globals.h"

namespace {

using host_data::PackRow;
using host_data::PackTranslatedRow;
using host_data::WordsPerRow;

const BYTE* Row(const BYTE* source, LONG stride, DWORD i) {
    return source + static_cast<ptrdiff_t>(stride) * static_cast<ptrdiff_t>(i);
}

void Push(DWORD word) { WriteEngineRegister(r2d::HOST_DATA_WINDOW, word); }

// The FE01 data run of a two-phase sequence: opened without the lock, which
// the caller's set-up run holds, and closed with the flush that hands the
// sequence to the engine and leaves the lock.
class DataRun {
public:
    // A refused request drops the sequence's set-up run; the flush of nothing
    // still ends the sequence and leaves the lock.
    bool Open(DWORD bytes) {
        start_ = next_ = reinterpret_cast<BYTE*>(cmRequestBuffer(CmdManagerInstance, runs::HOST_DATA, bytes, 0));
        if (!start_) cmReleaseBuffer(CmdManagerInstance, 0, 1);
        return start_ != nullptr;
    }
    void Put(DWORD word) { PutWord(next_, word); }
    void Align() { FillTo(next_, CmdManagerInstance->ring.start, 16, runs::PAD); }
    void Header(DWORD words) {
        Align();
        Put(runs::HOST_DATA);
        Put(words);
        Put(0);
        Put(runs::PAD);
    }
    // RK20: its own header, and one filler word when the data end off an
    // 8-byte boundary (the engine fetches the ring in pairs of words).
    void LegacyHeader(DWORD words) { Put(runs::LegacyHostDataHeader(words)); }
    void LegacyEnd() {
        if (RingOffset(CmdManagerInstance->ring.start, next_) % 8) Put(runs::LEGACY_HOST_FILLER);
    }
    void Close() { cmReleaseBuffer(CmdManagerInstance, static_cast<DWORD>(next_ - start_) & ~3u, 1); }
    // Nothing to send: the set-up run must not reach the engine without its
    // data, so the sequence is dropped and the lock left.
    void Abandon() { cmReleaseBuffer(CmdManagerInstance, 0, 0); }

private:
    BYTE* start_ = nullptr;
    BYTE* next_ = nullptr;
};

bool PixelSize(DWORD bytes) { return bytes == 1 || bytes == 2 || bytes == 4; }

}  // namespace

void vImageTransferDirect(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD /*framing*/) {
    for (DWORD i = 0; i < rows; ++i) PackRow(Row(source, stride, i), rowBytes, Push);
}

void vImageTransferRun(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD /*framing*/) {
    const DWORD total = rows * WordsPerRow(rowBytes);
    DataRun run;
    if (!run.Open(4 * total)) return;
    run.Header(total);
    for (DWORD i = 0; i < rows; ++i) PackRow(Row(source, stride, i), rowBytes, [&](DWORD w) { run.Put(w); });
    run.Align();
    run.Close();
}

void vImageTransferRunRK20(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD /*framing*/) {
    const DWORD total = rows * WordsPerRow(rowBytes);
    DataRun run;
    if (!run.Open(4 * total)) return;
    run.LegacyHeader(total);
    for (DWORD i = 0; i < rows; ++i) PackRow(Row(source, stride, i), rowBytes, [&](DWORD w) { run.Put(w); });
    run.LegacyEnd();
    run.Close();
}

void vImageTransferRunRK80(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD framing) {
    const DWORD words = WordsPerRow(rowBytes);
    // Framing 1 writes at most 12 bytes of alignment, then per row a header
    // and the row's words padded to a multiple of four.
    const DWORD size = framing == 2 ? words * 32 * rows : 12 + rows * (16 + 4 * ((words + 3) & ~3u));
    DataRun run;
    if (!run.Open(size)) return;
    for (DWORD i = 0; i < rows; ++i) {
        if (framing == 2) {
            PackRow(Row(source, stride, i), rowBytes, [&](DWORD w) {
                run.Header(1);
                run.Put(w);
                for (int pad = 0; pad < 3; ++pad) run.Put(runs::PAD);
            });
        } else {
            run.Header(words);
            PackRow(Row(source, stride, i), rowBytes, [&](DWORD w) { run.Put(w); });
            for (DWORD pad = words; pad % 4; ++pad) run.Put(runs::PAD);
        }
    }
    run.Close();
}

void v8BppImageTransferDirect(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                              const ULONG* lookup) {
    for (DWORD i = 0; i < rows; ++i) PackTranslatedRow(Row(source, stride, i), rowBytes, dstBytesPerPixel, lookup, Push);
}

void v8BppImageTransferRun(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                           const ULONG* lookup) {
    const DWORD total = rows * WordsPerRow(rowBytes);
    DataRun run;
    if (!run.Open(4 * total)) return;
    if (!PixelSize(dstBytesPerPixel)) return run.Abandon();
    run.Header(total);
    for (DWORD i = 0; i < rows; ++i)
        PackTranslatedRow(Row(source, stride, i), rowBytes, dstBytesPerPixel, lookup, [&](DWORD w) { run.Put(w); });
    run.Align();
    run.Close();
}

void v8BppImageTransferRunRK20(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                               const ULONG* lookup) {
    const DWORD total = rows * WordsPerRow(rowBytes);
    DataRun run;
    if (!run.Open(4 * total)) return;
    if (!PixelSize(dstBytesPerPixel)) return run.Abandon();
    run.LegacyHeader(total);
    for (DWORD i = 0; i < rows; ++i)
        PackTranslatedRow(Row(source, stride, i), rowBytes, dstBytesPerPixel, lookup, [&](DWORD w) { run.Put(w); });
    run.LegacyEnd();
    run.Close();
}

void v8BppImageTransferRunRK80(const BYTE* source, LONG stride, DWORD rowBytes, DWORD rows, DWORD dstBytesPerPixel,
                               const ULONG* lookup) {
    const DWORD whole = rowBytes / 4;
    const DWORD size = 4 * rows * (whole + (rowBytes % 4 ? 9 : 8)) + 16;
    DataRun run;
    if (!run.Open(size)) return;
    if (!PixelSize(dstBytesPerPixel)) return run.Abandon();
    for (DWORD i = 0; i < rows; ++i) {
        run.Header(WordsPerRow(rowBytes));
        PackTranslatedRow(Row(source, stride, i), rowBytes, dstBytesPerPixel, lookup, [&](DWORD w) { run.Put(w); });
    }
    run.Align();
    run.Close();
}
