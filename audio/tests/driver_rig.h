// A board with the HD Audio controller and one codec, and the driver loaded
// on it the way the device manager loads it: by name from its device key,
// WAV_Init on the active key, then WAV_Open. Requests go through the open
// handle, and the waveform and mixer calls of an application reach it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio/driver_context.h"
#include "platform/types.h"
#include "sim/board.h"
#include "sim/hda/codecs/codec_fixtures.h"
#include "sim/hda/hda_controller.h"

inline constexpr char16_t kSonoriaDeviceKey[] = u"Drivers\\BuiltIn\\PCI\\Instance\\Sonoria";
inline constexpr char16_t kSonoriaStatusKey[] = u"System\\TamberCEPC\\Drivers\\Sonoria";
inline constexpr char16_t kSonoriaTemplateKey[] = u"Drivers\\BuiltIn\\PCI\\Template\\Sonoria";

class DriverRig {
public:
    // A board whose controller carries the codec of `model` (ModelFixture) at
    // address 0, with the device key the driver needs to start on it.
    explicit DriverRig(unsigned model);
    // A board with the controller and `codec` plugged (none when empty).
    explicit DriverRig(std::optional<sim::hda::CodecModel> codec);
    // A board without any controller.
    static std::unique_ptr<DriverRig> WithoutController();
    ~DriverRig();

    sim::Board& Board() { return *board_; }
    sim::hda::HdaController& Hda() { return *hda_; }

    // ActivateDeviceEx on the device key; false when the driver did not start.
    bool Load();
    // Opens the device and makes it the audio device in use.
    bool Open();
    // Closes what Open opened and deactivates the device (WAV_Deinit, unload).
    void Unload();
    HANDLE Device() const { return device_; }
    HANDLE OpenHandle() const { return open_; }
    // The context WAV_Init returned, as the device manager holds it.
    CDriverContext& Context() const;

    // What the driver made and did not give back: address-space mappings
    // and thread or event handles since the board was set up.
    size_t MappingsLeft() const;
    size_t HandlesLeft() const;

    // WAV_IOControl on the open handle.
    BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* bytesReturned);

private:
    DriverRig();
    void WriteDeviceKey();
    void Install();

    std::unique_ptr<sim::Board> board_;
    sim::hda::HdaController* hda_ = nullptr;
    HANDLE device_ = nullptr;
    HANDLE open_ = nullptr;
    size_t mappingsBefore_ = 0;
    size_t handlesBefore_ = 0;
};
