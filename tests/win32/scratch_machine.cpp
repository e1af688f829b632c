// The HKEY_LOCAL_MACHINE every test sees: a key of this process's own below
// the tests' key, never the machine's. RegOverridePredefKey points the
// predefined handle at it for the DLL's calls and ours alike; a child does
// not inherit that, so VTL_SCRATCH_MACHINE names the key for the stand-in
// configurator (tools/vtldbconfig), which points its own HKLM there.
#include "tests/win32/harness.h"

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kTestsKeyW[] = L"Software\\VTLSetup tests";

HKEY g_process_key = nullptr;  // this process's HKLM, while it has one
std::wstring g_process_name;   // as VTL_SCRATCH_MACHINE names it
std::wstring g_temp;           // this process's TEMP, while it has one

// A new folder of this process's own in TEMP (run-tests.cmd's run folder,
// when it runs the tests); TEMP and TMP then name it, for this process and
// its children: every file a test makes there has a name nobody else's run
// has, and nothing that was there before is taken for a test's own.
bool begin_temp() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) return false;
    const std::wstring folder(base, n);
    for (unsigned i = 0; i < 1000; ++i) {
        const std::wstring candidate =
            folder + L"vtl-tests." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(i);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            g_temp = candidate;
            SetEnvironmentVariableW(L"TEMP", candidate.c_str());
            SetEnvironmentVariableW(L"TMP", candidate.c_str());
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// "HKLM\path" (32-bit view) or "HKCU\path" opened; false for any other text.
bool open_named(const std::wstring& name, REGSAM access, HKEY* key) {
    *key = nullptr;
    HKEY root = nullptr;
    REGSAM view = 0;
    if (name.compare(0, 5, L"HKLM\\") == 0) {
        root = HKEY_LOCAL_MACHINE;
        view = KEY_WOW64_32KEY;
    } else if (name.compare(0, 5, L"HKCU\\") == 0) {
        root = HKEY_CURRENT_USER;
    } else {
        return false;
    }
    return RegOpenKeyExW(root, name.c_str() + 5, 0, access | view, key) == ERROR_SUCCESS;
}

}  // namespace

void remove_folder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // A link to elsewhere goes itself: what it points at is not ours.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_folder(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

LONG create_unique_key(HKEY parent, const std::wstring& stem, HKEY* key, std::wstring* name) {
    *key = nullptr;
    for (unsigned n = 0; n < 1000; ++n) {
        const std::wstring candidate = stem + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(n);
        DWORD disposition = 0;
        HKEY made = nullptr;
        const LONG status = RegCreateKeyExW(parent, candidate.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                            &disposition);
        if (status != ERROR_SUCCESS) return status;
        if (disposition == REG_CREATED_NEW_KEY) {
            *key = made;
            *name = candidate;
            return ERROR_SUCCESS;
        }
        RegCloseKey(made);  // another run's: never shared
    }
    return ERROR_ALREADY_EXISTS;
}

bool begin_process_machine() {
    if (!begin_temp()) {
        std::printf("No temporary folder of this run's own can be made: nothing is run.\n");
        return false;
    }
    HKEY parent = nullptr;
    std::wstring parent_name;
    // run-tests.cmd's run key, when the run has one; else the tests' key,
    // in HKLM when this account may write it, in HKCU otherwise.
    wchar_t given[1024];
    const DWORD size = GetEnvironmentVariableW(L"VTL_SCRATCH_PARENT", given, 1024);
    if (size > 0 && size < 1024) {
        parent_name = given;
        if (!open_named(parent_name, KEY_ALL_ACCESS, &parent)) {
            std::printf("VTL_SCRATCH_PARENT names no key this program may write: nothing is run.\n");
            return false;
        }
    } else if (create_private_key("Software\\VTLSetup tests", &parent) == ERROR_SUCCESS) {
        parent_name = std::wstring(L"HKLM\\") + kTestsKeyW;
    } else if (RegCreateKeyExW(HKEY_CURRENT_USER, kTestsKeyW, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent,
                               nullptr) == ERROR_SUCCESS) {
        parent_name = std::wstring(L"HKCU\\") + kTestsKeyW;
    } else {
        std::printf("No key of the tests' own can be made: nothing is run.\n");
        return false;
    }
    std::wstring leaf;
    const LONG status = create_unique_key(parent, L"tests.", &g_process_key, &leaf);
    RegCloseKey(parent);
    if (status != ERROR_SUCCESS) {
        std::printf("No scratch key for this run (error %ld): nothing is run.\n", status);
        return false;
    }
    g_process_name = parent_name + L"\\" + leaf;
    if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, g_process_key) != ERROR_SUCCESS) {
        std::printf("HKEY_LOCAL_MACHINE cannot be pointed at the scratch key: nothing is run.\n");
        end_process_machine();
        return false;
    }
    SetEnvironmentVariableW(L"VTL_SCRATCH_MACHINE", g_process_name.c_str());
    return true;
}

void end_process_machine() {
    if (!g_temp.empty()) {
        remove_folder(g_temp);
        g_temp.clear();
    }
    if (g_process_key == nullptr) return;
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    SetEnvironmentVariableW(L"VTL_SCRATCH_MACHINE", nullptr);
    const size_t cut = g_process_name.rfind(L'\\');
    HKEY parent = nullptr;
    if (open_named(g_process_name.substr(0, cut), KEY_ALL_ACCESS, &parent)) {
        delete_key_tree(parent, g_process_name.c_str() + cut + 1, KEY_WOW64_32KEY);
        // The tests' key goes with its last scratch key (a run's key is its
        // holder's to remove); one still in use refuses.
        if (g_process_name.compare(0, 5, L"HKCU\\") == 0) RegDeleteKeyW(HKEY_CURRENT_USER, kTestsKeyW);
        if (g_process_name == std::wstring(L"HKLM\\") + kTestsKeyW + g_process_name.substr(cut)) {
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTestsKeyW, KEY_WOW64_32KEY, 0);
        }
        RegCloseKey(parent);
    }
    RegCloseKey(g_process_key);
    g_process_key = nullptr;
}

bool machine_is_scratch() { return g_process_key != nullptr; }

void clear_process_machine() {
    if (g_process_key == nullptr) return;
    wchar_t name[256];
    for (;;) {
        DWORD size = 256;
        if (RegEnumKeyExW(g_process_key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (delete_key_tree(g_process_key, name, KEY_WOW64_32KEY) != ERROR_SUCCESS) {
            ADD_FAILURE() << "the scratch HKLM cannot be emptied";
            break;
        }
    }
}

ScratchMachine::ScratchMachine(bool two_views) {
    if (g_process_key == nullptr) {
        ADD_FAILURE() << "no scratch HKLM for the process";
        return;
    }
    if (create_unique_key(g_process_key, L"scratch.", &key_, &name_) != ERROR_SUCCESS) {
        ADD_FAILURE() << "no scratch key";
        return;
    }
    // Wine redirects a 32-bit program's opens below a key that has a
    // Wow6432Node child into it, as Windows does for HKLM\Software: the
    // scratch then has both views. Windows redirects by path alone.
    if (two_views) {
        HKEY node = nullptr;
        EXPECT_EQ(RegCreateKeyExW(key_, L"Software\\Wow6432Node", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &node,
                                  nullptr),
                  ERROR_SUCCESS);
        if (node != nullptr) RegCloseKey(node);
    }
    view_ = two_views ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;  // the 64-bit view sees the node as a key
    active = RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_) == ERROR_SUCCESS;
    EXPECT_TRUE(active) << "RegOverridePredefKey";
    SetEnvironmentVariableW(L"VTL_SCRATCH_MACHINE", (g_process_name + L"\\" + name_).c_str());
}

ScratchMachine::~ScratchMachine() {
    if (key_ == nullptr) return;
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, g_process_key);
    SetEnvironmentVariableW(L"VTL_SCRATCH_MACHINE", g_process_name.c_str());
    RegCloseKey(key_);
    EXPECT_EQ(delete_key_tree(g_process_key, name_.c_str(), view_), ERROR_SUCCESS);
}
