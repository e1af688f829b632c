#include "tools/machine/machine_keys.h"

#include <string>
#include <vector>

const char* const kSharedKeys[5] = {
    "SYSTEM\\CurrentControlSet\\Services\\W3SVC",
    "SYSTEM\\CurrentControlSet\\Services\\WMSVC",
    "Software\\Microsoft\\.NETFramework",
    "Software\\Microsoft\\DataAccess",
    "Software\\Tavrosen",
};

namespace {

constexpr char kSaved[] = "Software\\VTLSetup tests\\saved";
constexpr char kSavedParent[] = "Software\\VTLSetup tests";

// Values, then subkeys, recursively: from's whole tree into to.
LONG copy_tree(HKEY from, HKEY to) {
    DWORD subkeys = 0, max_subkey = 0, values = 0, max_name = 0, max_data = 0;
    LONG status = RegQueryInfoKeyW(from, nullptr, nullptr, nullptr, &subkeys, &max_subkey, nullptr, &values,
                                   &max_name, &max_data, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    std::vector<wchar_t> name(max_name + max_subkey + 2);
    std::vector<BYTE> data(max_data + 2);
    for (DWORD i = 0; i < values; ++i) {
        DWORD name_size = static_cast<DWORD>(name.size()), data_size = static_cast<DWORD>(data.size()), type = 0;
        status = RegEnumValueW(from, i, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
        if (status != ERROR_SUCCESS) return status;
        status = RegSetValueExW(to, name.data(), 0, type, data.data(), data_size);
        if (status != ERROR_SUCCESS) return status;
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD name_size = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(from, i, name.data(), &name_size, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) return status;
        HKEY sub_from = nullptr, sub_to = nullptr;
        status = RegOpenKeyExW(from, name.data(), 0, KEY_READ, &sub_from);
        if (status != ERROR_SUCCESS) return status;
        status = RegCreateKeyExW(to, name.data(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub_to, nullptr);
        if (status == ERROR_SUCCESS) {
            status = copy_tree(sub_from, sub_to);
            RegCloseKey(sub_to);
        }
        RegCloseKey(sub_from);
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

// Copies the key at from_path (absent: nothing) to a fresh key at to_path
// (deleted first). ERROR_FILE_NOT_FOUND when from_path is absent.
LONG copy_key(const std::string& from_path, const std::string& to_path) {
    LONG status = delete_machine_key(to_path.c_str());
    if (status != ERROR_SUCCESS) return status;
    HKEY from = nullptr;
    status = open_machine_key(from_path.c_str(), KEY_READ, &from);
    if (status != ERROR_SUCCESS) return status;
    HKEY to = nullptr;
    status = create_machine_key(to_path.c_str(), &to);
    if (status == ERROR_SUCCESS) {
        status = copy_tree(from, to);
        RegCloseKey(to);
    }
    RegCloseKey(from);
    return status;
}

std::string saved_path(int index) { return std::string(kSaved) + "\\" + std::to_string(index); }

bool saved_copy_exists() {
    HKEY key = nullptr;
    if (open_machine_key(kSaved, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

LONG open_machine_key(const char* path, REGSAM access, HKEY* key) {
    *key = nullptr;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access | KEY_WOW64_32KEY, key);
}

LONG create_machine_key(const char* path, HKEY* key) {
    *key = nullptr;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key,
                           nullptr);
}

LONG delete_machine_key(const char* path) {
    HKEY key = nullptr;
    LONG status = open_machine_key(path, KEY_ALL_ACCESS, &key);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    status = RegDeleteTreeA(key, nullptr);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return status;
    status = RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY, 0);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LONG machine_save() {
    if (saved_copy_exists()) {
        const LONG status = machine_restore();
        if (status != ERROR_SUCCESS) return status;
    }
    for (int i = 0; i < 5; ++i) {
        const LONG status = copy_key(kSharedKeys[i], saved_path(i));
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    // Written last: a copy without it was never finished and is not trusted.
    HKEY saved = nullptr;
    LONG status = create_machine_key(kSaved, &saved);
    if (status != ERROR_SUCCESS) return status;
    const DWORD done = 1;
    status = RegSetValueExA(saved, "complete", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&done), sizeof done);
    RegCloseKey(saved);
    return status;
}

LONG machine_restore() {
    HKEY saved = nullptr;
    LONG status = open_machine_key(kSaved, KEY_READ, &saved);
    if (status != ERROR_SUCCESS) return status;
    DWORD done = 0, size = sizeof done;
    status = RegQueryValueExA(saved, "complete", nullptr, nullptr, reinterpret_cast<BYTE*>(&done), &size);
    RegCloseKey(saved);
    if (status != ERROR_SUCCESS || done != 1) return delete_machine_key(kSaved);  // nothing to trust
    LONG first = ERROR_SUCCESS;
    for (int i = 0; i < 5; ++i) {
        status = copy_key(saved_path(i), kSharedKeys[i]);
        if (status == ERROR_FILE_NOT_FOUND) status = delete_machine_key(kSharedKeys[i]);
        if (first == ERROR_SUCCESS) first = status;
    }
    return first;
}

LONG machine_release() {
    LONG status = machine_restore();
    const LONG dropped = delete_machine_key(kSavedParent);
    return status != ERROR_SUCCESS ? status : dropped;
}
