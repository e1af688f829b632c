// The install's custom actions, as the install sequence runs them:
//   VTLIsInstalled        immediate  IsVTLInstalled into the property VTL_INSTALLED ("1" or
//                                    empty), and the record as it is now, for the rollback
//                                    actions that put it back
//   VTLCheckEnvironment   immediate  CheckEnvironment; 1603 when it answers 0
//   VTLCheckFolder        immediate  INSTALLDIR and WEB_ACCOUNT, before anything is copied
//   VTLRestoreProductInfo rollback   the record as VTLIsInstalled found it ("folder|version|
//                                    account", the account remembered for WEB_ACCOUNT beside
//                                    it; ClearProductInfo when there was none)
//   VTLSetProductInfo     deferred   SetProductInfo with the directory in CustomActionData
//   VTLSetDirAccess       deferred   SetDirAccess with "folder|account" in CustomActionData
// Immediate actions read properties; deferred and rollback actions only
// their CustomActionData and the run mode, as Windows lets them.
#include <windows.h>

#include <msiquery.h>

#include "access/access.h"
#include "checks/checks.h"
#include "frame/services.h"
#include "frame/text.h"
#include "msi/text/session_text.h"
#include "msi/win32/session.h"
#include "record/record.h"

namespace {

// Beside the record: the account WEB_ACCOUNT granted, written by the data
// folder's component and read back by AppSearch at the next upgrade or
// repair. ClearProductInfo takes it with the record's key.
constexpr char kWebAccountValue[] = "VTL_Web_Account";

// One value of the record as UTF-16, empty when the record or the value is
// not there. The key is opened for reading only: an immediate action may
// run unelevated. 0, or the code of a record that is there but unreadable.
long read_record_text(const char* name, wchar_t (&out)[vtl::kAnsiDirectoryCapacity]) {
    out[0] = 0;
    vtl::Key opened = nullptr;
    long status = vtl::reg_open_key(vtl::kProductKey, vtl::kKeyRead, &opened);
    if (status == ERROR_FILE_NOT_FOUND) return 0;
    if (status != 0) return status;
    vtl::KeyHold key = vtl::hold_key(opened);
    vtl::ValueBuffer buffer;
    unsigned long size = sizeof buffer;
    status = vtl::read_value(opened, name, buffer, &size);
    if (status == ERROR_FILE_NOT_FOUND) return 0;
    if (status != 0) return status;
    const int length = static_cast<int>(vtl::value_text_length(buffer, size));
    if (length == 0) return 0;
    const int units = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(buffer), length, out,
                                          vtl::kAnsiDirectoryCapacity - 1);
    if (units <= 0) return static_cast<long>(GetLastError());
    out[units] = 0;
    return 0;
}

// Appends to a fixed buffer that the callers sized for the longest result.
template <std::size_t capacity>
void append(wchar_t (&buffer)[capacity], std::size_t* n, const wchar_t* part) {
    for (; *part != 0 && *n < capacity - 1; ++part) buffer[(*n)++] = *part;
    buffer[*n] = 0;
}

// The record's folder, version and remembered account, in the log's ANSI
// code page.
void log_record(const char* what, const char16_t* folder, const char16_t* version, const char16_t* account) {
    char folder_text[2 * vtl::kAnsiDirectoryCapacity];
    char version_text[2 * vtl::kAnsiDirectoryCapacity];
    char account_text[2 * vtl::kAnsiDirectoryCapacity];
    const auto ansi = [](const char16_t* text, char* out, int size) {
        if (WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text), -1, out, size, nullptr, nullptr) <= 0) {
            out[0] = 0;
        }
        out[size - 1] = 0;
    };
    ansi(folder, folder_text, sizeof folder_text);
    ansi(version, version_text, sizeof version_text);
    ansi(account, account_text, sizeof account_text);
    const char* parts[] = {"VTLSetup: ", what,         " folder \"", folder_text, "\", version \"",
                           version_text, "\", account \"", account_text, "\""};
    char* line = vtl::text_join(parts, sizeof parts / sizeof parts[0]);
    if (line == nullptr) return;
    vtl::session_log(line);
    vtl::text_release(line);
}

}  // namespace

extern "C" {

UINT __stdcall VTLCheckEnvironment(MSIHANDLE install) {
    vtl::session_begin(install, "CheckEnvironment");
    const int result = vtl::check_environment(nullptr, 0, 0, 0, 0);
    return vtl::session_end(result, result == 1);
}

// Also hands the record as it is before this run to the rollback actions
// that put it back: "folder|version|account" to VTLRestoreProductInfo (the install's)
// and VTLUnInstallRollback (the uninstall's), and "1" or "0", whether a
// configured installation is there, to VTLConfigureRollback.
UINT __stdcall VTLIsInstalled(MSIHANDLE install) {
    vtl::session_begin(install, "IsVTLInstalled");
    const int result = vtl::is_vtl_installed(0);
    wchar_t folder[vtl::kAnsiDirectoryCapacity];
    wchar_t version[vtl::kAnsiDirectoryCapacity];
    wchar_t account[vtl::kAnsiDirectoryCapacity];
    long read = read_record_text(vtl::kInstallPathValue, folder);
    if (read == 0) read = read_record_text(vtl::kVersionValue, version);
    if (read == 0) read = read_record_text(kWebAccountValue, account);
    if (read != 0) return vtl::session_refuse("could not read the record, to put it back on failure", read);
    log_record("IsVTLInstalled found the record:", reinterpret_cast<const char16_t*>(folder),
               reinterpret_cast<const char16_t*>(version), reinterpret_cast<const char16_t*>(account));
    wchar_t record[3 * vtl::kAnsiDirectoryCapacity + 2];
    std::size_t n = 0;
    append(record, &n, folder);
    append(record, &n, L"|");
    append(record, &n, version);
    append(record, &n, L"|");
    append(record, &n, account);
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } handed[] = {
        {L"VTL_INSTALLED", result == 1 ? L"1" : L""},
        {L"VTLRestoreProductInfo", record},
        {L"VTLUnInstallRollback", record},
        {L"VTLConfigureRollback", result == 1 ? L"1" : L"0"},
    };
    for (const auto& property : handed) {
        const UINT status = MsiSetPropertyW(install, property.name, property.value);
        if (status != ERROR_SUCCESS) return vtl::session_refuse("could not set its properties", status);
    }
    return vtl::session_end(result, true);
}

// What the install is given, refused before anything is copied: an empty
// INSTALLDIR or WEB_ACCOUNT, a folder the record could not name exactly,
// and one the configurator would take apart at ";;".
UINT __stdcall VTLCheckFolder(MSIHANDLE install) {
    vtl::session_begin(install, "CheckFolder");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* account = vtl::session_property(L"WEB_ACCOUNT", &failure);
    if (account == nullptr) return failure;
    const bool no_account = account[0] == 0;
    vtl::mem_free(account);
    if (no_account) return vtl::session_refuse("refuses an empty WEB_ACCOUNT", ERROR_INVALID_DATA);
    char16_t* folder = vtl::session_property(L"INSTALLDIR", &failure);
    if (folder == nullptr) return failure;
    vtl::trim_directory(folder);
    char text[vtl::kAnsiDirectoryCapacity];
    const unsigned long status = folder[0] == 0 ? ERROR_INVALID_DATA : vtl::session_ansi_directory(folder, text);
    const bool separator = vtl::holds_field_separator(folder);
    const bool full = vtl::is_full_path(folder);
    vtl::mem_free(folder);
    if (status == ERROR_INVALID_DATA) return vtl::session_refuse("refuses an empty INSTALLDIR", status);
    if (status == ERROR_INSUFFICIENT_BUFFER) {
        return vtl::session_refuse("refuses INSTALLDIR: longer than the record can hold", status);
    }
    if (status != 0) return vtl::session_refuse("refuses INSTALLDIR: the ANSI code page cannot hold it exactly", status);
    if (!full) return vtl::session_refuse("refuses INSTALLDIR: not a full path", ERROR_BAD_PATHNAME);
    if (separator) {
        return vtl::session_refuse("refuses INSTALLDIR: it holds \";;\", the configurator's separator", ERROR_INVALID_NAME);
    }
    return vtl::session_end(1, true);
}

// Puts the record back as VTLIsInstalled found it: cleared first, so that
// nothing this run wrote stays, then the folder, the version and the
// remembered account written again (an uninstall's rollback runs after
// Windows Installer has put its registry values back, and the clearing
// would otherwise take the account with it). With no record before,
// ClearProductInfo alone.
UINT __stdcall VTLRestoreProductInfo(MSIHANDLE install) {
    vtl::session_begin(install, "RestoreProductInfo");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* folder = vtl::session_action_data_in(MSIRUNMODE_ROLLBACK, &failure);
    if (folder == nullptr) return failure;
    char16_t* version = vtl::split_action_data(folder);
    const char16_t* account = version != nullptr ? vtl::split_action_data(version) : nullptr;
    if (account == nullptr) {
        vtl::mem_free(folder);
        return vtl::session_refuse("needs CustomActionData of the form folder|version|account", ERROR_INVALID_DATA);
    }
    char folder_text[vtl::kAnsiDirectoryCapacity];
    char version_text[vtl::kAnsiDirectoryCapacity];
    char account_text[vtl::kAnsiDirectoryCapacity];
    unsigned long status = vtl::session_ansi_directory(folder, folder_text);
    if (status == 0) status = vtl::session_ansi_directory(version, version_text);
    if (status == 0) status = vtl::session_ansi_directory(account, account_text);
    if (status == 0) log_record("RestoreProductInfo puts back", folder, version, account);
    vtl::mem_free(folder);
    if (status != 0) return vtl::session_refuse("cannot put back a record the ANSI code page does not hold", status);
    vtl::clear_product_info(0, 0, 0, 0, 0);
    int result = 1;
    if (folder_text[0] != 0) result = vtl::set_product_info(0, 0, 0, folder_text, 0);
    const struct {
        const char* name;
        const char* text;
    } values[] = {{vtl::kVersionValue, version_text}, {kWebAccountValue, account_text}};
    for (const auto& value : values) {
        if (result != 1 || value.text[0] == 0) continue;
        vtl::Key key = nullptr;
        long stored = vtl::open_or_create_key(vtl::kProductKey, &key);
        if (stored == 0) {
            vtl::KeyHold hold = vtl::hold_key(key);
            stored = vtl::store_text(key, value.name, value.text);
        }
        if (stored != 0) {
            SetLastError(static_cast<DWORD>(stored));
            result = 0;
        }
    }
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
    // An empty name would grant the BUILTIN domain.
    if (account[0] == 0) {
        vtl::mem_free(folder);
        return vtl::session_refuse("refuses an empty WEB_ACCOUNT", ERROR_INVALID_DATA);
    }
    vtl::trim_directory(folder);
    const int result = vtl::set_dir_access(folder, account);
    vtl::mem_free(folder);
    return vtl::session_end(result, result == 0);
}

}  // extern "C"
