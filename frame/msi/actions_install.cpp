// The install's custom actions, as the install sequence runs them:
//   VTLCheckEnvironment  immediate  CheckEnvironment; 1603 when it answers 0
//   VTLIsInstalled       immediate  IsVTLInstalled into the property VTL_INSTALLED ("1" or empty)
//   VTLClearProductInfo  rollback   ClearProductInfo, undoing VTLSetProductInfo
//   VTLSetProductInfo    deferred   SetProductInfo with the directory in CustomActionData
//   VTLSetDirAccess      deferred   SetDirAccess with "folder|account" in CustomActionData
// Immediate actions read properties; deferred and rollback actions only
// their CustomActionData and the run mode, as Windows lets them.
#include <windows.h>

#include <msiquery.h>

#include "access/access.h"
#include "actions/session_text.h"
#include "checks/checks.h"
#include "frame/msi/session.h"
#include "record/record.h"

extern "C" {

UINT __stdcall VTLCheckEnvironment(MSIHANDLE install) {
    vtl::session_begin(install, "CheckEnvironment");
    const int result = vtl::check_environment(nullptr, 0, 0, 0, 0);
    return vtl::session_end(result, result == 1);
}

UINT __stdcall VTLIsInstalled(MSIHANDLE install) {
    vtl::session_begin(install, "IsVTLInstalled");
    const int result = vtl::is_vtl_installed(0);
    const UINT status = MsiSetPropertyW(install, L"VTL_INSTALLED", result == 1 ? L"1" : L"");
    if (status != ERROR_SUCCESS) return vtl::session_refuse("could not set VTL_INSTALLED", status);
    return vtl::session_end(result, true);
}

UINT __stdcall VTLClearProductInfo(MSIHANDLE install) {
    vtl::session_begin(install, "ClearProductInfo");
    UINT failure = ERROR_INSTALL_FAILURE;
    if (!vtl::session_in_mode(MSIRUNMODE_ROLLBACK, &failure)) return failure;
    const int result = vtl::clear_product_info(0, 0, 0, 0, 0);
    return vtl::session_end(result, result == 1);
}

UINT __stdcall VTLSetProductInfo(MSIHANDLE install) {
    vtl::session_begin(install, "SetProductInfo");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* directory = vtl::session_action_directory(&failure);
    if (directory == nullptr) return failure;
    // Recorded as the other installers record it, and refused, as they
    // refuse it, when the registry's ANSI text would name another folder.
    char text[vtl::kAnsiDirectoryCapacity];
    const unsigned long status = vtl::session_ansi_directory(directory, text);
    vtl::mem_free(directory);
    if (status != 0) return vtl::session_refuse("cannot record a directory the ANSI code page does not hold", status);
    const int result = vtl::set_product_info(0, 0, 0, text, 0);
    return vtl::session_end(result, result == 1);
}

UINT __stdcall VTLSetDirAccess(MSIHANDLE install) {
    vtl::session_begin(install, "SetDirAccess");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* folder = vtl::session_action_data(&failure);
    if (folder == nullptr) return failure;
    const char16_t* account = vtl::split_action_data(folder);
    if (account == nullptr) {
        vtl::mem_free(folder);
        return vtl::session_refuse("needs CustomActionData of the form folder|account", ERROR_INVALID_DATA);
    }
    vtl::trim_directory(folder);
    const int result = vtl::set_dir_access(folder, account);
    vtl::mem_free(folder);
    return vtl::session_end(result, result == 0);
}

}  // extern "C"
