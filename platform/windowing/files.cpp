// The board's file system, rooted in a host folder: "\Temp", "\Hard Disk"
// and "\Windows"; file copies, module names and the registry image.
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/windowing/window_internal.h"

namespace windowing::internal {

namespace {

// Maps board paths to files below one host folder and builds the file calls on that. HostPath does
// the translation and answers with an empty string for a path it refuses; CopyFileW and
// RegCopyFile turn that into a path error. Module names are a plain table filled by the program's
// host side and read by GetModuleFileNameW. Failures are reported through SetLastError, with the
// filesystem calls given an error code to fill instead of throwing.
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorFileExists = 80;
constexpr DWORD kErrorModNotFound = 126;
const char16_t* const kFolders[] = {u"Temp", u"Hard Disk", u"Windows"};

std::string gRoot;
std::map<HMODULE, std::u16string> gModuleNames;
bool gRegCopyFails = false;

}  // namespace

// The host folder set by SetFileRoot is kept, so it need not be set again after a reset.
void ResetFiles() {
    gModuleNames.clear();
    gRegCopyFails = false;
}

}  // namespace windowing::internal

using namespace windowing::internal;

namespace windowing {

void SetFileRoot(const std::string& hostFolder) { gRoot = hostFolder; }

std::string HostPath(std::u16string_view boardPath) {
    // Without a root no path can be translated, and relative paths are refused as well.
    if (gRoot.empty() || boardPath.empty() || boardPath.front() != u'\\') return {};
    // Components between backslashes; none may climb out or be empty.
    std::vector<std::u16string_view> parts;
    size_t start = 1;
    // The loop goes one step past the last character so that the final component is closed too.
    // "\Temp\a\b.txt" gives Temp, a and b.txt, while a trailing backslash gives an empty part and
    // is refused.
    for (size_t i = 1; i <= boardPath.size(); ++i) {
        if (i == boardPath.size() || boardPath[i] == u'\\') {
            const std::u16string_view part = boardPath.substr(start, i - start);
            // A forward slash is ordinary text to this split but a separator on the host, so a
            // part containing one is refused.
            if (part.empty() || part == u"." || part == u".." || part.find(u'/') != part.npos) return {};
            parts.push_back(part);
            start = i + 1;
        }
    }
    // A top folder alone is not enough; something below it must be named.
    if (parts.size() < 2) return {};
    const char16_t* folder = nullptr;
    for (const char16_t* f : kFolders)
        if (SameNoCase(parts[0], f)) folder = f;
    if (!folder) return {};
    // The table's spelling is used, so "\TEMP\x" and "\temp\x" lead to the same host folder. Later
    // components keep their case, which matters on a host that tells case apart.
    std::string host = gRoot + "/" + platform::Narrow(folder);
    for (size_t i = 1; i < parts.size(); ++i) {
        host += '/';
        host += platform::Narrow(parts[i]);
    }
    return host;
}

void SetModuleFileName(HMODULE module, std::u16string boardPath) { gModuleNames[module] = std::move(boardPath); }
void ForgetModuleFileName(HMODULE module) { gModuleNames.erase(module); }

}  // namespace windowing

BOOL CopyFileW(LPCWSTR existing, LPCWSTR newFile, BOOL failIfExists) {
    const std::string from = existing ? windowing::HostPath(existing) : std::string();
    const std::string to = newFile ? windowing::HostPath(newFile) : std::string();
    if (from.empty() || to.empty()) {
        SetLastError(kErrorPathNotFound);
        return FALSE;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (failIfExists && std::filesystem::exists(to, ec)) {
        SetLastError(kErrorFileExists);
        return FALSE;
    }
    // An error here is not checked on its own, because the copy below then fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    auto it = gModuleNames.find(module);
    if (it == gModuleNames.end()) {
        SetLastError(kErrorModNotFound);
        return 0;
    }
    // The size counts characters including the terminator. Zero must be caught here, since size -
    // 1 below would wrap to a huge number.
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string& name = it->second;
    // Cut to the buffer, still terminated: the size comes back then.
    const size_t n = std::min<size_t>(name.size(), size - 1);
    std::copy(name.begin(), name.begin() + static_cast<ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    // A name of 10 characters in a buffer of 8 gives 7 characters and a zero, and returns 8. With
    // a buffer of 11 it fits and returns 10, so a result equal to the size means it was cut.
    if (n < name.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(n);
}

BOOL RegCopyFile(LPCWSTR file) {
    const std::string host = file ? windowing::HostPath(file) : std::string();
    // Comes before the path check, so a forced failure reports access denied even for a bad path.
    if (gRegCopyFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (host.empty()) {
        SetLastError(kErrorPathNotFound);
        return FALSE;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    if (!platform::SaveRegistryImage(host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

namespace windowing::testing {

// Stays in effect until it is set back or ResetFiles runs.
void SetRegCopyFileFails(bool fails) { gRegCopyFails = fails; }

}  // namespace windowing::testing
