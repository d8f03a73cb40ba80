// A DisplayPort sink's EDID, read over I2C-over-AUX a byte per read.
#include <iterator>

#include "driver/display/dp.h"
#include "driver/display/edid_parse.h"
#include "driver/display/edid_read.h"
#include "platform/debug.h"

namespace {

constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr BYTE EDID2_ADDRESS = 0xA2;
constexpr DWORD ADDRESS_SPACE = 256;

struct SignatureByte {
    BYTE address;
    BYTE offset;
};
// In signature order: EDID 2.0's first byte, the header's first two, version,
// revision, extension count.
constexpr SignatureByte SIGNATURE_BYTES[EDID_SIGNATURE_SIZE] = {
    {EDID2_ADDRESS, 0}, {EDID_ADDRESS, 0}, {EDID_ADDRESS, 1}, {EDID_ADDRESS, 18}, {EDID_ADDRESS, 19}, {EDID_ADDRESS, 126},
};

BYTE KindOf(DWORD index) {
    return index < DpDeviceCount && index < MAX_OUTPUT_INSTANCES ? DpDevices[index].kind : 0;
}

}  // namespace

DWORD DpReadEdidSignature(DWORD index, BYTE signature[EDID_SIGNATURE_SIZE]) {
    const BYTE kind = KindOf(index);
    if (!kind) return 0;
    DWORD read = 0;
    for (DWORD i = 0; i < std::size(SIGNATURE_BYTES); ++i) {
        BYTE b[AUX_MAX_BYTES];
        read = DpAuxReadI2C(SIGNATURE_BYTES[i].address, SIGNATURE_BYTES[i].offset, 1, b, kind);
        if (read) signature[i] = b[0];
    }
    return read;
}

DWORD DpReadEdid(DWORD index, const MonitorInfo* info, BYTE* buffer, DWORD bufferSize) {
    const BYTE kind = KindOf(index);
    if (!kind || !(info->kind & EDID_KIND_1X)) return 0;
    DWORD size = (info->extensionCount + 1) * info->blockSize;
    if (size > bufferSize) size = bufferSize;
    // The channel addresses 256 bytes and sets no segment pointer: past byte
    // 255 the sink would answer blocks 0 and 1 again, two transactions and a
    // millisecond a byte. The read stops there; a byte not read, or whose
    // read failed, stays as the caller's zeroed buffer had it.
    const DWORD reachable = size < ADDRESS_SPACE ? size : ADDRESS_SPACE;
    for (DWORD i = 0; i < reachable; ++i) {
        BYTE b[AUX_MAX_BYTES];
        if (DpAuxReadI2C(EDID_ADDRESS, static_cast<BYTE>(i), 1, b, kind)) buffer[i] = b[0];
    }
    if (EdidChecksum(buffer, size) != 0) RETAILMSG(1, (u"EDID check sum error at DP port!!!\n"));
    return 1;
}
