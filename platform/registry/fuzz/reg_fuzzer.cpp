// libFuzzer target: a .reg file's text through the loader, and what loaded
// saved and loaded again into an empty registry, which must give back the
// same text. Any text is either refused whole or loaded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ResetRegistry();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!platform::LoadRegText(text, "fuzz.reg")) return 0;
    const std::string saved = platform::SaveRegText();
    platform::ResetRegistry();
    std::string error;
    if (!platform::LoadRegText(saved, "saved.reg", &error) || platform::SaveRegText() != saved) std::abort();
    return 0;
}
