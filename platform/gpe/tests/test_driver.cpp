// A minimal display driver on the class library, built as a shared library
// the way a board driver is: a DDGPE device with a system-memory primary,
// exporting DisplayInit, DrvEnableDriver and GetGPE.
#include <cstring>
#include <memory>

#include "platform/gpe/ddgpe.h"
#include "platform/gpe/ddi.h"
#include "platform/gpe/tests/test_driver.h"

// C linkage keeps the names unmangled, so a loader can find them by name, and default visibility
// exports them even from a build that hides symbols.
#define TEST_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Each entry's position equals its mode id, which SetMode relies on when it indexes the table with
// the id.
constexpr GPEMode kModes[] = {
    {static_cast<int>(kTestModeRgb32), kTestWidth, kTestHeight, 32, 60, gpe32Bpp},
    {static_cast<int>(kTestModeIndexed8), kTestWidth, kTestHeight, 8, 60, gpe8Bpp},
    {static_cast<int>(kTestModeRgb565), kTestWidth, kTestHeight, 16, 60, gpe16Bpp},
};

// The masks of the current mode, rewritten by SetMode; the fourth stays zero.
ULONG gColorMasks[4] = {0xF800, 0x07E0, 0x001F, 0};

class TestDisplay : public DDGPE {
public:
    SCODE GetModeInfo(GPEMode* mode, int modeNo) override {
        if (!mode || modeNo < 0 || modeNo >= NumModes()) return E_INVALIDARG;
        *mode = kModes[modeNo];
        return S_OK;
    }
    int NumModes() override { return static_cast<int>(sizeof kModes / sizeof kModes[0]); }

    SCODE SetMode(int modeId, HPALETTE* palette) override {
        if (modeId < 0 || modeId >= NumModes()) return E_INVALIDARG;
        m_mode = kModes[modeId];
        const EDDGPEPixelFormat pixelFormat = EGPEFormatToEDDGPEPixelFormat(m_mode.format);
        auto primary = std::make_unique<DDGPESurf>(m_mode.width, m_mode.height, m_mode.format, pixelFormat);
        if (!primary->Buffer()) return E_OUTOFMEMORY;
        std::memset(primary->Buffer(), 0, static_cast<size_t>(primary->Stride()) * primary->Height());
        // Replacing the primary destroys the previous one, so the base class's pointer is renewed
        // straight after. Pointers to the old surface taken elsewhere are dead from here on.
        m_primary = std::move(primary);
        m_pPrimarySurface = m_primary.get();
        m_pMode = &m_mode;
        m_nScreenWidth = m_mode.width;
        m_nScreenHeight = m_mode.height;
        const GPEFormatInfo* info = m_primary->FormatPtr();
        // Only colour masks are copied. A 32-bit mode gives 0xFF0000, 0xFF00, 0xFF and 0 even if
        // its format has an alpha mask, and entries beyond the format's count become zero.
        for (int i = 0; i < 4; ++i) gColorMasks[i] = i < 3 && i < info->maskCount ? info->masks[i] : 0;
        // A caller that wants no palette passes null; otherwise it receives the handle of a new
        // one.
        if (palette) {
            *palette = m_mode.Bpp == 8
                           ? EngCreatePalette(PAL_INDEXED, 256, reinterpret_cast<const ULONG*>(GPEDefaultPalette()),
                                              0, 0, 0)
                           : EngCreatePalette(PAL_BITFIELDS, 3, gColorMasks, 0, 0, 0);
        }
        return S_OK;
    }

    SCODE SetPalette(const PALETTEENTRY* src, USHORT first, USHORT count) override {
        // The sum is computed as int, so it cannot wrap at 16 bits: first 65535 with count 2 gives
        // 65537 and is refused.
        if (!src || first + count > 256) return E_INVALIDARG;
        std::memcpy(m_hardwarePalette + first, src, count * sizeof(PALETTEENTRY));
        return S_OK;
    }

    int DeviceEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) override {
        // Answers 1 for success, 0 for an unsupported code and -1 when the output buffer is
        // missing or too small.
        switch (iEsc) {
            case QUERYESCSUPPORT: {
                DWORD code = 0;
                if (!pvIn || cjIn < sizeof code) return 0;
                // Copying the bytes makes no demand on the alignment of the caller's buffer.
                std::memcpy(&code, pvIn, sizeof code);
                return code == kEscReadPalette || code == kEscPowerState;
            }
            case kEscReadPalette:
                if (!pvOut || cjOut < sizeof m_hardwarePalette) return -1;
                std::memcpy(pvOut, m_hardwarePalette, sizeof m_hardwarePalette);
                return 1;
            case kEscPowerState: {
                if (!pvOut || cjOut < sizeof(DWORD)) return -1;
                // PowerHandler stores its argument as given, and any nonzero BOOL means off, so
                // the value is reduced to 1 here.
                const DWORD off = m_off ? 1 : 0;
                std::memcpy(pvOut, &off, sizeof off);
                return 1;
            }
            default: return 0;
        }
    }

    void PowerHandler(BOOL off) override { m_off = off; }

private:
    GPEMode m_mode{};
    std::unique_ptr<DDGPESurf> m_primary;
    PALETTEENTRY m_hardwarePalette[256] = {};
    BOOL m_off = FALSE;
};

// Zero until DisplayInit runs, so before that DeviceOfMonitor gives null for every monitor.
DWORD gMonitors = 0;

// Every monitor shares the one device.
GPE* DeviceOfMonitor(int monitor) {
    // With two monitors, 0 and 1 give the device while -1 and 2 give null.
    return monitor >= 0 && static_cast<DWORD>(monitor) < gMonitors ? GetGPE() : nullptr;
}

}  // namespace

// The device lives as long as the module.
TEST_DRIVER_EXPORT GPE* GetGPE() {
    // Constructed on the first call, so no device exists until something asks for it.
    static TestDisplay device;
    return &device;
}

// Hands out the live array, so a caller that keeps the pointer sees the masks change with the
// mode.
ULONG* GetColorMasks() { return gColorMasks; }

TEST_DRIVER_EXPORT BOOL DisplayInit(LPCWSTR, DWORD monitors) {
    gMonitors = monitors;
    return TRUE;
}

TEST_DRIVER_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded,
                                        PENGCALLBACKS pEngCallbacks) {
    // The monitor lookup is registered first, so it is in place by the time the library fills in
    // the engine's table.
    RegisterGetGPEPerCard(&DeviceOfMonitor);
    return GPEEnableDriver(iEngineVersion, cj, pded, pEngCallbacks);
}
