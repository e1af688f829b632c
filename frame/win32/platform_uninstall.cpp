// The platform seam bound to Win32 for the uninstall: the configurator's
// launch, the wait on it and COM.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "frame/platform.h"

namespace vtl {

static_assert(kSeeMaskNoCloseProcess == SEE_MASK_NOCLOSEPROCESS && kSwShow == SW_SHOW, "launch");
static_assert(kInfinite == INFINITE && kWaitFailed == WAIT_FAILED, "wait");
static_assert(kCoinitApartmentThreaded == COINIT_APARTMENTTHREADED && kCoinitDisableOle1Dde == COINIT_DISABLE_OLE1DDE,
              "COM");
static_assert(kSOk == S_OK && kSFalse == S_FALSE, "HRESULT");

namespace {
HANDLE as_handle(Process process) { return reinterpret_cast<HANDLE>(process); }
}  // namespace

bool shell_execute(ShellLaunch* launch) {
    // Every field the library does not name stays zero.
    SHELLEXECUTEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = launch->mask;
    info.hwnd = reinterpret_cast<HWND>(launch->owner);
    info.lpVerb = launch->verb;
    info.lpFile = launch->file;
    info.lpParameters = launch->parameters;
    info.lpDirectory = launch->directory;
    info.nShow = launch->show;
    const BOOL ok = ShellExecuteExA(&info);
    launch->inst_app = reinterpret_cast<INT_PTR>(info.hInstApp);
    launch->process = reinterpret_cast<Process>(info.hProcess);
    return ok != FALSE;
}

unsigned long wait_for_process(Process process, unsigned long timeout) {
    return WaitForSingleObject(as_handle(process), timeout);
}

void close_process(Process process) { CloseHandle(as_handle(process)); }

long com_initialize(unsigned long flags) { return CoInitializeEx(nullptr, flags); }

void com_uninitialize() { CoUninitialize(); }

}  // namespace vtl
