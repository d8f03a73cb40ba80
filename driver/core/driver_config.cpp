#include "driver/core/driver_config.h"

#include "driver/core/chip_table.h"
#include "driver/core/device_objects.h"
#include "driver/core/hw_globals.h"
#include "driver/core/pci_config.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/vga_ports.h"
#include "driver/core/memory_setup.h"
#include "driver/display/mode_table.h"
#include "driver/display/output_manager.h"
#include "driver/display/pipe_geometry.h"
#include "platform/cpu.h"
#include "platform/registry.h"

const WCHAR DriverRegistryKey[] = u"Drivers\\Display\\Tamber";

DWORD SetModeByEDID;
DWORD PreferBpp;
DWORD DisplayModeNum;
DWORD IsMobile;
DWORD AMRDigitalInterface;
DWORD SupportDualLVDS;
DWORD PCIEI2CPort;
DWORD SupportMAMM;
DWORD SwitchDisplayOrder;
DWORD MotherBoardType;
DWORD UseShrink;
DWORD Shrink_Device;
DWORD VirtualScreen;
DWORD IGA1Scaling_XContraction;
DWORD IGA1Scaling_YContraction;
DWORD IGA2Scaling_XContraction;
DWORD IGA2Scaling_YContraction;
DWORD Dorva_WC_Disable;
DWORD FlashVideoHWAccelerated;

DWORD PipeMode;
DWORD DpMaxLinkRate;
DWORD DpMaxLaneCount;
DWORD EmbeddedTvStrap;

namespace {

// A value past the table would name memory behind the mode rows: start in row 0.
void BoundDisplayModeNum() {
    if (DisplayModeNum >= MODE_TIMING_ROWS) DisplayModeNum = 0;
    PipeMode = MonitorCount == 2 ? 4 : 2;
}

// Two device objects each show their own pipe, so there is no doubled desktop.
// Values other than the two layouts would make the shrink and overlay offset
// arithmetic place the second view nowhere: treat them as no virtual screen.
void ApplyVirtualScreenRule() {
    if (MonitorCount == 2 || VirtualScreen > 2) VirtualScreen = 0;
}

struct StartupValue {
    LPCWSTR name;
    DWORD* global;
    void (*afterRead)();
};

// In the order the values are read.
const StartupValue StartupValues[] = {
    {u"SetModeByEDID", &SetModeByEDID, nullptr},
    {u"PreferBpp", &PreferBpp, nullptr},
    {u"DisplayModeNum", &DisplayModeNum, BoundDisplayModeNum},
    {u"IsMobile", &IsMobile, nullptr},
    {u"AMRDigitalInterface", &AMRDigitalInterface, nullptr},
    {u"SupportDualLVDS", &SupportDualLVDS, nullptr},
    {u"PCIEI2CPort", &PCIEI2CPort, nullptr},
    {u"SupportMAMM", &SupportMAMM, nullptr},
    {u"SwitchDisplayOrder", &SwitchDisplayOrder, nullptr},
    {u"MotherBoardType", &MotherBoardType, nullptr},
    {u"UseShrink", &UseShrink, nullptr},
    {u"Shrink_Device", &Shrink_Device, nullptr},
    {u"VirtualScreen", &VirtualScreen, ApplyVirtualScreenRule},
    {u"IGA1Scaling_XContraction", &IGA1Scaling_XContraction, nullptr},
    {u"IGA1Scaling_YContraction", &IGA1Scaling_YContraction, nullptr},
    {u"IGA2Scaling_XContraction", &IGA2Scaling_XContraction, nullptr},
    {u"IGA2Scaling_YContraction", &IGA2Scaling_YContraction, nullptr},
    {u"Dorva_WC_Disable", &Dorva_WC_Disable, nullptr},
    {u"FlashVideoHWAccelerated", &FlashVideoHWAccelerated, nullptr},
};

// A value counts only when it is a 4-byte DWORD; anything else is missing.
bool QueryDword(HKEY key, LPCWSTR name, DWORD* value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_DWORD || size != sizeof(data)) return false;
    *value = data;
    return true;
}

void ReadHostBridgeAndRevision() {
    HostBridgeId = ReadPciConfig(0, 0, 0, 0) >> 16;
    if (HostBridgeId == 0x314 || HostBridgeId == 0x324 || HostBridgeId == 0x364)
        ChipRevision = ReadPciConfig(GraphicsPciLocation.bus, GraphicsPciLocation.device,
                                     GraphicsPciLocation.function, 8) & 0xFF;
    else
        ChipRevision = ReadReg(vga::SR(0x3B));
}

}  // namespace

DWORD ReadDriverDword(LPCWSTR name, DWORD fallback) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) != ERROR_SUCCESS) return fallback;
    DWORD value = fallback;
    QueryDword(key, name, &value);
    RegCloseKey(key);
    return value;
}

DWORD DetectCpuFeatures() {
    constexpr DWORD MMX = 1u << 23, SSE = 1u << 25, SSE2 = 1u << 26;
    const DWORD edx = platform::CpuidEdx();
    DWORD level = 0;
    if (edx & SSE2) level = 7;
    else if (edx & SSE) level = 3;
    else if (edx & MMX) level = 1;
    // All floating-point exceptions masked, flush-to-zero, round to nearest:
    // the 3D set-up code computes with SSE and must never trap.
    if (level >= 3) platform::LoadMxcsr(0x9F80);
    return level;
}

void SetChipCaps() {
    const ChipProfile* chip = CurrentChipProfile();
    if (!chip) return;
    ChipCaps = chip->chipCaps;
    PllClass = chip->pllClass;
    CursorPlaneCaps = chip->cursorPlaneCaps;
    OverlayStageFlag = chip->overlayStageFlag;
    if (ChipId == CHIP_RK60 && ReadDriverDword(u"EnableInternalTMDS") != 0) ChipCaps |= 0x2;
}

void ProbeChipStraps() {
    EmbeddedTvStrap = 0;
    if (ChipId == CHIP_RK30) EmbeddedTvStrap = 1;
    else if (ChipId == CHIP_RK20 && (ReadReg(vga::SR(0x43)) & 0x80)) EmbeddedTvStrap = 1;
}

void InitSR2C() {
    WriteRegMask(vga::SR(0x2C), 0xFE, 0xFF);
}

void ReadDriverRegistry() {
    CpuFeatures = DetectCpuFeatures();
    ReadHostBridgeAndRevision();
    SetChipCaps();
    ProbeChipStraps();
    KernelQueryValue = QueryKernelValue();
    Dorva_WC_Disable = 0;
    // The DisplayPort limits come from no value of the key, so a missing key
    // must not leave them 0: a port of zero lanes cannot be set up.
    DpMaxLinkRate = 2;
    DpMaxLaneCount = 4;

    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, DriverRegistryKey, 0, 0, &key) != ERROR_SUCCESS) return;
    for (const StartupValue& v : StartupValues) {
        QueryDword(key, v.name, v.global);
        if (v.afterRead) v.afterRead();
    }
    FlashVideoHWAccelerated = 0;
    RegCloseKey(key);
    // The pipes start with the contraction the user saved for them.
    PipeGeometries[0].xContraction = IGA1Scaling_XContraction;
    PipeGeometries[0].yContraction = IGA1Scaling_YContraction;
    PipeGeometries[1].xContraction = IGA2Scaling_XContraction;
    PipeGeometries[1].yContraction = IGA2Scaling_YContraction;
}

bool IsSplitDual() {
    return PipeMode == 2 && CountActiveDevices() == 2 && VirtualScreen == 0;
}

DWORD CountActiveDevices() {
    if (ActiveDevices == 0) return 0;
    return (ActiveDevices & (ActiveDevices - 1)) == 0 ? 1 : 2;
}
