#include "tests/win32/harness.h"

#include <sddl.h>

#include <cstring>

HMODULE vtl_module() {
    static HMODULE module = LoadLibraryA("VTLSetup.dll");
    return module;
}

void* vtl_export(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(vtl_module(), name));
}

namespace {

// The slot in VTLSetup.dll's import address table that holds dll!function.
void** import_slot(const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(vtl_module());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
                return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

void* swap_import(const char* dll, const char* function, void* replacement) {
    void** slot = import_slot(dll, function);
    if (slot == nullptr) {
        ADD_FAILURE() << "VTLSetup.dll does not import " << dll << "!" << function;
        return nullptr;
    }
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    void* previous = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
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
    if (import_slot(dll, function) != nullptr) return swap_import(dll, function, spy);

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
    const LONG status = RegDeleteTreeA(HKEY_LOCAL_MACHINE, path);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
        return;
    }
    ADD_FAILURE() << "cannot delete " << path << ": " << status;
}

namespace {
HKEY create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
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
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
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
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void set_key_read_only(const char* path, bool read_only) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, WRITE_DAC | READ_CONTROL, &key), ERROR_SUCCESS) << path;
    const char* sddl = read_only ? "D:P(A;OICI;KR;;;WD)" : "D:P(A;OICI;KA;;;WD)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
    LocalFree(sd);
    RegCloseKey(key);
}

void VtlTest::SetUp() {
    ASSERT_NE(vtl_module(), nullptr) << "VTLSetup.dll not loaded";
    delete_tree(kVendorKey);
    ASSERT_TRUE(boxhook_start());
}

void VtlTest::TearDown() {
    boxhook_stop();
    EXPECT_TRUE(boxhook_take().empty()) << "a message box no test expected";
    delete_tree(kVendorKey);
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

std::wstring widen(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return wide;
}
