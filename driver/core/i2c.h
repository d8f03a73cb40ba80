// I2C access to the outputs' external chips (TV encoders, LVDS and TMDS/HDMI
// transmitters, monitors' EDID EEPROMs, capture decoders).
//
// Two ways onto the buses: the bit-banged sequencer ports (I2CReadByte ...)
// and the hardware controller of the register window (HwI2C...). Addresses
// are 8-bit bus addresses in their write form; the read form is address | 1.
//
// Serialisation: the graphics thread, the output poll thread and the HDMI
// audio-clock thread all reach the buses, and a transaction is a sequence of
// register writes on shared state (I2CPort, the port registers, the
// controller). One driver-wide lock is held for each whole transaction; a
// caller that needs several transactions in one piece (a read-modify-write, an
// E-DDC segment and its read) holds an I2CBusLock around them. The lock is
// recursive, so the routines below can be called while holding it.
#pragma once

#include "platform/types.h"

// Sequencer index of the port the bit-banged routines drive; every
// transaction sets it first.
extern BYTE I2CPort;

// Holds the driver-wide I2C lock for its lifetime.
class I2CBusLock {
public:
    I2CBusLock();
    ~I2CBusLock();
    I2CBusLock(const I2CBusLock&) = delete;
    I2CBusLock& operator=(const I2CBusLock&) = delete;
};

// Bit-banged transactions on one of the five I2C ports (0x25, 0x26, 0x2C,
// 0x31, 0x3D); another port number is refused (read 0xFF, write nothing), as
// it would toggle some other sequencer register.
// A read returns 0xFF when the device never acknowledges its read address (20
// attempts per phase); a write reports nothing.
BYTE I2CReadByte(BYTE port, BYTE address, BYTE reg);
void I2CWriteByte(BYTE port, BYTE address, BYTE reg, BYTE value);
// The EDID form of I2CReadByte: each stop is retried until it succeeds, at
// most 128 failed stops over the read.
BYTE I2CReadBlock(BYTE port, BYTE address, BYTE reg);
// Bit timing: n reads of port 0x3C3.
void I2CDelay(DWORD n);

// The hardware controller. A read returns 0 and resets the controller when a
// step does not finish within 25 ms.
BYTE HwI2CReadByte(BYTE address, BYTE reg);
// count bytes from register `first` on; byte i lands at buffer[first + i].
void HwI2CReadBlock(BYTE address, BYTE first, DWORD count, BYTE* buffer);
// Start, address, one byte; no stop (the E-DDC segment pointer write).
void HwI2CWriteByte(BYTE address, BYTE value);

// Device level: the output's I2C port and address come from its record.
// Read and write use the first and the last matching output of the mask in
// the order LCD, DVI, TV, HDMI, CRT per instance byte; a mask with no
// matching record reads 0xFF and writes nothing.
BYTE I2CDevRead(DWORD deviceMask, BYTE reg);
void I2CDevWrite(DWORD deviceMask, BYTE reg, BYTE value);
// (old & ~mask) | value on one device (the read's), under one lock hold.
void I2CDevUpdate(DWORD deviceMask, BYTE reg, BYTE value, BYTE mask);
// The EDID EEPROM on the port of the first CRT, DVI or HDMI of the mask; kind
// 1 addresses 0xA0, kind 2 0xA2.
BYTE I2CDevReadBlock(DWORD deviceMask, BYTE reg, DWORD eepromKind);

// The first of 0xA0, 0xA2, 0xA6 whose registers 0-7 hold the EDID header
// 00 FF FF FF FF FF FF 00; 0 when none does.
BYTE FindEdidAddress(BYTE port);

// Where the output of a DeviceMask kind bit (0x01 CRT ... 0x20 DP) and
// instance (0-3) has its external device: the I2C port and address of its
// record. The output manager owns the records and answers this; false when the
// kind has no record for the instance.
bool OutputI2CLocation(DWORD kindBit, DWORD instance, BYTE* port, BYTE* address);

// How the device-level walk picks among the outputs of a mask.
struct I2CDeviceTarget {
    BYTE port;
    BYTE address;
};
enum class I2CDeviceChoice { FirstMatch, LastMatch, FirstEdidSink };
using OutputI2CLookup = bool (*)(DWORD kindBit, DWORD instance, BYTE* port, BYTE* address);
// False when no output of the mask has a record.
bool FindI2CDevice(DWORD deviceMask, I2CDeviceChoice choice, OutputI2CLookup lookup, I2CDeviceTarget* target);
