// Every program of the kit and of its tests carries the asInvoker manifest
// with the supported Windows versions: without it Windows would run them
// with HKLM writes virtualised into the user's VirtualStore, where neither
// the DLL nor the tests find them.
#include <string>

#include "tests/win32/harness.h"

namespace {

// The manifest Windows reads when it starts the program; empty when none.
std::string manifest_of(const std::wstring& path) {
    HMODULE image = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return "";
    std::string text;
    HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    HGLOBAL loaded = found != nullptr ? LoadResource(image, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data != nullptr) text.assign(static_cast<const char*>(data), SizeofResource(image, found));
    FreeLibrary(image);
    return text;
}

TEST(Manifest, EveryProgramRunsAsInvokerOnEveryWindowsItNames) {
    const char* const supported[] = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    for (const char* program : {"win32_tests.exe", "vtlhost.exe", "VTLDBConfig.exe", "boxwatcher.exe",
                                "import_host_c.exe", "import_host_cpp.exe", "import_host_msvc.exe"}) {
        SCOPED_TRACE(program);
        const std::wstring path = program_folder() + widen(program);
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ADD_FAILURE() << "not beside the test program";
            continue;
        }
        const std::string manifest = manifest_of(path);
        ASSERT_FALSE(manifest.empty()) << "no manifest";
        EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
                  std::string::npos);
        for (const char* id : supported) EXPECT_NE(manifest.find(id), std::string::npos) << id;
    }
}

}  // namespace
