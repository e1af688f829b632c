#include "tests/win32/harness.h"
#include "tests/win32/import_slot.h"

#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

HMODULE vtl_module() {
    static HMODULE module = LoadLibraryA("VTLSetup.dll");
    return module;
}

void* vtl_export(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(vtl_module(), name));
}

namespace {

void* swap_import(const char* dll, const char* function, void* replacement) {
    void* previous = nullptr;
    if (!swap_import_slot(vtl_module(), dll, function, replacement, &previous)) {
        ADD_FAILURE() << "VTLSetup.dll does not import " << dll << "!" << function;
        return nullptr;
    }
    return previous;
}

// What the DLL's own GetProcAddress hands out instead of the real function.
struct LookupWatch {
    HMODULE module;
    std::string function;
    void* spy;
};
std::vector<LookupWatch> g_lookup_watches;
decltype(&GetProcAddress) g_real_get_proc_address = nullptr;

FARPROC WINAPI watched_get_proc_address(HMODULE module, LPCSTR name) {
    // A name below 64 Ki is an ordinal, not a text.
    if (HIWORD(reinterpret_cast<UINT_PTR>(name)) != 0) {
        for (const LookupWatch& w : g_lookup_watches) {
            if (w.module == module && w.function == name) return reinterpret_cast<FARPROC>(w.spy);
        }
    }
    return g_real_get_proc_address(module, name);
}

}  // namespace

void* watch_call(const char* dll, const char* function, void* spy) {
    if (import_slot(vtl_module(), dll, function) != nullptr) return swap_import(dll, function, spy);

    // Looked up at run time: put the DLL's GetProcAddress behind ours, once.
    if (g_real_get_proc_address == nullptr) {
        g_real_get_proc_address = reinterpret_cast<decltype(&GetProcAddress)>(swap_import(
            "KERNEL32.dll", "GetProcAddress", reinterpret_cast<void*>(&watched_get_proc_address)));
        if (g_real_get_proc_address == nullptr) return nullptr;
    }
    const HMODULE module = LoadLibraryA(dll);  // the DLL's module, kept like the DLL keeps it
    void* real = module ? reinterpret_cast<void*>(g_real_get_proc_address(module, function)) : nullptr;
    if (real == nullptr) {
        ADD_FAILURE() << dll << "!" << function << " does not exist";
        return nullptr;
    }
    void* previous = real;
    for (auto it = g_lookup_watches.begin(); it != g_lookup_watches.end(); ++it) {
        if (it->module == module && it->function == function) {
            previous = it->spy;
            g_lookup_watches.erase(it);
            break;
        }
    }
    if (spy != real) g_lookup_watches.push_back(LookupWatch{module, function, spy});
    return previous;
}

Called call_export(const char* name, std::initializer_list<unsigned> args) {
    void* fn = vtl_export(name);
    EXPECT_NE(fn, nullptr) << name;
    if (fn == nullptr) return Called{-1, -1};
    std::vector<unsigned> list(args);
    Called c{};
    c.left = call_counting(fn, static_cast<int>(list.size()), list.data(), &c.result);
    return c;
}

void delete_tree(const char* path) {
    const LONG status = delete_machine_key(path);
    if (status != ERROR_SUCCESS) ADD_FAILURE() << "cannot delete " << path << ": " << status;
}

namespace {
HKEY create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(create_machine_key(path, &key), ERROR_SUCCESS) << path;
    return key;
}
}  // namespace

void put_text(const char* path, const char* name, const std::string& data) {
    HKEY key = create(path);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void put_dword(const char* path, const char* name, DWORD value) {
    HKEY key = create(path);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::optional<std::string> read_value(const char* path, const char* name) {
    HKEY key = nullptr;
    if (open_machine_key(path, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char data[1024];
    DWORD size = sizeof data;
    const LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // Wine may keep one terminator more than was stored: compare texts.
    std::string text(data, size);
    const size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}

bool key_exists(const char* path) {
    HKEY key = nullptr;
    if (open_machine_key(path, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

namespace {
// Each key's access list as it was before set_key_read_only made it
// read-only, by path: the later call puts that list back, not a new one.
std::vector<std::pair<std::string, std::vector<BYTE>>> g_read_only_before;
}  // namespace

void set_key_read_only(const char* path, bool read_only) {
    HKEY key = nullptr;
    ASSERT_EQ(open_machine_key(path, WRITE_DAC | READ_CONTROL, &key), ERROR_SUCCESS) << path;
    auto kept = g_read_only_before.begin();
    while (kept != g_read_only_before.end() && kept->first != path) ++kept;
    if (read_only) {
        DWORD size = 0;
        RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
        std::vector<BYTE> before(size);
        // A list kept for a key of this name that was deleted since (or one
        // in another scratch HKLM) is stale: this key's own replaces it.
        if (size != 0 && RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, before.data(), &size) == ERROR_SUCCESS) {
            if (kept != g_read_only_before.end()) g_read_only_before.erase(kept);
            g_read_only_before.emplace_back(path, std::move(before));
        }
    } else if (kept != g_read_only_before.end()) {
        EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, kept->second.data()), ERROR_SUCCESS) << path;
        g_read_only_before.erase(kept);
        RegCloseKey(key);
        return;
    }
    const char* sddl = read_only ? "D:P(A;OICI;KR;;;WD)" : "D:P(A;OICI;KA;;;WD)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr)) {
        RegCloseKey(key);
        FAIL() << "ConvertStringSecurityDescriptorToSecurityDescriptorA";
    }
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
    LocalFree(sd);
    RegCloseKey(key);
}

bool on_wine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

bool machine_writable() {
    static const bool writable = [] {
        if (on_wine()) return true;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        TOKEN_ELEVATION elevation{};
        DWORD size = 0;
        const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
        CloseHandle(token);
        return ok && elevation.TokenIsElevated != 0;
    }();
    return writable;
}

std::wstring account_name(const char* sid_text, bool qualified) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(sid_text, &sid)) return L"?";
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use;
    const BOOL found = LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use);
    LocalFree(sid);
    if (!found) return L"?";
    return qualified && domain[0] != L'\0' ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

namespace {

// This process and every child it starts (the configurator above all) in
// one job that ends them all when this process ends, however it ends: a
// child left running would write on after its run is gone. The handle stays
// open for the process's life; on a Windows older than 8 a process already
// in a job cannot join another, and the run goes on.
void join_job() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        std::printf("No job object (%lu): a child may outlive a killed run.\n", GetLastError());
        CloseHandle(job);
    }
}

// --save, --restore and --release: the copy of the shared keys taken, put
// back (and kept), and given back for good, around the build's real
// installers under Wine (tests/installer.sh), which write the machine's
// keys for real. The tests themselves never need it; on Windows it refuses.
int machine_command(const char* option) {
    if (!on_wine()) {
        std::printf("%s is for the build's Wine prefixes: on Windows the tests change no key of the machine's, so "
                    "there is nothing to save or put back. Nothing was changed.\n",
                    option);
        return 2;
    }
    if (std::strcmp(option, "--save") == 0) {
        const bool left = machine_copy_trusted();
        const LONG status = machine_save();
        if (status != ERROR_SUCCESS) {
            std::printf("--save: the machine's keys could not be saved (error %ld).\n", status);
            return 1;
        }
        std::printf(left ? "--save: a copy left by a run that was killed was put back, and is kept.\n"
                         : "--save: the machine's keys are saved.\n");
        return 0;
    }
    if (std::strcmp(option, "--restore") == 0) {
        const LONG status = machine_restore();
        if (status != ERROR_SUCCESS) {
            std::printf("--restore: the machine's keys could not be put back (error %ld).\n", status);
            return 1;
        }
        std::printf("--restore: the machine's keys are as the copy has them; the copy is kept.\n");
        return 0;
    }
    if (std::strcmp(option, "--place-sentinels") == 0) return place_sentinels();
    if (std::strcmp(option, "--check-sentinels") == 0) return check_sentinels();
    if (std::strcmp(option, "--key-times") == 0) return print_key_times();
    const LONG status = machine_release();
    if (status != ERROR_SUCCESS) {
        std::printf("--release: the machine's keys could not be put back (error %ld); the copy in "
                    "HKLM\\%s is kept for the next run.\n",
                    status, kSavedKey);
        return 1;
    }
    std::printf("--release: the machine's keys are as they were, and the copy is gone.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    join_job();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        for (const char* option : {"--save", "--restore", "--release", "--place-sentinels", "--check-sentinels",
                                   "--key-times"}) {
            if (std::strcmp(a, option) == 0) return machine_command(a);
        }
        if (std::strcmp(a, "--one-run") == 0) {
            // The script's path in UTF-16: its folder may be beyond the ANSI code page.
            int count = 0;
            wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
            const bool pause = wide != nullptr && i + 2 < count && std::wcscmp(wide[i + 2], L"--pause") == 0;
            const int status = wide != nullptr && i + 1 < count ? one_run(wide[i + 1], pause) : 2;
            if (wide != nullptr) LocalFree(wide);
            return status;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!begin_process_machine()) return 1;
    const int status = RUN_ALL_TESTS();
    end_process_machine();
    return status;
}

void VtlTest::SetUp() {
    ASSERT_NE(vtl_module(), nullptr) << "VTLSetup.dll not loaded";
    if (needs_machine()) {
        VTL_NEEDS_MACHINE();
        clear_process_machine();
    }
    ASSERT_TRUE(boxhook_start());
}

void VtlTest::TearDown() {
    boxhook_stop();
    EXPECT_TRUE(boxhook_take().empty()) << "a message box no test expected";
    if (needs_machine() && machine_writable()) clear_process_machine();
}

void VtlTest::expect_one_box(const std::string& text, HWND owner) {
    const std::vector<SeenBox> seen = boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, text);
    EXPECT_EQ(seen[0].caption, "Tavrosen Vantelio");
    EXPECT_EQ(seen[0].owner, owner);
}

HWND test_window() {
    static HWND window = CreateWindowExA(0, "STATIC", "vtl tests", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                         nullptr, nullptr, nullptr);
    return window;
}

void put_prerequisites() {
    put_dword("SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters", "MajorVersion", 6);
    put_text("Software\\Microsoft\\.NETFramework\\policy\\v2.0", "50727", "50727-50727");
    put_text("Software\\Microsoft\\DataAccess", "FullInstallVer", "2.81.1117.0");
}

void delete_prerequisites() {
    delete_tree("SYSTEM\\CurrentControlSet\\Services\\W3SVC");
    delete_tree("SYSTEM\\CurrentControlSet\\Services\\WMSVC");
    delete_tree("Software\\Microsoft\\.NETFramework");
    delete_tree("Software\\Microsoft\\DataAccess");
}

void make_file(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
}

std::wstring program_folder() {
    wchar_t self[32768];
    std::wstring path(self, GetModuleFileNameW(nullptr, self, 32768));
    return path.erase(path.find_last_of(L'\\') + 1);
}

std::wstring widen(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}

