#include "driver/display/edid_read.h"

#include <iterator>

#include "driver/core/i2c.h"
#include "driver/display/edid_parse.h"
#include "platform/debug.h"

namespace {

constexpr BYTE EDID_ADDRESS = 0xA0;
constexpr BYTE EDID2_ADDRESS = 0xA2;
constexpr BYTE SEGMENT_POINTER_ADDRESS = 0x60;
constexpr DWORD SEGMENT_SIZE = 256;
constexpr BYTE SIGNATURE_REGISTERS[] = {0, 1, 18, 19, 126};

// The image size the record names, within the caller's buffer.
DWORD ImageSize(const MonitorInfo* info, DWORD bufferSize) {
    const DWORD size = (info->extensionCount + 1) * info->blockSize;
    return size < bufferSize ? size : bufferSize;
}

}  // namespace

DWORD EdidSignatureLow(const BYTE s[EDID_SIGNATURE_SIZE]) {
    return s[0] | s[1] << 8 | s[2] << 16 | static_cast<DWORD>(s[3]) << 24;
}

DWORD EdidSignatureHigh(const BYTE s[EDID_SIGNATURE_SIZE]) {
    return s[4] | s[5] << 8;
}

void ReadEdidSignature(BYTE port, BYTE signature[EDID_SIGNATURE_SIZE]) {
    signature[0] = I2CReadBlock(port, EDID2_ADDRESS, 0);
    for (DWORD i = 0; i < std::size(SIGNATURE_REGISTERS); ++i)
        signature[1 + i] = I2CReadBlock(port, EDID_ADDRESS, SIGNATURE_REGISTERS[i]);
}

DWORD ReadEdid(BYTE port, const MonitorInfo* info, BYTE* buffer, DWORD bufferSize) {
    if (!(info->kind & EDID_KIND_1X)) return 0;
    const DWORD size = ImageSize(info, bufferSize);
    // Plain DDC addresses 256 bytes and sets no segment pointer: past byte 255
    // the device would answer blocks 0 and 1 again, one slow transaction a
    // byte. The read stops there and the rest of the image reads as absent.
    const DWORD reachable = size < SEGMENT_SIZE ? size : SEGMENT_SIZE;
    for (DWORD i = 0; i < reachable; ++i) buffer[i] = I2CReadBlock(port, EDID_ADDRESS, static_cast<BYTE>(i));
    for (DWORD i = reachable; i < size; ++i) buffer[i] = 0;
    if (EdidChecksum(buffer, size) != 0)
        RETAILMSG(1, (u"EDID check sum error at 0x%x port!!!\n", port));
    return 1;
}

void HwReadEdidSignature(BYTE signature[EDID_SIGNATURE_SIZE]) {
    for (DWORD i = 0; i < EDID_SIGNATURE_SIZE; ++i) signature[i] = 0;
    signature[1] = HwI2CReadByte(EDID_ADDRESS, 0);
    signature[2] = HwI2CReadByte(EDID_ADDRESS, 1);
    if (signature[1] == 0x00 && signature[2] == 0xFF) {
        for (DWORD i = 2; i < std::size(SIGNATURE_REGISTERS); ++i)
            signature[1 + i] = HwI2CReadByte(EDID_ADDRESS, SIGNATURE_REGISTERS[i]);
    } else {
        signature[0] = HwI2CReadByte(EDID2_ADDRESS, 0);
    }
}

DWORD HwReadEdid(const MonitorInfo* info, BYTE* buffer, DWORD bufferSize) {
    if (!(info->kind & EDID_KIND_1X)) return 0;
    const DWORD size = ImageSize(info, bufferSize);
    {
        // The segment pointer holds only until the next stop: no other
        // transaction may come between it and its read.
        I2CBusLock lock;
        const DWORD firstRead = info->extensionCount == 0 ? EDID_BLOCK_SIZE : SEGMENT_SIZE;
        HwI2CReadBlock(EDID_ADDRESS, 0, size < firstRead ? size : firstRead, buffer);
        if (info->extensionCount >= 2 && size > SEGMENT_SIZE) {
            const DWORD rest = size - SEGMENT_SIZE;
            HwI2CWriteByte(SEGMENT_POINTER_ADDRESS, 1);
            HwI2CReadBlock(EDID_ADDRESS, 0, rest < SEGMENT_SIZE ? rest : SEGMENT_SIZE, buffer + SEGMENT_SIZE);
        }
    }
    if (EdidChecksum(buffer, size) != 0) RETAILMSG(1, (u"EDID check sum error at HDMI port!!!\n"));
    return 1;
}
