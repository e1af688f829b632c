// The database configurator's install step and its undoing, and the
// uninstall:
//   VTLConfigureRollback  rollback  VTLUnInstall: the configurator removes what it set up
//   VTLConfigure          deferred  <dir>\VTLDBConfig.exe install;;0;;<dir>, waited for,
//                                   then CheckResult; <dir> in CustomActionData
//   VTLUnInstall          deferred  VTLUnInstall, before any file is removed
// Run as the installer's own service (no impersonation): the configurator
// writes its report under HKLM.
#include <windows.h>

#include <msiquery.h>

#include "frame/msi/session.h"
#include "record/record.h"
#include "uninstall/uninstall.h"

namespace {

// Appends a text; false, with nothing appended, when it would not fit.
template <std::size_t capacity>
bool append(wchar_t (&buffer)[capacity], std::size_t* length, const wchar_t* part) {
    std::size_t n = 0;
    while (part[n] != 0) ++n;
    if (n >= capacity - *length) return false;
    for (std::size_t i = 0; i <= n; ++i) buffer[*length + i] = part[i];
    *length += n;
    return true;
}

// The installer's part of the step, as NSIS's ExecWait does it: a process
// of its own, no shell (whose failure box would be a window), waited for
// without limit. 0, or the failing call's last error.
unsigned long run_install_step(const wchar_t* directory) {
    wchar_t program[MAX_PATH + 32];
    wchar_t command[2 * MAX_PATH + 64];
    std::size_t p = 0;
    std::size_t c = 0;
    program[0] = command[0] = 0;
    if (!append(program, &p, directory) || !append(program, &p, L"\\VTLDBConfig.exe") || !append(command, &c, L"\"") ||
        !append(command, &c, program) || !append(command, &c, L"\" install;;0;;") || !append(command, &c, directory)) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (CreateProcessW(program, command, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &process) == FALSE) {
        return GetLastError();
    }
    CloseHandle(process.hThread);
    unsigned long status = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_FAILED) status = GetLastError();
    CloseHandle(process.hProcess);
    return status;
}

// VTLUnInstall, in the mode the action is written for.
UINT run_uninstall(MSIHANDLE install, MSIRUNMODE mode) {
    vtl::session_begin(install, "VTLUnInstall");
    UINT failure = ERROR_INSTALL_FAILURE;
    if (!vtl::session_in_mode(mode, &failure)) return failure;
    const int result = vtl::uninstall(nullptr, 0, 0, 0, 0);
    return vtl::session_end(result, result == 1);
}

}  // namespace

extern "C" {

UINT __stdcall VTLConfigure(MSIHANDLE install) {
    vtl::session_begin(install, "CheckResult");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* directory = vtl::session_action_directory(&failure);
    if (directory == nullptr) return failure;
    // A report left by an earlier run must not count as this one's.
    vtl::discard_pending_result();
    const unsigned long status = run_install_step(reinterpret_cast<const wchar_t*>(directory));
    vtl::mem_free(directory);
    if (status != 0) return vtl::session_refuse("not called: VTLDBConfig.exe install could not be run", status);
    const int result = vtl::check_result(0, 0, 0, 0, 0);
    return vtl::session_end(result, result == 1);
}

UINT __stdcall VTLConfigureRollback(MSIHANDLE install) { return run_uninstall(install, MSIRUNMODE_ROLLBACK); }

UINT __stdcall VTLUnInstall(MSIHANDLE install) { return run_uninstall(install, MSIRUNMODE_SCHEDULED); }

}  // extern "C"
