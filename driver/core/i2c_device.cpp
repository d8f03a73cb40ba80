// Device-level I2C: a DeviceMask names outputs; each output's record says on
// which port and at which address its external chip sits.
#include "driver/core/i2c.h"

#include <iterator>

namespace {

constexpr DWORD CRT = 0x01;
constexpr DWORD LCD = 0x02;
constexpr DWORD TV = 0x04;
constexpr DWORD DVI = 0x08;
constexpr DWORD HDMI = 0x10;
constexpr DWORD INSTANCES = 4;

constexpr DWORD REGISTER_DEVICE_ORDER[] = {LCD, DVI, TV, HDMI, CRT};
constexpr DWORD EDID_SINK_ORDER[] = {CRT, DVI, HDMI};

constexpr BYTE NO_ANSWER = 0xFF;

BYTE EepromAddress(DWORD kind) {
    switch (kind) {
        case 1: return 0xA0;
        case 2: return 0xA2;
        default: return 0;
    }
}

}  // namespace

// Walks instance by instance, and within each by the chosen order, so an output of instance 0
// comes before those of instance 1. The target is written only on a match; after false it is
// untouched and must not be used.
bool FindI2CDevice(DWORD deviceMask, I2CDeviceChoice choice, OutputI2CLookup lookup, I2CDeviceTarget* target) {
    const bool edidSinks = choice == I2CDeviceChoice::FirstEdidSink;
    const DWORD* order = edidSinks ? EDID_SINK_ORDER : REGISTER_DEVICE_ORDER;
    const DWORD kinds = edidSinks ? std::size(EDID_SINK_ORDER) : std::size(REGISTER_DEVICE_ORDER);
    bool found = false;
    for (DWORD instance = 0; instance < INSTANCES; ++instance) {
        for (DWORD k = 0; k < kinds; ++k) {
            // Each instance owns one byte of the mask: DVI of instance 1 is 0x08 << 8 = 0x0800.
            if (!(deviceMask & (order[k] << (8 * instance)))) continue;
            I2CDeviceTarget candidate{};
            // A bit without a record names nothing to talk to.
            if (!lookup(order[k], instance, &candidate.port, &candidate.address)) continue;
            *target = candidate;
            found = true;
            // A last match keeps walking and overwrites the target. With mask 0x0A and records for
            // both, LCD is the first match and DVI the last.
            if (choice != I2CDeviceChoice::LastMatch) return true;
        }
    }
    return found;
}

BYTE I2CDevRead(DWORD deviceMask, BYTE reg) {
    I2CDeviceTarget t;
    if (!FindI2CDevice(deviceMask, I2CDeviceChoice::FirstMatch, OutputI2CLocation, &t)) return NO_ANSWER;
    return I2CReadByte(t.port, t.address, reg);
}

void I2CDevWrite(DWORD deviceMask, BYTE reg, BYTE value) {
    I2CDeviceTarget t;
    if (FindI2CDevice(deviceMask, I2CDeviceChoice::LastMatch, OutputI2CLocation, &t))
        I2CWriteByte(t.port, t.address, reg, value);
}

// Resolves the device once by first match, so the write returns to the chip that was read, where
// I2CDevWrite might pick another. Old 0xF3, mask 0x0F and value 0x05 give 0xF5.
void I2CDevUpdate(DWORD deviceMask, BYTE reg, BYTE value, BYTE mask) {
    I2CDeviceTarget t;
    if (!FindI2CDevice(deviceMask, I2CDeviceChoice::FirstMatch, OutputI2CLocation, &t)) return;
    I2CBusLock lock;
    const BYTE old = I2CReadByte(t.port, t.address, reg);
    I2CWriteByte(t.port, t.address, reg, static_cast<BYTE>((old & ~mask) | value));
}

// The record supplies only the port; the address comes from eepromKind and replaces the record's
// own.
BYTE I2CDevReadBlock(DWORD deviceMask, BYTE reg, DWORD eepromKind) {
    I2CDeviceTarget t;
    if (!FindI2CDevice(deviceMask, I2CDeviceChoice::FirstEdidSink, OutputI2CLocation, &t)) return NO_ANSWER;
    return I2CReadBlock(t.port, EepromAddress(eepromKind), reg);
}

// A silent device or refused port reads 0xFF, which already differs from the leading 0x00, so it
// costs one read per address.
BYTE FindEdidAddress(BYTE port) {
    static constexpr BYTE HEADER[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (BYTE address : {BYTE{0xA0}, BYTE{0xA2}, BYTE{0xA6}}) {
        // The first byte that differs settles it: no need to read the rest.
        DWORD reg = 0;
        while (reg < 8 && I2CReadByte(port, address, static_cast<BYTE>(reg)) == HEADER[reg]) ++reg;
        if (reg == 8) return address;
    }
    return 0;
}
