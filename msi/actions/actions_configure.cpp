// The database configurator's install step and its undoing, and the
// uninstall:
//   VTLConfigureRollback  rollback  VTLUnInstall, only when no configured
//                                   installation was there before ("0" in
//                                   CustomActionData, set by VTLIsInstalled)
//   VTLConfigure          deferred  <dir>\VTLDBConfig.exe install;;0;;<dir>, waited for,
//                                   then CheckResult; <dir> in CustomActionData
//   VTLUnInstall          deferred  VTLUnInstall, before any file is removed
// Run as the installer's own service (no impersonation): the configurator
// writes its report under HKLM. Every run of the configurator is logged
// with its command, exit code and time (configurator_log.h).
#include <windows.h>

#include <msiquery.h>

#include "frame/services.h"
#include "msi/actions/configurator_step.h"
#include "msi/text/session_text.h"
#include "msi/win32/session.h"
#include "record/record.h"
#include "uninstall/uninstall.h"

namespace {

// The configurator takes its parameters apart at ";;": a folder holding one
// would hand it other fields than the ones meant.
constexpr char kSeparatorRefusal[] = "refuses a folder holding \";;\", the configurator's separator, nothing run";

// Whether the record's folder holds ";;". A record that cannot be read is
// the library's to report.
bool recorded_folder_holds_separator() {
    vtl::KeyHold key = vtl::hold_key(nullptr);
    vtl::ValueBuffer buffer;
    unsigned long size = sizeof buffer;
    if (vtl::read_product_value(vtl::kInstallPathValue, key, buffer, &size) != 0) return false;
    char folder[vtl::kInstallDirCapacity];
    const std::size_t n = vtl::value_text_length(buffer, size);
    for (std::size_t i = 0; i < n; ++i) folder[i] = static_cast<char>(buffer[i]);
    folder[n] = 0;
    return vtl::holds_field_separator(folder);
}

// VTLUnInstall, its mode already checked.
UINT run_uninstall() {
    if (recorded_folder_holds_separator()) return vtl::session_refuse(kSeparatorRefusal, ERROR_INVALID_NAME);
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
    if (vtl::holds_field_separator(directory)) {
        vtl::mem_free(directory);
        return vtl::session_refuse(kSeparatorRefusal, ERROR_INVALID_NAME);
    }
    // A report left by an earlier run must not count as this one's.
    vtl::discard_pending_result();
    const unsigned long status = vtl::run_install_step(reinterpret_cast<const wchar_t*>(directory));
    vtl::mem_free(directory);
    if (status != 0) return vtl::session_refuse("not called: VTLDBConfig.exe install could not be run", status);
    const int result = vtl::check_result(0, 0, 0, 0, 0);
    return vtl::session_end(result, result == 1);
}

// Undoes only what this install created: over a configured installation
// (an upgrade, a repair by hand) the database was there before and stays.
UINT __stdcall VTLConfigureRollback(MSIHANDLE install) {
    vtl::session_begin(install, "VTLUnInstall");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* configured = vtl::session_action_data_in(MSIRUNMODE_ROLLBACK, &failure);
    if (configured == nullptr) return failure;
    const bool before = configured[0] == u'1';
    vtl::mem_free(configured);
    if (before) {
        vtl::session_log("VTLSetup: VTLUnInstall not run: the database was configured before this install and stays");
        return vtl::session_end(1, true);
    }
    return run_uninstall();
}

UINT __stdcall VTLUnInstall(MSIHANDLE install) {
    vtl::session_begin(install, "VTLUnInstall");
    UINT failure = ERROR_INSTALL_FAILURE;
    if (!vtl::session_in_mode(MSIRUNMODE_SCHEDULED, &failure)) return failure;
    return run_uninstall();
}

}  // extern "C"
