// The utility's road to the display driver: three device escapes on a
// "DISPLAY" device context. A client builds every request of one escape; the
// protocol version the driver answers picks one of two request numberings and
// device-bit layouts for the whole run. A call succeeds only when ExtEscape
// answers exactly 1.
#pragma once

#include <array>
#include <initializer_list>

#include "platform/types.h"
#include "utility/escape/layouts.h"

// Start-up state: the protocol version and the device bits of its layout
// (0 for a device that layout lacks).
extern DWORD ProtocolVersion;
extern DWORD DeviceBits[DEVICE_BIT_COUNT];
// Fills DeviceBits for a protocol version.
void SetDeviceBits(DWORD version);
// Version 1 or less is the old numbering.
inline bool OldProtocol() { return ProtocolVersion <= 1; }

class EscapeClient {
public:
    EscapeClient() = default;

    // Clears the output, calls ExtEscape on a new device context and says
    // "Fail to call ExtEscape" when the driver answered 0; 0 without a context.
    int CallEscape(int inSize, const void* input, int outSize, void* output) const;
    // QUERYESCSUPPORT for a code: true only when the driver answers 1.
    bool QueryEscapeSupport(DWORD code) const;

    DWORD EscapeCode() const { return escapeCode_; }

protected:
    DWORD escapeCode_ = 0;
    WCHAR deviceName_[30] = u"DISPLAY";
};

// The request numbers a UtilityEscape client keeps, new and old.
struct RequestSlot {
    DWORD newNumber;
    DWORD oldNumber;
};

class UtilityEscapeClient : public EscapeClient {
public:
    // A client of no slots (start-up's probe) or of one of the global rows.
    UtilityEscapeClient();
    UtilityEscapeClient(const RequestSlot* slots, unsigned count, bool holdsTvTypes = false);

    // Loads the slots (and TvTypeBits) for ProtocolVersion.
    void LoadRequestNumbers();
    DWORD Slot(unsigned index) const { return index < count_ ? numbers_[index] : 0; }
    DWORD TvTypeBit(TvTypeIndex index) const { return tvTypeBits_[index]; }

    // The version the driver speaks: 1 on failure or for an answer of 10 or more.
    DWORD GetProtocolVersion() const;

    // Chip and driver.
    bool GetChipId(DWORD* chipId) const;
    bool GetVideoMemorySize(DWORD* megabytes) const;
    bool GetDriverVersion(WCHAR* buffer, int bufferBytes) const;
    // Devices.
    bool GetPresentDevices(DWORD* mask) const;
    bool GetConnectedDevices(DWORD* mask) const;
    bool DetectSupportedDevices(DWORD* mask) const;
    bool GetActiveDevices(DWORD* mask) const;
    bool SetActiveDevices(DWORD mask) const;
    bool RestartSystem() const;
    // TV adjustments and rotation.
    bool GetTvAdjustCaps(DWORD dev, DWORD* caps) const;
    bool GetRotation(DWORD* orientation, DWORD* restartFlag) const;
    // The third slot with {dev, value}: SetRotationRequest on the TV-adjust
    // client (dev 0), SetExpansionRequest on the panel client.
    bool SetThirdSlot(DWORD dev, DWORD value) const;
    bool SetRotation(DWORD orientation) const { return SetThirdSlot(0, orientation); }
    bool SetExpansion(DWORD dev, DWORD mode) const { return SetThirdSlot(dev, mode); }
    bool GetTvPositionRange(DWORD dev, DWORD* h, DWORD* v);
    bool GetTvPosition(DWORD dev, DWORD* h, DWORD* v);
    bool SetTvPosition(DWORD dev, DWORD h, DWORD v) const;
    bool GetTvSizeRange(DWORD dev, DWORD* h, DWORD* v) const;
    bool GetTvSize(DWORD dev, DWORD* h, DWORD* v) const;
    bool SetTvSize(DWORD dev, DWORD h, DWORD v) const;
    bool ResetTvSize(DWORD dev) const;
    bool GetTvLevelRange(TvLevel level, DWORD dev, DWORD* highest) const;
    bool GetTvLevel(TvLevel level, DWORD dev, DWORD* value) const;
    bool SetTvLevel(TvLevel level, DWORD dev, DWORD value) const;
    bool ResetTvLevel(TvLevel level, DWORD dev) const;
    bool GetFlickerFilterRange(DWORD dev, DWORD* highest) const;
    bool GetFlickerFilter(DWORD dev, DWORD* on, DWORD* value) const;
    bool SetFlickerFilter(DWORD dev, DWORD on, DWORD value) const;
    bool ResetFlickerFilter(DWORD dev) const;
    bool GetAdaptiveFlickerFilterRange(DWORD dev, DWORD* highest) const;
    bool GetAdaptiveFlickerFilter(DWORD dev, DWORD* first, DWORD* second) const;
    bool SetAdaptiveFlickerFilter(DWORD dev, DWORD first, DWORD second) const;
    bool GetDotCrawl(DWORD dev, DWORD* value) const;
    bool SetDotCrawl(DWORD dev, DWORD value) const;
    bool ResetDotCrawl(DWORD dev) const;
    // TV standards and connectors.
    bool GetTvTypeCaps(DWORD dev, DWORD* mask) const;
    bool GetTvType(DWORD dev, DWORD* type) const;
    bool SetTvType(DWORD dev, DWORD type) const;
    bool GetTvOutputCaps(DWORD dev, DWORD* mask) const;
    bool GetTvOutput(DWORD dev, DWORD* connector) const;
    bool SetTvOutput(DWORD dev, DWORD connector) const;
    // Panels and expansion.
    bool GetPanelInfo(DWORD dev, PanelInfo* info) const;
    bool GetExpansion(DWORD dev, DWORD* state) const;

private:
    // Sends `words`; reads `outBytes` into `out` (cleared first); true on 1.
    bool Send(std::initializer_list<DWORD> words, int outBytes = 0, void* out = nullptr) const;
    // The old request 23: {h range, h, v range, v}, keeping the ranges.
    bool ReadOldPosition(DWORD dev, DWORD answer[4]);

    const RequestSlot* slots_ = nullptr;
    unsigned count_ = 0;
    bool holdsTvTypes_ = false;
    std::array<DWORD, 16> numbers_{};
    std::array<DWORD, TV_TYPE_COUNT> tvTypeBits_{};
    // The old numbering's position ranges, from the last request 23.
    DWORD hRange_ = 0, vRange_ = 0;
};

class GammaEscapeClient : public EscapeClient {
public:
    GammaEscapeClient();
    bool Supported() const { return supported_ != 0; }
    bool IsGammaUsable() const;
    // Entry i is red[i] << 16 | green[i] << 8 | blue[i], low bytes only.
    bool SetGammaRamp(const WORD red[256], const WORD green[256], const WORD blue[256], DWORD flag) const;

private:
    DWORD supported_ = 0;
};

class OverlayEscapeClient : public EscapeClient {
public:
    OverlayEscapeClient();
    bool Supported() const { return supported_ != 0; }
    bool IsOverlayColorUsable() const;
    bool IsYuvOverlayActive(DWORD* active) const;
    // Driver units: brightness 0-10000, contrast 0-20000, hue -180-180, saturation 0-20000.
    bool SetOverlayColor(DWORD brightness, DWORD contrast, DWORD hue, DWORD saturation) const;
    // 0: the overlay on display 1, 1: on display 2.
    bool GetOverlayIga(DWORD* iga) const;
    bool SetOverlayIga(DWORD iga) const;

private:
    DWORD supported_ = 0;
};

// The five UtilityEscape clients of the program, built before WinMain runs.
extern UtilityEscapeClient InfoClient;
extern UtilityEscapeClient DeviceConfigClient;
extern UtilityEscapeClient TvAdjustClient;
extern UtilityEscapeClient TvStandardClient;
extern UtilityEscapeClient PanelClient;

// The chip's marketing name; "Unknown" for any other id.
const WCHAR* GetChipTypeName(DWORD chipId);
