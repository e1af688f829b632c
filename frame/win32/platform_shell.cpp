// The platform seam bound to Win32 for the uninstall: ShellExecuteExA,
// CoInitializeEx and CoUninitialize, found in the system folder.
#include <windows.h>

#include "frame/platform.h"
#include "frame/text.h"

namespace vtl {

namespace {

// By the system folder's full path, so that nothing is searched for in the
// installer's folder, where a planted copy could lie. Never freed: the shell
// may still run work of its own after the launch has returned, and a module
// that is already loaded costs only a reference. The name comes with its
// backslash.
HMODULE system_module(const char* name) {
    char path[MAX_PATH];
    std::size_t n = GetSystemDirectoryA(path, sizeof path);
    if (n == 0) return nullptr;
    if (n >= sizeof path || !text_append(path, sizeof path, &n, name)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return LoadLibraryA(path);
}

// GetProcAddress sets the last error when the name is missing.
BoundCall find(HMODULE module, const char* name) {
    return reinterpret_cast<BoundCall>(GetProcAddress(module, name));
}

}  // namespace

bool bind_shell(ShellBinding* shell) {
    // Stops at the first failure, so the last error is that step's own.
    *shell = ShellBinding{};
    const HMODULE shell32 = system_module("\\shell32.dll");
    if (shell32 == nullptr || (shell->execute = find(shell32, "ShellExecuteExA")) == nullptr) return false;
    const HMODULE ole32 = system_module("\\ole32.dll");
    return ole32 != nullptr && (shell->initialize = find(ole32, "CoInitializeEx")) != nullptr &&
           (shell->uninitialize = find(ole32, "CoUninitialize")) != nullptr;
}

}  // namespace vtl
