/*
 * Finds the display chip on the PCI bus and works out how much video memory it has. Configuration
 * reads go through the HAL's bus-data call, except the memory probe, which drives the
 * configuration ports directly. FindGraphicsDevice has to run before ProbeVideoMemorySize, because
 * the ChipId it stores selects the table that decodes the strap.
 */
#include "driver/core/pci_config.h"

#include "driver/core/hw_globals.h"
#include "platform/ddk.h"

namespace {

constexpr DWORD PCI_BUSES = 255;
constexpr DWORD PCI_DEVICES = 32;
constexpr DWORD PCI_FUNCTIONS = 8;
constexpr DWORD CONFIG_SPACE_BYTES = 256;

// Packs the device into bits 0-4 and the function into bits 5-7, as the HAL expects; device 2,
// function 1 gives 0x22.
DWORD SlotNumber(DWORD device, DWORD function) {
    return (device & 31) | (function & 7) << 5;
}

// Host bridges whose DWORD 0xA0 carries the frame-buffer size strap.
constexpr DWORD StrapHostBridges[] = {0x3353, 0x3208, 0x3324, 0x3327, 0x3364, 0x3409, 0x3410};

constexpr DWORD MB = 0x100000;
// Indexed by (strap & 0x7000) >> 12. RK10 decodes the strap its own way.
constexpr DWORD StrapSizeRK10[8] = {32 * MB, 32 * MB, 32 * MB, 8 * MB, 16 * MB, 32 * MB, 64 * MB, 32 * MB};
constexpr DWORD StrapSize[8] = {32 * MB, 8 * MB, 16 * MB, 32 * MB, 64 * MB, 128 * MB, 256 * MB, 512 * MB};

bool IsStrapHostBridge(DWORD deviceId) {
    for (DWORD id : StrapHostBridges)
        if (id == deviceId) return true;
    return false;
}

// The address port selects the DWORD that the data port then returns, so the write has to come
// first.
DWORD ReadConfigMechanism1(DWORD address) {
    WRITE_PORT_ULONG(reinterpret_cast<PULONG>(0xCF8), address);
    return READ_PORT_ULONG(reinterpret_cast<PULONG>(0xCFC));
}

}  // namespace

// A failed read returns 0, which callers cannot tell from a register that holds 0.
DWORD ReadPciConfig(DWORD bus, DWORD device, DWORD function, DWORD offset) {
    DWORD value = 0;
    if (HalGetBusDataByOffset(PCIConfiguration, bus, SlotNumber(device, function), &value, offset,
                              sizeof(value)) == 0)
        return 0;
    return value;
}

bool FindGraphicsFunction(DWORD n) {
    BYTE config[CONFIG_SPACE_BYTES];
    for (DWORD bus = 0; bus < PCI_BUSES; ++bus) {
        for (DWORD device = 0; device < PCI_DEVICES; ++device) {
            for (DWORD function = 0; function < PCI_FUNCTIONS; ++function) {
                // No answer, or vendor 0xFFFF below, ends the scan of this device, so its higher
                // functions are not looked at.
                if (HalGetBusDataByOffset(PCIConfiguration, bus, SlotNumber(device, function), config, 0,
                                          sizeof(config)) == 0)
                    break;
                const DWORD vendor = config[0] | config[1] << 8;
                if (vendor == 0xFFFF) break;
                const BYTE subClass = config[0x0A];
                const BYTE baseClass = config[0x0B];
                if (vendor != PCI_VENDOR_CHIP_MAKER || baseClass != 3 || (subClass != 0 && subClass != 0x80))
                    continue;
                if (n == 0) return true;
                --n;
                // Leaves the device after one match, so a chip with several display functions
                // counts once towards n.
                break;
            }
        }
    }
    return false;
}

void FindGraphicsDevice() {
    for (DWORD bus = 0; bus < 16; ++bus) {
        for (DWORD device = 0; device < 16; ++device) {
            const DWORD id = ReadPciConfig(bus, device, 0, 0);
            // The mask drops the revision in the low byte, leaving base class, sub-class and
            // programming interface to compare.
            const DWORD classCode = ReadPciConfig(bus, device, 0, 8) & 0xFFFFFF00;
            if ((id & 0xFFFF) == PCI_VENDOR_CHIP_MAKER && classCode == 0x03000000) {
                GraphicsPciLocation = {bus, device, 0};
                ChipId = id >> 16;
                return;
            }
        }
    }
}

DWORD ProbeVideoMemorySize() {
    // Every function of bus 0, then the functions of bus 1 device 0.
    for (DWORD address = 0x80000000; address < 0x80010800; address += 0x100) {
        if (!IsStrapHostBridge(ReadConfigMechanism1(address) >> 16)) continue;
        // Strap bits 12-14 form the table index: 0x5000 gives 5, which is 128 MB, or 32 MB on
        // RK10.
        const DWORD strap = (ReadConfigMechanism1(address + 0xA0) & 0x7000) >> 12;
        return ChipId == CHIP_RK10 ? StrapSizeRK10[strap] : StrapSize[strap];
    }
    return 32 * MB;
}
