// Each export's main path against the bare Win32 sequence that does the
// same work, side by side in one process: per call, best of several
// rounds, the DLL's time over the bare sequence's. What the ratio shows is
// what the DLL's own layers (seam, services, text building, the uninstall's
// lookup of the shell) add to the platform calls it has to make.
//
// usage: bench_calls.exe VTLSetup.dll VTLDBConfig.exe
// Runs in a Wine prefix of its own: it writes the prerequisite keys and the
// product record. The keys it shares with the machine are saved first and
// put back at the end (tools/machine), so a real machine keeps its own.
#include <windows.h>

#include <aclapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "tools/bench/clock.h"
#include "tools/machine/machine_keys.h"

namespace {

constexpr char kProduct[] = "Software\\Tavrosen\\Vantelio";
constexpr char kVendor[] = "Software\\Tavrosen";
constexpr char kW3svc[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters";
constexpr char kDotnet[] = "Software\\Microsoft\\.NETFramework\\policy\\v2.0";
constexpr char kMdac[] = "Software\\Microsoft\\DataAccess";

using Export5 = int(WINAPI*)(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR);
using Export1 = int(WINAPI*)(UINT_PTR);
using DirAccess = int (*)(const wchar_t*, const wchar_t*);

// ---- Fixture: registry and files, set up outside the timed calls ----

std::string g_dir;  // the installation directory, without a trailing backslash
std::wstring g_wide_dir;

void put(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (create_machine_key(path, &key) != ERROR_SUCCESS) return;
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}
void put_text(const char* path, const char* name, const std::string& text) {
    put(path, name, REG_SZ, text.data(), static_cast<DWORD>(text.size()));
}
void touch(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}
// An installation the checks find: the record, the marker and Web.config.
void installed() {
    put_text(kProduct, "VTL_Install_Path", g_dir);
    put_text(kProduct, "VTL_Version", "3.3.4");
    touch(g_dir + "\\DbConfigure");
    touch(g_dir + "\\Web.config");
}

// ---- The bare sequences ----

// The text of read data: up to its first zero byte or its end.
DWORD text_length(const char* data, DWORD size) {
    DWORD n = 0;
    while (n < size && data[n] != '\0') ++n;
    return n;
}

// Opens, reads into the value buffer and closes, as every probe does.
bool read_value(const char* path, REGSAM access, const char* name, char (&data)[260], DWORD* size) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, &key) != ERROR_SUCCESS) return false;
    *size = sizeof data;
    const LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

int bare_store(const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return -1;
    const LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

// A value into 260 bytes, as every reader of the DLL reads one.
bool bare_read(HKEY key, const char* name, char (&data)[260], DWORD* size) {
    *size = sizeof data;
    return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), size) == ERROR_SUCCESS;
}

int bare_check_result() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    char data[260];
    DWORD size = 0;
    int result = 0;
    if (bare_read(key, "VTL_Install_Result", data, &size)) {
        result = size >= 1 && data[0] == '1' && (size == 1 || data[1] == '\0') ? 1 : 0;
        RegDeleteValueA(key, "VTL_Install_Result");
    }
    RegCloseKey(key);
    return result;
}

int bare_clear() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProduct);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kVendor);
    return 1;
}

int bare_installed() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    char data[260];
    DWORD size = 0;
    int result = 0;
    if (bare_read(key, "VTL_Install_Path", data, &size)) {
        char path[260 + sizeof "\\DbConfigure"];
        const DWORD length = text_length(data, size);
        std::memcpy(path, data, length);
        lstrcpyA(path + length, "\\DbConfigure");
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
            lstrcpyA(path + length, "\\Web.config");
            result = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
        }
    }
    RegCloseKey(key);
    return result;
}

int bare_environment() {
    char data[260];
    DWORD size = 0;
    if (!read_value(kW3svc, KEY_ALL_ACCESS, "MajorVersion", data, &size) || size < 4 || data[0] < 5) return 0;
    if (!read_value(kDotnet, KEY_ALL_ACCESS, "50727", data, &size) || std::memcmp(data, "50727-50727", 11) != 0) {
        return 0;
    }
    if (!read_value(kMdac, KEY_ALL_ACCESS, "FullInstallVer", data, &size) || std::memcmp(data, "2.6", 3) < 0) {
        return 0;
    }
    if (bare_installed() != 1) return 1;
    if (!read_value(kProduct, KEY_ALL_ACCESS, "VTL_Version", data, &size)) return 0;
    return std::memcmp(data, "3.3.4", 5) > 0 ? 0 : 1;
}

char* to_ansi(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size));
    WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, text, size, nullptr, nullptr);
    return text;
}

int bare_dir_access(const wchar_t* folder, const wchar_t* account) {
    char* folder_text = to_ansi(folder);
    char* account_text = to_ansi(account);
    PACL old_acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = GetNamedSecurityInfoA(folder_text, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         &old_acl, nullptr, &descriptor);
    if (status == ERROR_SUCCESS) {
        EXPLICIT_ACCESS_A entry{};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
        entry.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
        entry.Trustee.ptstrName = account_text;
        PACL new_acl = nullptr;
        status = SetEntriesInAclA(1, &entry, old_acl, &new_acl);
        if (status == ERROR_SUCCESS) {
            status = SetNamedSecurityInfoA(folder_text, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           new_acl, nullptr);
            LocalFree(new_acl);
        }
        LocalFree(descriptor);
    }
    HeapFree(GetProcessHeap(), 0, account_text);
    HeapFree(GetProcessHeap(), 0, folder_text);
    return static_cast<int>(status);
}

int bare_uninstall() {
    char data[260];
    DWORD size = 0;
    if (!read_value(kProduct, KEY_READ, "VTL_Install_Path", data, &size)) return 0;
    std::string dir(data, text_length(data, size));
    dir.erase(dir.find_last_not_of('\\') + 1);
    const std::string file = dir + "\\VTLDBConfig.exe";
    const std::string parameters = "uninstall;;0;;" + dir + ";;" + dir + ";;" + dir + ";;" + dir;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProduct, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "VTL_Install_Result");
        RegCloseKey(key);
    }
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOW;
    int result = 0;
    if (ShellExecuteExA(&info) && reinterpret_cast<INT_PTR>(info.hInstApp) > 32 &&
        WaitForSingleObject(info.hProcess, INFINITE) != WAIT_FAILED) {
        CloseHandle(info.hProcess);
        result = bare_check_result();
        if (result == 1) {
            const std::string marker = dir + "\\DbConfigure";
            SetFileAttributesA(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(marker.c_str());
            bare_clear();
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

// ---- Timing ----

struct Case {
    const char* name;
    int expected;  // what both sides return on the main path
    int calls;     // per round and side
    std::function<void()> set_up;
    std::function<int()> dll;
    std::function<int()> bare;
};

// Microseconds per call of one side over one round; false if a call left
// the main path.
bool time_side(const Case& c, const std::function<int()>& side, double* us) {
    double total = 0;
    for (int i = 0; i < c.calls; ++i) {
        c.set_up();
        const double start = now_us();
        const int result = side();
        total += now_us() - start;
        if (result != c.expected) return false;
    }
    *us = total / c.calls;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_calls VTLSetup.dll VTLDBConfig.exe\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA(argv[1]);
    if (dll == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    const auto export5 = [dll](const char* name) { return reinterpret_cast<Export5>(GetProcAddress(dll, name)); };
    const auto export1 = [dll](const char* name) { return reinterpret_cast<Export1>(GetProcAddress(dll, name)); };
    const Export5 check_environment = export5("CheckEnvironment");
    const Export5 set_product_info = export5("SetProductInfo");
    const Export5 uninstall = export5("VTLUnInstall");
    const Export5 check_result = export5("CheckResult");
    const Export5 clear_product_info = export5("ClearProductInfo");
    const Export1 is_installed = export1("IsVTLInstalled");
    const Export1 save_result = export1("SaveResult");
    const auto set_dir_access = reinterpret_cast<DirAccess>(GetProcAddress(dll, "SetDirAccess"));

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    g_dir = std::string(temp) + "vtl-bench-" + std::to_string(GetCurrentProcessId());
    g_wide_dir.assign(g_dir.begin(), g_dir.end());
    CreateDirectoryA(g_dir.c_str(), nullptr);
    if (!CopyFileA(argv[2], (g_dir + "\\VTLDBConfig.exe").c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy %s: error %lu\n", argv[2], GetLastError());
        return 1;
    }
    if (machine_save() != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot save the machine's keys: nothing measured\n");
        return 1;
    }
    const DWORD iis = 6;
    put(kW3svc, "MajorVersion", REG_DWORD, &iis, sizeof iis);
    put_text(kDotnet, "50727", "50727-50727");
    put_text(kMdac, "FullInstallVer", "2.8");
    const std::string dir_text = g_dir;
    const auto u = [](const void* p) { return reinterpret_cast<UINT_PTR>(p); };
    const auto record = [] { put_text(kProduct, "VTL_Install_Path", g_dir); };

    const Case cases[] = {
        {"CheckEnvironment", 1, 200, installed, [&] { return check_environment(0, 0, 0, 0, 0); }, bare_environment},
        {"SetProductInfo", 1, 200, record, [&] { return set_product_info(0, 0, 0, u(dir_text.c_str()), 0); },
         [&] { return bare_store("VTL_Install_Path", dir_text.c_str()); }},
        {"VTLUnInstall", 1, 5,
         [] {
             put_text(kProduct, "VTL_Install_Path", g_dir + "\\");
             touch(g_dir + "\\DbConfigure");
         },
         [&] { return uninstall(0, 0, 0, 0, 0); }, bare_uninstall},
        {"CheckResult", 1, 200, [] { put_text(kProduct, "VTL_Install_Result", "1"); },
         [&] { return check_result(0, 0, 0, 0, 0); }, bare_check_result},
        {"ClearProductInfo", 1, 200, record, [&] { return clear_product_info(0, 0, 0, 0, 0); }, bare_clear},
        {"IsVTLInstalled", 1, 200, installed, [&] { return is_installed(0); }, bare_installed},
        {"SaveResult", 0, 200, record, [&] { return save_result(u("1")); },
         [] { return bare_store("VTL_Install_Result", "1") == 1 ? 0 : -1; }},
        {"SetDirAccess", 0, 100, [] {}, [&] { return set_dir_access(g_wide_dir.c_str(), L"Users"); },
         [] { return bare_dir_access(g_wide_dir.c_str(), L"Users"); }},
    };
    constexpr int kRounds = 15;

    std::printf("Per call, best of %d rounds, each export's main path against the bare Win32 sequence\n", kRounds);
    std::printf("  %-18s %6s %12s %12s %8s\n", "export", "calls", "DLL us", "bare us", "ratio");
    int status = 0;
    for (const Case& c : cases) {
        double best_dll = 0, best_bare = 0;
        bool ok = true;
        for (int round = 0; round < kRounds && ok; ++round) {
            double dll_us = 0, bare_us = 0;
            // The sides take turns going first.
            ok = round % 2 == 0 ? time_side(c, c.dll, &dll_us) && time_side(c, c.bare, &bare_us)
                                : time_side(c, c.bare, &bare_us) && time_side(c, c.dll, &dll_us);
            if (round == 0 || dll_us < best_dll) best_dll = dll_us;
            if (round == 0 || bare_us < best_bare) best_bare = bare_us;
        }
        if (!ok) {
            std::printf("  %-18s left its main path: nothing measured\n", c.name);
            status = 1;
            continue;
        }
        std::printf("  %-18s %6d %12.1f %12.1f %8.2f\n", c.name, c.calls, best_dll, best_bare, best_dll / best_bare);
    }

    if (machine_release() != ERROR_SUCCESS) {
        std::fprintf(stderr, "the machine's keys could not all be put back\n");
        status = 1;
    }
    for (const char* name : {"DbConfigure", "Web.config", "VTLDBConfig.exe", "VTLDBConfig.received"}) {
        DeleteFileA((g_dir + "\\" + name).c_str());
    }
    RemoveDirectoryA(g_dir.c_str());
    return status;
}
