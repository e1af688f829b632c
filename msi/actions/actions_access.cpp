// The data folder's access list, kept so that a failed run can put it back:
//   VTLSaveDirAccess     immediate  the access list of VTLDATADIR as it is before this run,
//                                   as security descriptor text, into the CustomActionData
//                                   of VTLRestoreDirAccess ("folder|text"; "folder|" when
//                                   the folder is not there yet)
//   VTLRestoreDirAccess  rollback   writes that list back, so that the grant of
//                                   VTLSetDirAccess, and what its inheritance gave the
//                                   folder's contents, go; nothing when there was no folder
//                                   (it is this run's, and its own rollback removes it)
#include <windows.h>

#include <aclapi.h>
#include <msiquery.h>
#include <sddl.h>

#include "frame/services.h"
#include "frame/text.h"
#include "msi/text/session_text.h"
#include "msi/win32/session.h"

namespace {

// The folder as the log shows it, in the log's ANSI code page.
void log_access(const char* what, const wchar_t* folder, const wchar_t* list) {
    char folder_text[2 * vtl::kAnsiDirectoryCapacity];
    if (WideCharToMultiByte(CP_ACP, 0, folder, -1, folder_text, sizeof folder_text, nullptr, nullptr) <= 0) {
        folder_text[0] = 0;
    }
    folder_text[sizeof folder_text - 1] = 0;
    // Security descriptor text is ASCII: SIDs, rights and flags.
    char* list_text = nullptr;
    const int size = WideCharToMultiByte(CP_ACP, 0, list, -1, nullptr, 0, nullptr, nullptr);
    if (size > 0) list_text = static_cast<char*>(vtl::mem_alloc(static_cast<std::size_t>(size)));
    if (list_text != nullptr && WideCharToMultiByte(CP_ACP, 0, list, -1, list_text, size, nullptr, nullptr) <= 0) {
        list_text[0] = 0;
    }
    const char* parts[] = {"VTLSetup: ", what, " \"", folder_text, "\": ", list_text != nullptr ? list_text : ""};
    char* line = vtl::text_join(parts, sizeof parts / sizeof parts[0]);
    if (line != nullptr) {
        vtl::session_log(line);
        vtl::text_release(line);
    }
    vtl::mem_free(list_text);
}

std::size_t length(const wchar_t* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// A folder that is not there: GetNamedSecurityInfo and SetNamedSecurityInfo
// answer 2 or 3.
bool missing(DWORD status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

// The folder's access list as security descriptor text (LocalFree), or null
// with *status 0 when the folder is not there; null with the code otherwise.
wchar_t* access_list_text(const wchar_t* folder, DWORD* status) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    *status = GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr, &descriptor);
    if (*status != ERROR_SUCCESS) {
        if (missing(*status)) *status = 0;
        return nullptr;
    }
    wchar_t* text = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr) == FALSE) {
        *status = GetLastError();
        text = nullptr;
    }
    LocalFree(descriptor);
    return text;
}

}  // namespace

extern "C" {

UINT __stdcall VTLSaveDirAccess(MSIHANDLE install) {
    vtl::session_begin(install, "SaveDirAccess");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* property = vtl::session_property(L"VTLDATADIR", &failure);
    if (property == nullptr) return failure;
    vtl::trim_directory(property);
    auto* folder = reinterpret_cast<wchar_t*>(property);
    if (folder[0] == 0) {
        vtl::mem_free(property);
        return vtl::session_refuse("needs the data folder VTLDATADIR", ERROR_INVALID_DATA);
    }
    DWORD status = 0;
    wchar_t* list = access_list_text(folder, &status);
    if (list == nullptr && status != 0) {
        vtl::mem_free(property);
        return vtl::session_refuse("could not read the data folder's access list, to put it back on failure", status);
    }
    const wchar_t* kept = list != nullptr ? list : L"";
    // "folder|list": neither a folder nor security descriptor text holds a '|'.
    const std::size_t folder_length = length(folder);
    const std::size_t list_length = length(kept);
    auto* data = static_cast<wchar_t*>(vtl::mem_alloc((folder_length + list_length + 2) * sizeof(wchar_t)));
    UINT set = ERROR_NOT_ENOUGH_MEMORY;
    if (data != nullptr) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < folder_length; ++i) data[n++] = folder[i];
        data[n++] = L'|';
        for (std::size_t i = 0; i < list_length; ++i) data[n++] = kept[i];
        data[n] = 0;
        set = MsiSetPropertyW(install, L"VTLRestoreDirAccess", data);
        vtl::mem_free(data);
    }
    if (set == ERROR_SUCCESS) {
        log_access(list != nullptr ? "SaveDirAccess keeps the access list of" : "SaveDirAccess: no folder yet at",
                   folder, kept);
    }
    if (list != nullptr) LocalFree(list);
    vtl::mem_free(property);
    if (set != ERROR_SUCCESS) return vtl::session_refuse("could not set its properties", set);
    return vtl::session_end(1, true);
}

UINT __stdcall VTLRestoreDirAccess(MSIHANDLE install) {
    vtl::session_begin(install, "RestoreDirAccess");
    UINT failure = ERROR_INSTALL_FAILURE;
    char16_t* data = vtl::session_action_data_in(MSIRUNMODE_ROLLBACK, &failure);
    if (data == nullptr) return failure;
    const char16_t* kept = vtl::split_action_data(data);
    if (kept == nullptr) {
        vtl::mem_free(data);
        return vtl::session_refuse("needs CustomActionData of the form folder|access list", ERROR_INVALID_DATA);
    }
    vtl::trim_directory(data);
    auto* folder = reinterpret_cast<wchar_t*>(data);
    const auto* list = reinterpret_cast<const wchar_t*>(kept);
    if (list[0] == 0) {
        log_access("RestoreDirAccess: nothing to put back, the folder was not there before:", folder, L"");
        vtl::mem_free(data);
        return vtl::session_end(1, true);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(list, SDDL_REVISION_1, &descriptor, nullptr) == FALSE) {
        const DWORD error = GetLastError();
        vtl::mem_free(data);
        return vtl::session_refuse("could not read the access list it was given", error);
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    DWORD status = ERROR_SUCCESS;
    if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) == FALSE ||
        GetSecurityDescriptorControl(descriptor, &control, &revision) == FALSE) {
        status = GetLastError();
    } else if (present == FALSE) {
        status = ERROR_INVALID_SECURITY_DESCR;  // text without a list: nothing to write back
    } else {
        // Protected stays protected; otherwise the entries inherited from the
        // parent are taken from it again, and the folder's contents get the
        // list's inheritable entries in place of the grant's.
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        status = SetNamedSecurityInfoW(folder, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    }
    LocalFree(descriptor);
    if (status == ERROR_SUCCESS) log_access("RestoreDirAccess put back the access list of", folder, list);
    // Gone already: removed by the rollback of the folder's creation.
    if (missing(status)) {
        log_access("RestoreDirAccess: the folder is gone:", folder, L"");
        status = ERROR_SUCCESS;
    }
    vtl::mem_free(data);
    if (status != ERROR_SUCCESS) return vtl::session_refuse("could not put back the data folder's access list", status);
    return vtl::session_end(1, true);
}

}  // extern "C"
