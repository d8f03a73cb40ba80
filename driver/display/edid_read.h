// Reading a monitor's EDID over a bit-banged DDC port and over the hardware
// I2C controller of the integrated HDMI output. (The DisplayPort AUX twins sit
// with the AUX channel.)
//
// A detection reads the six signature bytes, classifies them with
// CheckEdidVersion, allocates (extension count + 1) x block size zeroed bytes
// and reads the image into them, then parses it.
#pragma once

#include "driver/display/monitor_info.h"
#include "platform/types.h"

constexpr DWORD EDID_SIGNATURE_SIZE = 6;

// [0] byte 0 at 0xA2, [1] [2] bytes 0 and 1 at 0xA0, [3] [4] bytes 18 and 19
// (version, revision), [5] byte 126 (extension count).
void ReadEdidSignature(BYTE port, BYTE signature[EDID_SIGNATURE_SIZE]);
// The two words CheckEdidVersion takes: bytes 0-3 and 4-5, little-endian.
DWORD EdidSignatureLow(const BYTE signature[EDID_SIGNATURE_SIZE]);
DWORD EdidSignatureHigh(const BYTE signature[EDID_SIGNATURE_SIZE]);

// Reads (extension count + 1) x block size bytes of the EEPROM at 0xA0 into
// buffer, at most bufferSize. The DDC address space is 256 bytes and no
// segment pointer is written, so the read stops at byte 255 (further bytes
// would repeat blocks 0 and 1) and zeroes the rest of the buffer it fills.
// Returns 0 without reading when the record has no EDID 1.x, else 1 (also
// when the checksum is wrong, which is only printed).
DWORD ReadEdid(BYTE port, const MonitorInfo* info, BYTE* buffer, DWORD bufferSize);

// The integrated HDMI output's EDID through the hardware controller: bytes 0
// and 1 at 0xA0 first, then 18, 19 and 126 when they start the EDID header,
// otherwise byte 0 at 0xA2. Bytes not read are 0.
void HwReadEdidSignature(BYTE signature[EDID_SIGNATURE_SIZE]);
// Blocks 0 and 1 from segment 0; with two or more extensions the E-DDC
// segment pointer selects segment 1 for up to two more blocks.
DWORD HwReadEdid(const MonitorInfo* info, BYTE* buffer, DWORD bufferSize);
