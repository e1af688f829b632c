// The platform seam bound to Win32 for the uninstall: the configurator's
// handle closed, and COM for the launch.
#include <windows.h>

#include <objbase.h>

#include "frame/platform.h"
#include "frame/win32/launch.h"

namespace vtl {

static_assert(kCoinitApartmentThreaded == COINIT_APARTMENTTHREADED && kCoinitDisableOle1Dde == COINIT_DISABLE_OLE1DDE,
              "COM");
static_assert(kSOk == S_OK && kSFalse == S_FALSE, "HRESULT");

void close_process(Process process) { CloseHandle(as_handle(process)); }

long com_initialize(const ShellBinding& shell, unsigned long flags) {
    return reinterpret_cast<decltype(&CoInitializeEx)>(shell.initialize)(nullptr, flags);
}

void com_uninitialize(const ShellBinding& shell) { reinterpret_cast<decltype(&CoUninitialize)>(shell.uninitialize)(); }

}  // namespace vtl
