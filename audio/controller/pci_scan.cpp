/*
 * Finds the controller by reading the configuration space of each bus, device and function until
 * one matches the class, the subclass and the accepted list. The match leaves its location and
 * configuration header in the members that register mapping, interrupt setup and DMA allocation
 * use later. Without a match those members stay unchanged and the result is 1.
 */
#include <cstring>

#include "audio/controller/accepted_controllers.h"
#include "audio/controller/hd_controller.h"

namespace {

constexpr DWORD kConfigBytes = 256;
constexpr DWORD kVendorOffset = 0x00;
constexpr DWORD kDeviceOffset = 0x02;
constexpr DWORD kSubclassOffset = 0x0A;
constexpr DWORD kClassOffset = 0x0B;
constexpr DWORD kBar0Offset = 0x10;
constexpr DWORD kBarFlagBits = 0xF;  // memory/I-O, type and prefetchable bits of a BAR

// Configuration words are little-endian: bytes 0x34, 0x12 give 0x1234.
WORD Word(const BYTE* config, DWORD offset) { return static_cast<WORD>(config[offset] | config[offset + 1] << 8); }

}  // namespace

// Bus, then device, then function: the first accepted controller in that
// order wins.
DWORD CHDController::FindPciDevice(BYTE classCode, BYTE subclass) {
    BYTE config[kConfigBytes];
    for (DWORD bus = 0; bus < 256; ++bus)
        for (DWORD device = 0; device < 32; ++device)
            for (DWORD function = 0; function < 8; ++function) {
                PCI_SLOT_NUMBER slot = {};
                slot.bits.DeviceNumber = device;
                slot.bits.FunctionNumber = function;
                // Anything short of the full 256 bytes counts as no usable function, so stale
                // bytes in config are never examined.
                if (HalGetBusDataByOffset(PCIConfiguration, bus, slot.AsULONG, config, 0, kConfigBytes) !=
                    kConfigBytes)
                    continue;
                if (config[kClassOffset] != classCode || config[kSubclassOffset] != subclass) continue;
                if (!IsAcceptedController(Word(config, kVendorOffset), Word(config, kDeviceOffset))) continue;

                busNumber = bus;
                slotNumber = slot.AsULONG;
                std::memcpy(pciConfig, config, kConfigBytes);
                DWORD bar;
                std::memcpy(&bar, pciConfig + kBar0Offset, sizeof bar);
                // The low four bits are flags, not address: 0xFE700004 becomes 0xFE700000. The
                // cleaned value goes back into pciConfig, whose readers use it as a plain address.
                bar &= ~kBarFlagBits;
                std::memcpy(pciConfig + kBar0Offset, &bar, sizeof bar);
                windowLength = kWindowLength;
                interfaceType = PCIBus;
                return 0;
            }
    return 1;
}
