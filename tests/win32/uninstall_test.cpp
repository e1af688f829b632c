// VTLUnInstall under Wine: the real DLL starts the real stand-in configurator
// from an installation directory whose path has blanks.
#include <objbase.h>
#include <shellapi.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/win32/harness.h"

namespace {

constexpr char kLookupMessage[] = "Installation directory cannot be found, the uninstall will be canceled.";
const std::string kLaunchHead = "Error :calling VTLDBConfig.exe failed. \nSystem error code: ";

// What the DLL handed to ShellExecuteExA, and what the real call answered.
struct SeenLaunch {
    bool called;
    SHELLEXECUTEINFOA before;
    std::string verb, file, parameters;
    BOOL result;
    DWORD last_error;
};
SeenLaunch g_launch;
decltype(&ShellExecuteExA) g_real_shell_execute = nullptr;

BOOL WINAPI watch_shell_execute(SHELLEXECUTEINFOA* info) {
    g_launch.called = true;
    g_launch.before = *info;
    g_launch.verb = info->lpVerb ? info->lpVerb : "(null)";
    g_launch.file = info->lpFile ? info->lpFile : "(null)";
    g_launch.parameters = info->lpParameters ? info->lpParameters : "(null)";
    g_launch.result = g_real_shell_execute(info);
    g_launch.last_error = GetLastError();
    SetLastError(g_launch.last_error);  // as the DLL would have found it
    return g_launch.result;
}

// The modules the DLL loads, and the one it is to be refused (none: null).
std::vector<std::string> g_loads;
const char* g_refused_module = nullptr;
decltype(&LoadLibraryA) g_real_load_library = nullptr;

HMODULE WINAPI watch_load_library(LPCSTR name) {
    g_loads.push_back(name);
    const size_t leaf = g_loads.back().find_last_of('\\') + 1;
    if (g_refused_module != nullptr && lstrcmpiA(name + leaf, g_refused_module) == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return g_real_load_library(name);
}

// The DLL's COM calls, counted on the way to the real ones.
struct SeenCom {
    std::vector<DWORD> init_flags;
    int uninits;
};
SeenCom g_com;
decltype(&CoInitializeEx) g_real_co_initialize = nullptr;
decltype(&CoUninitialize) g_real_co_uninitialize = nullptr;

HRESULT WINAPI watch_co_initialize(LPVOID reserved, DWORD flags) {
    g_com.init_flags.push_back(flags);
    return g_real_co_initialize(reserved, flags);
}

void WINAPI watch_co_uninitialize() {
    ++g_com.uninits;
    g_real_co_uninitialize();
}

template <typename Fn>
void watch(const char* dll, const char* function, Fn spy, Fn* real) {
    *real = watch_call(dll, function, spy);
    ASSERT_NE(*real, nullptr) << function;
}

template <typename Fn>
void unwatch(const char* dll, const char* function, Fn real) {
    if (real != nullptr) watch_call(dll, function, real);
}

std::string decimal(HWND window) { return std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(window))); }

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Uninstall : public VtlTest {
protected:
    void SetUp() override {
        VtlTest::SetUp();
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
        dir_ = std::string(temp) + leaf();
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;  // TEMP is this run's own: never there before
        ASSERT_TRUE(
            CopyFileW((program_folder() + L"VTLDBConfig.exe").c_str(), widen(path("VTLDBConfig.exe")).c_str(), FALSE));

        g_launch = SeenLaunch{};
        g_com = SeenCom{};
        g_loads.clear();
        g_refused_module = nullptr;
        watch("SHELL32.dll", "ShellExecuteExA", &watch_shell_execute, &g_real_shell_execute);
        watch("ole32.dll", "CoInitializeEx", &watch_co_initialize, &g_real_co_initialize);
        watch("ole32.dll", "CoUninitialize", &watch_co_uninitialize, &g_real_co_uninitialize);
        watch("KERNEL32.dll", "LoadLibraryA", &watch_load_library, &g_real_load_library);
    }
    void TearDown() override {
        unwatch("SHELL32.dll", "ShellExecuteExA", g_real_shell_execute);
        unwatch("ole32.dll", "CoInitializeEx", g_real_co_initialize);
        unwatch("ole32.dll", "CoUninitialize", g_real_co_uninitialize);
        unwatch("KERNEL32.dll", "LoadLibraryA", g_real_load_library);
        SetFileAttributesA(path("DbConfigure").c_str(), FILE_ATTRIBUTE_NORMAL);
        for (const char* name : {"DbConfigure", "VTLDBConfig.exe", "VTLDBConfig.test", "VTLDBConfig.received"}) {
            DeleteFileA(path(name).c_str());
        }
        EXPECT_TRUE(RemoveDirectoryA(dir_.c_str())) << dir_;
        VtlTest::TearDown();
    }

    // The installation directory's own name, below the temporary folder.
    virtual std::string leaf() const { return "Tavrosen Vantelio " + std::to_string(GetCurrentProcessId()); }
    std::string path(const char* name) const { return dir_ + "\\" + name; }
    void record() { put_text(kProductKey, "VTL_Install_Path", dir_ + "\\"); }  // trailing backslash is trimmed
    void settings(const std::string& lines) { std::ofstream(path("VTLDBConfig.test")) << lines; }
    void read_only_marker() {
        std::ofstream(path("DbConfigure")).put('x');
        ASSERT_TRUE(SetFileAttributesA(path("DbConfigure").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    std::string received() const {
        std::ifstream in(path("VTLDBConfig.received"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string expected_parameters(HWND window) const {
        return "uninstall;;" + decimal(window) + ";;" + dir_ + ";;" + dir_ + ";;" + dir_ + ";;" + dir_;
    }
    int uninstall(HWND window) {
        const Called c = call_export("VTLUnInstall", {arg(window), 0xdeadbeef, 1, 2, 3});
        EXPECT_EQ(c.left, 0) << "not stdcall";
        return c.result;
    }
    // The launch record as the DLL filled it: the named fields, every other zero.
    void expect_launch_record(HWND window, const std::string& parameters) {
        ASSERT_TRUE(g_launch.called);
        SHELLEXECUTEINFOA rest = g_launch.before;
        EXPECT_EQ(rest.cbSize, 60u);
        EXPECT_EQ(rest.fMask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
        EXPECT_EQ(rest.hwnd, window);
        EXPECT_EQ(g_launch.verb, "open");
        EXPECT_EQ(g_launch.file, path("VTLDBConfig.exe"));
        EXPECT_EQ(g_launch.parameters, parameters);
        EXPECT_EQ(rest.lpDirectory, nullptr);
        EXPECT_EQ(rest.nShow, SW_SHOW);
        rest.cbSize = 0;
        rest.fMask = 0;
        rest.hwnd = nullptr;
        rest.lpVerb = rest.lpFile = rest.lpParameters = nullptr;
        rest.nShow = 0;
        static const SHELLEXECUTEINFOA zero{};
        EXPECT_EQ(std::memcmp(&rest, &zero, sizeof rest), 0) << "a field that should be zero is not";
    }

    std::string dir_;
};

std::string system_folder() {
    char folder[MAX_PATH];
    return std::string(folder, GetSystemDirectoryA(folder, sizeof folder));
}

TEST_F(Uninstall, SuccessDeletesTheReadOnlyMarkerAndTheRecord) {
    record();
    read_only_marker();
    EXPECT_EQ(uninstall(test_window()), 1);
    // The shell and COM come from the system folder by full path, bound
    // for the launch: nothing is looked for in the host's folder.
    const std::vector<std::string> loads = {system_folder() + "\\shell32.dll", system_folder() + "\\ole32.dll"};
    EXPECT_EQ(g_loads, loads);
    EXPECT_EQ(g_com.init_flags, std::vector<DWORD>{COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE});
    EXPECT_EQ(g_com.uninits, 1);
    expect_launch_record(test_window(), expected_parameters(test_window()));
    EXPECT_EQ(received(), expected_parameters(test_window()));
    EXPECT_FALSE(exists(path("DbConfigure")));
    // The record; that an empty vendor key goes with it is Record's (the
    // machine may hold other products there).
    EXPECT_FALSE(key_exists(kProductKey));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Uninstall, FailureOrNoReportKeepsRecordAndMarker) {
    for (const char* outcome : {"outcome=failure\n", "outcome=none\n"}) {
        SCOPED_TRACE(outcome);
        record();
        read_only_marker();
        settings(outcome);
        // Left by an earlier run: it must not pass for this run's report.
        put_text(kProductKey, "VTL_Install_Result", "1");
        EXPECT_EQ(uninstall(nullptr), 0);
        expect_launch_record(nullptr, expected_parameters(nullptr));
        EXPECT_EQ(received(), expected_parameters(nullptr));
        EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), dir_ + "\\");
        EXPECT_FALSE(read_value(kProductKey, "VTL_Install_Result").has_value());
        EXPECT_TRUE(exists(path("DbConfigure")));
        EXPECT_TRUE(boxes().empty());
    }
}

TEST_F(Uninstall, MissingConfiguratorShowsTheLaunchFailureAfterTheShellsOwnBox) {
    ASSERT_TRUE(DeleteFileA(path("VTLDBConfig.exe").c_str()));
    record();
    read_only_marker();
    EXPECT_EQ(uninstall(test_window()), 0);
    expect_launch_record(test_window(), expected_parameters(test_window()));
    const std::vector<SeenBox> seen = boxes();
    ASSERT_EQ(seen.size(), 2u);
    // The shell's own box comes first, as the flag that suppresses it is not
    // set, owned by the window. Wine's is captioned "Error" and its text
    // comes from FormatMessage, line break included; Windows words its own
    // in the system's language, so there only its place and owner count.
    EXPECT_EQ(seen[0].owner, test_window());
    if (on_wine()) {
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].text.rfind("File not found.", 0), 0u) << seen[0].text;
    }
    EXPECT_EQ(seen[1].owner, nullptr);
    EXPECT_EQ(seen[1].caption, "Tavrosen Vantelio");
    // Wine leaves 0 as the last error after its box (Windows: 2).
    EXPECT_EQ(seen[1].text, kLaunchHead + std::to_string(static_cast<int>(g_launch.last_error)) + ".");
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), dir_ + "\\");
    EXPECT_TRUE(exists(path("DbConfigure")));
}

TEST_F(Uninstall, ModuleThatCannotBeLoadedIsALaunchFailureThatTouchesNothing) {
    // The shell's, and then COM's with the shell already bound.
    for (const char* refused : {"shell32.dll", "ole32.dll"}) {
        SCOPED_TRACE(refused);
        g_refused_module = refused;
        record();
        read_only_marker();
        put_text(kProductKey, "VTL_Install_Result", "1");
        EXPECT_EQ(uninstall(test_window()), 0);
        expect_one_box(kLaunchHead + std::to_string(ERROR_MOD_NOT_FOUND) + ".", nullptr);
        EXPECT_FALSE(g_launch.called);
        EXPECT_TRUE(g_com.init_flags.empty());
        EXPECT_EQ(g_com.uninits, 0);
        EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), dir_ + "\\");
        EXPECT_EQ(read_value(kProductKey, "VTL_Install_Result"), "1");
        EXPECT_TRUE(exists(path("DbConfigure")));
        delete_tree(kProductKey);
    }
}

TEST_F(Uninstall, NoRecordShowsTheLookupMessageOwnedByTheWindow) {
    EXPECT_EQ(uninstall(test_window()), 0);
    EXPECT_FALSE(g_launch.called);
    EXPECT_TRUE(g_loads.empty());
    expect_one_box(kLookupMessage, test_window());
}

ULONGLONG thread_cpu_ms() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;
}

TEST_F(Uninstall, WhileTheConfiguratorRunsTheCallerBlocksWithoutCpu) {
    record();
    settings("delay=1000\n");
    ULONGLONG cpu = thread_cpu_ms();
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(uninstall(nullptr), 1);
    const ULONGLONG wall = GetTickCount64() - start;
    const ULONGLONG waiting = thread_cpu_ms() - cpu;
    EXPECT_GE(wall, 950u) << "returned before the configurator ended";

    // What a polling wait would get over the same time on this machine,
    // however busy it is: a spin of the same length.
    cpu = thread_cpu_ms();
    const ULONGLONG spin_until = GetTickCount64() + wall;
    while (GetTickCount64() < spin_until) {
    }
    const ULONGLONG spinning = thread_cpu_ms() - cpu;
    ASSERT_GT(spinning, 0u) << "GetThreadTimes does not count this thread's time";
    EXPECT_LT(waiting, spinning / 2) << "the wait polls: " << waiting << " ms of CPU against " << spinning
                                     << " ms for a spin of " << wall << " ms";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Uninstall, HostsComStateIsLeftAsItWas) {
    // None, an apartment of the host's own, and a multithreaded one that the
    // DLL's apartment-threaded initialisation cannot join.
    for (int mode : {-1, int(COINIT_APARTMENTTHREADED), int(COINIT_MULTITHREADED)}) {
        SCOPED_TRACE(mode);
        if (mode >= 0) ASSERT_EQ(CoInitializeEx(nullptr, mode), S_OK);
        record();
        EXPECT_EQ(uninstall(nullptr), 1);
        // Probing with the host's mode: S_FALSE while the host's initialisation stands.
        const HRESULT probe = CoInitializeEx(nullptr, mode >= 0 ? mode : COINIT_APARTMENTTHREADED);
        EXPECT_EQ(probe, mode >= 0 ? S_FALSE : S_OK);
        CoUninitialize();
        if (mode >= 0) CoUninitialize();
    }
    EXPECT_TRUE(boxes().empty());
}

// Under code page 932 the directory ends in katakana SO, 83 5C: its trail
// byte is the backslash's code and must survive the trimming of trailing
// backslashes. This suite runs in a process of its own under a Japanese
// locale (tests/win32/cp932.sh), which skips it only on a machine where
// that locale is not generated.
class CodePage932 : public Uninstall {
protected:
    void SetUp() override {
        if (GetEnvironmentVariableA("VTL_NO_JA_LOCALE", nullptr, 0) != 0) {
            GTEST_SKIP() << "the ja_JP.UTF-8 locale is not generated here";
        }
        ASSERT_EQ(GetACP(), 932u) << "Wine did not take code page 932 from the Japanese locale";
        Uninstall::SetUp();
        set_up_ = true;
    }
    void TearDown() override {
        if (set_up_) Uninstall::TearDown();
    }
    std::string leaf() const override { return "Vantelio \x83\x5C"; }
    bool set_up_ = false;
};

TEST_F(CodePage932, TheTrailByteOfTheLastCharacterIsNoBackslash) {
    ASSERT_TRUE(IsDBCSLeadByte(0x83));
    record();  // "...\Vantelio <83 5C>\": only the last byte is a backslash
    read_only_marker();
    EXPECT_EQ(uninstall(nullptr), 1);
    EXPECT_EQ(g_launch.file, dir_ + "\\VTLDBConfig.exe");
    EXPECT_EQ(received(), expected_parameters(nullptr));
    EXPECT_FALSE(exists(path("DbConfigure")));
    // The record; that an empty vendor key goes with it is Record's (the
    // machine may hold other products there).
    EXPECT_FALSE(key_exists(kProductKey));
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
