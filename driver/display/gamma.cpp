// The gamma table, its registry values and its load into the DAC.
#include "driver/display/gamma.h"

#include <array>

#include "driver/core/hw_globals.h"
#include "driver/core/register_access.h"
#include "driver/core/regs/gamma_regs.h"
#include "platform/registry.h"
#include "platform/text.h"

const WCHAR GammaRegistryKey[] = u"Drivers\\Display\\Tamber\\Gamma";

std::array<DWORD, GAMMA_ENTRIES> GammaTable = IdentityGammaRamp();

namespace {

// Drops the top byte, which is no part of a 0x00RRGGBB entry.
constexpr DWORD GAMMA_VALUE_MASK = 0x00FFFFFF;
// The longest name, GammaValue255, takes 13 characters and a terminator.
constexpr size_t VALUE_NAME_CHARS = 16;

using ValueName = std::array<WCHAR, VALUE_NAME_CHARS>;

ValueName GammaValueName(DWORD index) {
    ValueName name{};
    StringCchPrintfW(name.data(), name.size(), u"GammaValue%d", static_cast<int>(index));
    return name;
}

// Holds the open registry key for one scope. When the key cannot be opened the handle is null, and
// users must test it before use.
class GammaKey {
public:
    GammaKey() {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, GammaRegistryKey, 0, 0, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~GammaKey() {
        if (key_) RegCloseKey(key_);
    }
    // A copy would close the same key a second time.
    GammaKey(const GammaKey&) = delete;
    GammaKey& operator=(const GammaKey&) = delete;

    HKEY Handle() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

void ReadGammaRegistry() {
    GammaKey key;
    if (!key.Handle()) return;
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i) {
        DWORD value = 0;
        DWORD type = 0;
        // Set anew for each entry, because the query overwrites it with the size it found.
        DWORD size = sizeof value;
        if (RegQueryValueExW(key.Handle(), GammaValueName(i).data(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value)
            GammaTable[i] = value & GAMMA_VALUE_MASK;
    }
}

void SaveGammaRegistry() {
    GammaKey key;
    if (!key.Handle()) return;
    for (DWORD i = 0; i < GAMMA_ENTRIES; ++i)
        RegSetValueExW(key.Handle(), GammaValueName(i).data(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&GammaTable[i]), sizeof(DWORD));
}

// Selects the first palette, streams the table into the DAC and puts the palette selection back.
// The sequence shares the DAC index and SR1A/SR1B with other code, so callers must keep it from
// being interleaved; the gamma escape holds DisplayEngineLock around it.
void LoadGammaLUT() {
    using namespace gamma_regs;
    WriteRegMask(CR33, ModeBpp != 8 ? CR33_GAMMA_ENABLE : 0, CR33_GAMMA_ENABLE);
    // Both registers are saved before either is changed, so the closing writes restore exactly
    // what was selected.
    const BYTE sr1a = ReadReg(SR1A);
    const BYTE sr1b = ReadReg(SR1B);
    WriteReg(SR1A, sr1a & ~SECOND_PALETTE);
    WriteReg(SR1B, sr1b & ~SECOND_PALETTE);
    // One index write is enough: the VGA DAC steps to the next entry after three data bytes. They
    // go out red, green, blue, so 0x00804020 is sent as 0x80, 0x40, 0x20.
    WritePortByte(vga::DAC_WRITE_INDEX, 0);
    for (DWORD entry : GammaTable) {
        WritePortByte(vga::DAC_DATA, static_cast<BYTE>(entry >> 16));
        WritePortByte(vga::DAC_DATA, static_cast<BYTE>(entry >> 8));
        WritePortByte(vga::DAC_DATA, static_cast<BYTE>(entry));
    }
    WriteReg(SR1A, sr1a);
    WriteReg(SR1B, sr1b);
}
