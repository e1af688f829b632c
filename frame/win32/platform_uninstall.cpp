// The platform seam bound to Win32 for the uninstall: the configurator's
// launch, the wait on it and COM.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "frame/platform.h"
#include "frame/text.h"
#ifdef VTL_SHELL_NO_UI
#include "frame/msi/configurator_log.h"
#endif

namespace vtl {

static_assert(kSeeMaskNoCloseProcess == SEE_MASK_NOCLOSEPROCESS && kSwShow == SW_SHOW, "launch");
static_assert(kInfinite == INFINITE && kWaitFailed == WAIT_FAILED, "wait");
static_assert(kCoinitApartmentThreaded == COINIT_APARTMENTTHREADED && kCoinitDisableOle1Dde == COINIT_DISABLE_OLE1DDE,
              "COM");
static_assert(kSOk == S_OK && kSFalse == S_FALSE, "HRESULT");

namespace {

HANDLE as_handle(Process process) { return reinterpret_cast<HANDLE>(process); }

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

bool shell_execute(const ShellBinding& shell, ShellLaunch* launch) {
    // Every field the library does not name stays zero.
    SHELLEXECUTEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
#ifdef VTL_SHELL_NO_UI
    // VTLSetupCA.dll: a custom action opens no window, not even the shell's
    // box about a failed launch; the failure comes back as the last error,
    // for the library's own message.
    info.fMask = launch->mask | SEE_MASK_FLAG_NO_UI;
#else
    info.fMask = launch->mask;
#endif
    info.hwnd = reinterpret_cast<HWND>(launch->owner);
    info.lpVerb = launch->verb;
    info.lpFile = launch->file;
    info.lpParameters = launch->parameters;
    info.lpDirectory = launch->directory;
    info.nShow = launch->show;
#ifdef VTL_SHELL_NO_UI
    configurator_starts(launch->file, launch->parameters);
#endif
    const BOOL ok = reinterpret_cast<decltype(&ShellExecuteExA)>(shell.execute)(&info);
    launch->inst_app = reinterpret_cast<INT_PTR>(info.hInstApp);
    launch->process = reinterpret_cast<Process>(info.hProcess);
    return ok != FALSE;
}

unsigned long wait_for_process(Process process, unsigned long timeout) {
#ifdef VTL_SHELL_NO_UI
    // VTLSetupCA.dll logs how the configurator ended; a failed wait is
    // told by the library's own message.
    const DWORD waited = WaitForSingleObject(as_handle(process), timeout);
    if (waited != WAIT_FAILED) configurator_ended(as_handle(process));
    return waited;
#else
    return WaitForSingleObject(as_handle(process), timeout);
#endif
}

void close_process(Process process) { CloseHandle(as_handle(process)); }

long com_initialize(const ShellBinding& shell, unsigned long flags) {
    return reinterpret_cast<decltype(&CoInitializeEx)>(shell.initialize)(nullptr, flags);
}

void com_uninitialize(const ShellBinding& shell) { reinterpret_cast<decltype(&CoUninitialize)>(shell.uninitialize)(); }

}  // namespace vtl
