// VTLDBConfig.exe: a stand-in for the database configurator that VTLUnInstall
// starts from the installation directory. There is no database: it checks
// its parameter text, waits if told to and reports in the product record as
// the real configurator would.
//
//   VTLDBConfig.exe uninstall;;<window>;;<dir>;;<dir>;;<dir>;;<dir>
//   VTLDBConfig.exe install;;<window>;;<dir>
//
// The install mode is this stand-in's own, for the example installers: on
// success it creates the DbConfigure marker in <dir>, as a configured
// database would leave it, before it reports.
//
// Test settings, in VTLDBConfig.test beside the program, one key=value a line:
//   outcome=success|failure|none   report "1", report "0", or store nothing
//                                  (success when the file or the line is missing)
//   delay=N                        sleep N milliseconds before reporting
// The parameter text received is written, byte for byte, to
// VTLDBConfig.received beside the program. When the environment names a file
// in VTLDBCONFIG_RUNS, every run also appends its parameter text there, a
// line each: the one record of the runs that survives the uninstall that
// removes VTLDBConfig.received (the installers' processes pass the
// environment on to the configurator under Wine).
//
// Exit code: 0 reported success, 1 reported failure or nothing, 2 refused the
// parameter text (and reported failure).
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kProductKey[] = "Software\\Tavrosen\\Vantelio";
constexpr char kResultValue[] = "VTL_Install_Result";

// The command line past the program's own path. Read raw: a C runtime would
// split the unquoted directories at their blanks.
std::string parameter_text() {
    const char* p = GetCommandLineA();
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return fields;
        start = at + separator.size();
    }
}

std::string beside_me(const char* name) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n < sizeof path ? n : 0);
    const std::size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    return dir + name;
}

struct Settings {
    std::string outcome = "success";
    DWORD delay_ms = 0;
};

// The whole file, or nothing when it cannot be read. Plain Win32 file calls:
// iostreams would make this small program a megabyte.
std::string read_file(const std::string& path) {
    std::string data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return data;
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) data.append(buffer, n);
    CloseHandle(h);
    return data;
}

void write_file(const std::string& path, const std::string& data) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
}

void append_run(const std::string& text) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("VTLDBCONFIG_RUNS", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
}

Settings read_settings() {
    Settings settings;
    for (std::string line : split(read_file(beside_me("VTLDBConfig.test")), "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "outcome") settings.outcome = value;
        if (key == "delay") settings.delay_ms = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    }
    return settings;
}

// Stored as SaveResult stores it: REG_SZ, counted without a terminator.
void report(const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, kResultValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text));
    RegCloseKey(key);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string text = parameter_text();
    write_file(beside_me("VTLDBConfig.received"), text);
    append_run(text);
    const std::vector<std::string> fields = split(text, ";;");
    const bool uninstall = fields.size() == 6 && fields[0] == "uninstall";
    const bool install = fields.size() == 3 && fields[0] == "install" && !fields[2].empty();
    if (!uninstall && !install) {
        report("0");
        return 2;
    }
    const Settings settings = read_settings();
    if (settings.delay_ms > 0) Sleep(settings.delay_ms);
    if (settings.outcome == "none") return 1;
    if (settings.outcome == "success") {
        if (install) {
            const std::string marker = fields[2] + "\\DbConfigure";
            HANDLE h = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                report("0");
                return 1;
            }
            CloseHandle(h);
        }
        report("1");
        return 0;
    }
    report("0");
    return 1;
}
