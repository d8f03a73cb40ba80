// The skew escape: a tuning tool reads the skew record in force, puts the
// defaults back, sets its own record, or asks the chip's name (for the patch
// subkey it will store). Every request works on device object 0's records.
#include "driver/core/chip_table.h"
#include "driver/core/clock_skew.h"
#include "driver/core/device_objects.h"
#include "driver/core/escape.h"
#include "driver/core/escape_buffer.h"
#include "driver/core/escape_services.h"
#include "driver/core/hw_globals.h"

namespace {

enum SkewRequest : DWORD {
    ReadAppliedSkew = 16,
    RestoreDefaultSkew = 17,
    SetSkew = 18,
    GetChipName = 19,
};

constexpr ULONG RECORD_BYTES = sizeof(SkewSettings);
constexpr ULONG NAME_BYTES = CHIP_NAME_CHARS * sizeof(WCHAR);

// Bytes each request reads and writes; a request outside the table does nothing.
struct SkewRequestSize {
    DWORD request;
    ULONG in;
    ULONG out;
};
constexpr SkewRequestSize SIZES[] = {
    {ReadAppliedSkew, sizeof(DWORD), RECORD_BYTES},
    {RestoreDefaultSkew, sizeof(DWORD), sizeof(DWORD)},
    {SetSkew, sizeof(DWORD) + RECORD_BYTES, sizeof(DWORD)},
    {GetChipName, sizeof(DWORD), NAME_BYTES},
};

DWORD ModeSizeWord() {
    return ModeWidth << 16 | ModeHeight;
}

}  // namespace

int HandleSkewPatch(Tamber* /*device*/, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    const EscapeBuffer in(pvIn, cjIn);
    EscapeBuffer out(pvOut, cjOut);
    if (!in.HoldsWords(1)) return RefuseEscape();
    const DWORD request = in.Word(0);
    const SkewRequestSize* size = nullptr;
    for (const SkewRequestSize& row : SIZES)
        if (row.request == request) size = &row;
    if (!size) return 1;
    if (!in.Holds(size->in) || !out.Holds(size->out)) return RefuseEscape();
    Tamber* device = FirstDevice;
    if (!device) return 1;

    switch (request) {
        case ReadAppliedSkew: out.Put(0, &device->m_appliedSkew, RECORD_BYTES); break;
        case RestoreDefaultSkew:
            device->m_appliedSkew = device->m_defaultSkew;
            ApplySkewSettings(&device->m_defaultSkew);
            out.PutWord(0, ModeSizeWord());
            break;
        case SetSkew:
            in.Get(sizeof(DWORD), &device->m_appliedSkew, RECORD_BYTES);
            ApplySkewSettings(&device->m_appliedSkew);
            out.PutWord(0, ModeSizeWord());
            break;
        case GetChipName: {
            WCHAR name[CHIP_NAME_CHARS] = {};
            ChipNameFromId(ChipId, name, CHIP_NAME_CHARS);
            out.Put(0, name, NAME_BYTES);
            break;
        }
    }
    return 1;
}
