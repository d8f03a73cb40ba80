// Loading DLLs by their board names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/module.h"
#include "platform/text.h"

namespace {

using PaintPseudoFn = int (*)(void*, int, int, int, int, int);

TEST(Modules, ABoardNameLoadsTheSharedLibraryAndItsExportRuns) {
    // The extension, the folder and the case of the extension may all vary; each spelling must
    // lead to the same library.
    for (const WCHAR* name : {u"PlatformTestModule.dll", u"PlatformTestModule", u"\\Windows\\PlatformTestModule.DLL"}) {
        SCOPED_TRACE(platform::Narrow(name));
        HMODULE module = LoadLibrary(name);
        ASSERT_NE(module, nullptr);
        auto paint = reinterpret_cast<PaintPseudoFn>(GetProcAddress(module, u"PaintPseudo"));
        ASSERT_NE(paint, nullptr);
        // Two rows, 8 bytes apart. At 2 pixels of 16 bits a row paints 4 bytes, so byte 8 + 3 is
        // the last one painted and byte 4 is padding.
        unsigned char bits[2 * 8] = {};
        EXPECT_EQ(paint(bits, 8, 2, 2, 16, 0), 1);
        EXPECT_EQ(bits[8 + 3], 1);  // second row, fourth byte
        EXPECT_EQ(bits[4], 0);      // past the row's width
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(Modules, MissingModulesAndExportsFailWithTheirErrors) {
    EXPECT_EQ(LoadLibrary(u"NoSuchPaint.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_TRUE(platform::FindModuleFile(u"NoSuchPaint.dll").empty());
    HMODULE module = LoadLibrary(u"PlatformTestModule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, u"NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    FreeLibrary(module);
    // The export exists, so the failure comes from the freed handle, and the error differs from
    // that of a missing export.
    EXPECT_EQ(GetProcAddress(module, u"PaintPseudo"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(module));
}

TEST(Modules, TheSearchPathDecidesWhereModulesAreFound) {
    std::string found = platform::FindModuleFile(u"PlatformTestModule.dll");
    ASSERT_FALSE(found.empty());
    // Keeps everything before the last slash, which is the folder the module was found in.
    std::string folder = found.substr(0, found.rfind('/'));
    platform::SetModuleSearchPath({"/nonexistent"});
    EXPECT_EQ(LoadLibrary(u"PlatformTestModule.dll"), nullptr);
    // A folder without the module does not end the search; the next one is tried. The path left
    // behind still finds the module for later tests.
    platform::SetModuleSearchPath({"/nonexistent", folder});
    HMODULE module = LoadLibrary(u"PlatformTestModule.dll");
    EXPECT_NE(module, nullptr);
    FreeLibrary(module);
}

// Setting a zone mask must never write into a module that was unloaded.
TEST(Modules, ZonesOfAnUnloadedModuleAreForgotten) {
    HMODULE module = LoadLibrary(u"PlatformTestModule.dll");
    ASSERT_NE(module, nullptr);
    auto registerZones = reinterpret_cast<BOOL (*)()>(GetProcAddress(module, u"ModuleRegisterZones"));
    auto zoneMask = reinterpret_cast<ULONG (*)()>(GetProcAddress(module, u"ModuleZoneMask"));
    ASSERT_TRUE(registerZones && zoneMask);
    EXPECT_TRUE(registerZones());
    // The mask is set by the registered name and read back through the module's own export, which
    // shows that the write reaches the module's memory.
    EXPECT_TRUE(platform::SetDebugZoneMask("Test Module", 0x10));
    EXPECT_EQ(zoneMask(), 0x10u);
    // Looked up as a real path because dlopen below does not know board names.
    std::string file = platform::FindModuleFile(u"PlatformTestModule.dll");
    FreeLibrary(module);
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so null proves the
    // unload. Without that, the checks below would prove nothing.
    ASSERT_EQ(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed loaded";
    EXPECT_FALSE(platform::GetDebugZoneMask(u"Test Module", nullptr));
    EXPECT_FALSE(platform::SetDebugZoneMask("Test Module", 0x20));
}

}  // namespace
