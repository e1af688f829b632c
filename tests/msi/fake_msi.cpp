// The stand-in for msi.dll (fake_msi.h). The test program defines these
// functions itself, so the linker never takes them from msi's import library.
#include "tests/msi/fake_msi.h"

#include <map>

namespace {

std::map<std::wstring, std::wstring> g_properties;
struct ReadFailure {
    UINT status;
    bool after_sizing;
};
std::map<std::wstring, ReadFailure> g_read_failures;
int g_stray_messages = 0;
UINT g_set_failure = 0;
int g_mode = -1;
std::map<MSIHANDLE, std::string> g_records;
MSIHANDLE g_next_record = 100;
std::vector<std::string> g_lines;

}  // namespace

namespace fake_msi {

void reset() {
    g_properties.clear();
    g_read_failures.clear();
    g_set_failure = 0;
    g_mode = -1;
    g_lines.clear();
    g_stray_messages = 0;
}
void set_property(const std::wstring& name, const std::wstring& value) { g_properties[name] = value; }
std::wstring property(const std::wstring& name) {
    const auto found = g_properties.find(name);
    return found == g_properties.end() ? std::wstring() : found->second;
}
void set_mode(MSIRUNMODE mode) { g_mode = static_cast<int>(mode); }
void immediate() { g_mode = -1; }
void fail_reading(const std::wstring& name, UINT status, bool after_sizing) {
    g_read_failures[name] = ReadFailure{status, after_sizing};
}
void fail_setting(UINT status) { g_set_failure = status; }
const std::vector<std::string>& lines() { return g_lines; }
void clear_lines() { g_lines.clear(); }
int open_records() { return static_cast<int>(g_records.size()); }
int stray_messages() { return g_stray_messages; }

}  // namespace fake_msi

extern "C" {

MSIHANDLE WINAPI MsiCreateRecord(UINT) {
    const MSIHANDLE record = g_next_record++;
    g_records[record] = std::string();
    return record;
}

UINT WINAPI MsiRecordSetStringA(MSIHANDLE record, UINT field, LPCSTR value) {
    const auto found = g_records.find(record);
    if (found == g_records.end()) return ERROR_INVALID_HANDLE;
    if (field == 0) found->second = value != nullptr ? value : "";
    return ERROR_SUCCESS;
}

int WINAPI MsiProcessMessage(MSIHANDLE install, INSTALLMESSAGE, MSIHANDLE record) {
    const auto found = g_records.find(record);
    if (install != fake_msi::kSession || found == g_records.end()) {
        ++g_stray_messages;
        return -1;
    }
    g_lines.push_back(found->second);
    return IDOK;
}

UINT WINAPI MsiCloseHandle(MSIHANDLE handle) { return g_records.erase(handle) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

WINBOOL WINAPI MsiGetMode(MSIHANDLE install, MSIRUNMODE mode) {
    return install == fake_msi::kSession && static_cast<int>(mode) == g_mode ? TRUE : FALSE;
}

// As Windows Installer answers: the length without the terminator, and
// ERROR_MORE_DATA when the buffer has no room for it.
UINT WINAPI MsiGetPropertyW(MSIHANDLE install, LPCWSTR name, LPWSTR buffer, DWORD* size) {
    if (install != fake_msi::kSession || name == nullptr || size == nullptr) return ERROR_INVALID_HANDLE;
    const std::wstring value = fake_msi::property(name);
    const auto failure = g_read_failures.find(name);
    if (failure != g_read_failures.end() && (!failure->second.after_sizing || *size > value.size())) {
        return failure->second.status;
    }
    const DWORD room = *size;
    *size = static_cast<DWORD>(value.size());
    if (buffer == nullptr) return ERROR_SUCCESS;
    if (room <= value.size()) {
        if (room > 0) buffer[0] = 0;
        return ERROR_MORE_DATA;
    }
    value.copy(buffer, value.size());
    buffer[value.size()] = 0;
    return ERROR_SUCCESS;
}

UINT WINAPI MsiSetPropertyW(MSIHANDLE install, LPCWSTR name, LPCWSTR value) {
    if (install != fake_msi::kSession || name == nullptr) return ERROR_INVALID_HANDLE;
    if (g_set_failure != 0) return g_set_failure;
    g_properties[name] = value != nullptr ? value : L"";
    return ERROR_SUCCESS;
}

}  // extern "C"
