// The soak: every export called over and over, its failure paths and their
// boxes included (answered by the watcher), after a warm-up; the process must
// then hold no more handles, heap blocks or private memory than before.
// VTL_SOAK_CALLS sets the calls per export: make soak runs 10000, make test
// a short run. The figures are printed either way.
#include "tests/win32/harness.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kCaption[] = "Tavrosen Vantelio";
constexpr char kW3svc[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC";
constexpr char kDotnet[] = "Software\\Microsoft\\.NETFramework";
constexpr char kMdac[] = "Software\\Microsoft\\DataAccess";

// What Wine itself adds, measured here: on first use one handle, one page
// of private memory and three heap blocks, all in the warm-up; after it
// nothing, over 100, 1000 and 10000 calls per export alike. Handles and heap
// blocks must therefore not grow at all under Wine. Private bytes count
// whole pages, the test's own C runtime heap among them: 16 pages allow for
// one heap growing a step on another machine, while a small block left per
// call passes that in the long soak and shows in the heap blocks at once.
// Windows keeps caches of its own that may grow a little in a run (the
// shell's, the security calls' name lookups): a few handles and blocks, far
// below the 100 calls per export of the shortest soak, where a leak in one
// of the six cases of an export still shows as 17 or more.
const OnEach<long> kHandleSlack{0, 8};
const OnEach<long> kHeapBlockSlack{0, 16};
const OnEach<long long> kPrivateSlack{16 * 4096, 64 * 4096};

// ---- what the process holds

// Committed private pages, summed over the address space: Wine leaves
// PrivateUsage of GetProcessMemoryInfo at 0.
long long private_bytes() {
    long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const BYTE* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<long long>(region.RegionSize);
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// What the process holds at one moment. Heap blocks: those in use on the
// process heap, where the DLL's own allocations and those of the security
// and shell calls live (the test's C runtime keeps a heap of its own); one
// block left per call shows there even in a short run.
struct Held {
    long handles;
    long long private_bytes;
    long heap_blocks;
    long long heap_bytes;
};

Held held() {
    Held now{process_handle_count(), private_bytes(), 0, 0};
    HANDLE heap = GetProcessHeap();
    if (!HeapLock(heap)) return Held{now.handles, now.private_bytes, -1, -1};
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
            ++now.heap_blocks;
            now.heap_bytes += entry.cbData;
        }
    }
    HeapUnlock(heap);
    return now;
}

void print_change(const char* what, const Held& from, const Held& to) {
    std::printf("%s: handles %ld -> %ld, private bytes %lld -> %lld (%+lld), heap blocks %ld -> %ld (%lld -> %lld "
                "bytes)\n",
                what, from.handles, to.handles, from.private_bytes, to.private_bytes,
                to.private_bytes - from.private_bytes, from.heap_blocks, to.heap_blocks, from.heap_bytes,
                to.heap_bytes);
}

// ---- the configurator's launch

// Most uninstalls launch nothing real: the DLL's ShellExecuteExA is swapped
// for a stand-in that hands back a duplicate of a real process that has
// already ended (the DLL must close it) after storing the report as the
// configurator would. Every swap of the launch is in this section.
enum class Launch { real, report_success, report_failure, report_nothing, no_process };
Launch g_launch = Launch::real;
HANDLE g_ended = nullptr;
DWORD g_real_last_error = 0;
decltype(&ShellExecuteExA) g_real_shell_execute = nullptr;

BOOL WINAPI stand_in_shell_execute(SHELLEXECUTEINFOA* info) {
    if (g_launch == Launch::real) {
        const BOOL ok = g_real_shell_execute(info);
        g_real_last_error = GetLastError();
        return ok;
    }
    if (g_launch != Launch::report_nothing && g_launch != Launch::no_process) {
        put_text(kProductKey, "VTL_Install_Result", g_launch == Launch::report_success ? "1" : "0");
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(33);
    info->hProcess = nullptr;
    if (g_launch != Launch::no_process) {
        DuplicateHandle(GetCurrentProcess(), g_ended, GetCurrentProcess(), &info->hProcess, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    return TRUE;
}

bool start_stand_in() {
    char command[] = "cmd.exe /c exit 0";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    g_ended = process.hProcess;
    g_real_shell_execute = watch_call<decltype(&ShellExecuteExA)>("SHELL32.dll", "ShellExecuteExA", stand_in_shell_execute);
    return g_real_shell_execute != nullptr;
}

void stop_stand_in() {
    if (g_real_shell_execute != nullptr) {
        watch_call("SHELL32.dll", "ShellExecuteExA", g_real_shell_execute);
    }
    g_real_shell_execute = nullptr;
    if (g_ended != nullptr) CloseHandle(g_ended);
    g_ended = nullptr;
}

// ---- the cases

struct Box {
    std::string caption;  // empty: any
    std::string text;
    bool whole;  // false: the box's text starts with text (Wine's own, or a code that varies)
};

struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<int()> call;
    int expected;  // the result; kAnyError: any but 0 (SetDirAccess's codes come from Wine)
    std::function<std::vector<Box>()> boxes;  // asked after the call
    // The real HKLM, for a child process that reads or writes it (the real
    // configurator); every other case runs against a scratch HKLM, so the
    // machine's own IIS, .NET and MDAC keys are never deleted.
    bool real_machine = false;
    // Puts back what prepare changed that is not a value: an access list.
    std::function<void()> undo = nullptr;
};
constexpr int kAnyError = -1;

// An export's cases, taken in turn; now and then (every kRareEvery-th
// round) one of rare instead: the real configurator's launch.
struct Export {
    std::vector<Case> cases;
    std::vector<Case> rare;
};
constexpr long kRareEvery = 20;

std::vector<Box> none() { return {}; }

std::string temp_dir(const char* leaf) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + leaf + " " + std::to_string(GetCurrentProcessId());
}

int call(const char* name, std::initializer_list<unsigned> args) { return call_export(name, args).result; }

long calls_per_export() {
    const char* text = std::getenv("VTL_SOAK_CALLS");
    const long calls = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return calls > 0 ? calls : 100;
}

class Soak : public VtlTest {
protected:
    void SetUp() override {
        VtlTest::SetUp();
        dir_ = temp_dir("Vantelio soak");
        empty_dir_ = temp_dir("Vantelio soak without configurator");
        for (const std::string& d : {dir_, empty_dir_}) CreateDirectoryA(d.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((program_folder() + L"VTLDBConfig.exe").c_str(), widen(dir_ + "\\VTLDBConfig.exe").c_str(),
                              FALSE));
        make_file(dir_ + "\\Web.config");
        ASSERT_TRUE(start_stand_in());
    }
    void TearDown() override {
        scratch_.reset();
        stop_stand_in();
        for (const char* name : {"DbConfigure", "Web.config", "VTLDBConfig.exe", "VTLDBConfig.received"}) {
            DeleteFileA((dir_ + "\\" + name).c_str());
            DeleteFileA((empty_dir_ + "\\" + name).c_str());
        }
        RemoveDirectoryA(dir_.c_str());
        RemoveDirectoryA(empty_dir_.c_str());
        VtlTest::TearDown();
    }

    // An installation in dir, its marker in place; version null: none recorded.
    static void install(const std::string& dir, const char* version) {
        make_file(dir + "\\DbConfigure");
        put_text(kProductKey, "VTL_Install_Path", dir + "\\");
        if (version != nullptr) put_text(kProductKey, "VTL_Version", version);
    }

    // One call of the case, checked; false (with the failure added) when
    // the result or the boxes are not what they must be.
    bool run(const Case& c, long round) {
        if (c.real_machine) {
            scratch_.reset();
        } else if (!scratch_) {
            scratch_.emplace();
            if (!scratch_->active) return false;
        }
        // The machine's own vendor key stays; the scratch one goes whole.
        delete_tree(c.real_machine ? kProductKey : kVendorKey);
        c.prepare();
        const int result = c.call();
        if (c.undo) c.undo();
        const std::vector<SeenBox> seen = boxes();
        const std::vector<Box> expected = c.boxes();
        bool ok = c.expected == kAnyError ? result != 0 : result == c.expected;
        ok = ok && seen.size() == expected.size();
        for (size_t i = 0; ok && i < seen.size(); ++i) {
            ok = (expected[i].caption.empty() || seen[i].caption == expected[i].caption) &&
                 (expected[i].whole ? seen[i].text == expected[i].text : seen[i].text.rfind(expected[i].text, 0) == 0);
        }
        // Windows' delete needs DELETE on every key: one left read-only
        // would fail every later round's clean-up there.
        HKEY product = nullptr;
        const LONG open = open_machine_key(kProductKey, KEY_ALL_ACCESS, &product);
        if (product != nullptr) RegCloseKey(product);
        if (open != ERROR_SUCCESS && open != ERROR_FILE_NOT_FOUND) {
            ADD_FAILURE() << c.what << ", round " << round << ": the record's key is left without full access (" << open
                          << ")";
            ok = false;
        }
        if (!ok) {
            std::string shown;
            for (const SeenBox& b : seen) shown += " [" + b.caption + ": " + b.text + "]";
            ADD_FAILURE() << c.what << ", round " << round << ": result " << result << ", boxes" << shown;
        }
        return ok;
    }

    std::vector<Export> exports();

    std::string dir_, empty_dir_;
    std::optional<ScratchMachine> scratch_;
};

std::vector<Export> Soak::exports() {
    const HWND window = test_window();
    const unsigned owner = arg(window);
    const std::string dir = dir_, empty = empty_dir_;
    auto ours = [](std::string text) { return std::vector<Box>{{kCaption, std::move(text), true}}; };
    auto check_environment = [owner] { return call("CheckEnvironment", {owner, 0xdeadbeef, 1, 2, 3}); };
    auto uninstall = [owner] { return call("VTLUnInstall", {owner, 0xdeadbeef, 1, 2, 3}); };
    auto uninstall_with = [=](Launch launch, const std::string& where) {
        return [=] {
            g_launch = launch;
            install(where, nullptr);
        };
    };
    const std::string launch_failed = "Error :calling VTLDBConfig.exe failed. \nSystem error code: ";
    const std::string wait_failed = "Error:calling VTLDBConfig.exe failed.\nSystem error code: 6.";
    const std::wstring folder = widen(dir), missing = widen(dir + "\\missing");
    auto set_dir_access = [](const std::wstring& f, const std::wstring& account) {
        return [f, account] { return call("SetDirAccess", {arg(f.c_str()), arg(account.c_str())}); };
    };
    const std::wstring users = account_name("S-1-5-32-545");
    // SetEntriesInAcl's answer for a name it cannot map.
    const int unknown_account = static_cast<int>(OnEach<DWORD>{ERROR_INVALID_PARAMETER, ERROR_NONE_MAPPED}.here());

    return {
        {{
            {"CheckEnvironment: everything there", put_prerequisites, check_environment, 1, none},
            {"CheckEnvironment: no IIS", [] { put_prerequisites(); delete_tree(kW3svc); }, check_environment, 0,
             [=] { return ours("IIS 5 or later cannot be found. Please install first!"); }},
            {"CheckEnvironment: no .NET 2.0", [] { put_prerequisites(); delete_tree(kDotnet); }, check_environment,
             0, [=] { return ours("Microsoft.NET Framework 2.0 cannot be found. Please install first!"); }},
            {"CheckEnvironment: MDAC 2.5",
             [] { put_prerequisites(); put_text(kMdac, "FullInstallVer", "2.5"); }, check_environment, 0,
             [=] { return ours("MDAC 2.6 or later cannot be found. Please install first!"); }},
            {"CheckEnvironment: newer version",
             [=] { put_prerequisites(); install(dir, "3.4"); }, check_environment, 0,
             [=] {
                 return ours("Newly version of Tavrosen Vantelio has already been installed. The installation "
                             "will be canceled.");
             }},
            {"CheckEnvironment: unreadable version", [=] { put_prerequisites(); install(dir, nullptr); },
             check_environment, 0, none},
        }},
        {{
            {"SetProductInfo: stored", [] {},
             [=] { return call("SetProductInfo", {0, 0, 0, arg(dir.c_str()), 0}); }, 1, none},
            {"SetProductInfo: null", [] {}, [] { return call("SetProductInfo", {0, 0, 0, 0, 0}); }, 0, none},
            {"SetProductInfo: read-only key",
             [] {
                 put_text(kProductKey, "VTL_Install_Path", "C:\\Old");
                 set_key_read_only(kProductKey, true);
             },
             [=] { return call("SetProductInfo", {0, 0, 0, arg(dir.c_str()), 0}); }, 0, none, false,
             [] { set_key_read_only(kProductKey, false); }},
        }},
        {{
            {"VTLUnInstall: configurator reports success", uninstall_with(Launch::report_success, dir), uninstall,
             1, none},
            {"VTLUnInstall: configurator reports failure", uninstall_with(Launch::report_failure, dir), uninstall,
             0, none},
            {"VTLUnInstall: configurator reports nothing", uninstall_with(Launch::report_nothing, dir), uninstall,
             0, none},
            {"VTLUnInstall: no record", [] {}, uninstall, 0,
             [=] { return ours("Installation directory cannot be found, the uninstall will be canceled."); }},
            {"VTLUnInstall: no configurator", uninstall_with(Launch::real, empty), uninstall, 0,
             [=] {
                 // The shell's own box first: the DLL does not ask it to keep
                 // quiet. Wine's words are known; Windows' are its language's.
                 return std::vector<Box>{
                     on_wine() ? Box{"Error", "File not found.", false} : Box{"", "", false},
                     {kCaption, launch_failed + std::to_string(static_cast<int>(g_real_last_error)) + ".", true}};
             }},
            {"VTLUnInstall: launch without a process", uninstall_with(Launch::no_process, dir), uninstall, 0,
             [=] { return ours(wait_failed); }},
         },
         {
             {"VTLUnInstall: the real configurator", uninstall_with(Launch::real, dir), uninstall, 1, none, true},
         }},
        {{
            {"CheckResult: pending 1", [] { put_text(kProductKey, "VTL_Install_Result", "1"); },
             [] { return call("CheckResult", {0, 0, 0, 0, 0}); }, 1, none},
            {"CheckResult: pending 0", [] { put_text(kProductKey, "VTL_Install_Result", "0"); },
             [] { return call("CheckResult", {0, 0, 0, 0, 0}); }, 0, none},
            {"CheckResult: none", [] {}, [] { return call("CheckResult", {0, 0, 0, 0, 0}); }, 0, none},
        }},
        {{
            {"ClearProductInfo: a record", [=] { install(dir, "3.3.4"); },
             [] { return call("ClearProductInfo", {0, 0, 0, 0, 0}); }, 1, none},
            {"ClearProductInfo: another product stays", [] { put_text("Software\\Tavrosen\\Other", "x", "y"); },
             [] { return call("ClearProductInfo", {0, 0, 0, 0, 0}); }, 1, none},
        }},
        {{
            {"IsVTLInstalled: installed", [=] { install(dir, nullptr); }, [] { return call("IsVTLInstalled", {0}); },
             1, none},
            {"IsVTLInstalled: no Web.config", [=] { install(empty, nullptr); },
             [] { return call("IsVTLInstalled", {0}); }, 0, none},
        }},
        {{
            {"SaveResult: stored", [] {}, [] { return call("SaveResult", {arg("1")}); }, 0, none},
            {"SaveResult: null", [] {}, [] { return call("SaveResult", {0}); }, 0, none},
        }},
        {{
            {"SetDirAccess: granted", [] {}, set_dir_access(folder, users), 0, none},
            {"SetDirAccess: unknown account", [] {}, set_dir_access(folder, L"NoSuchAccount-vtl"), unknown_account,
             [=] { return ours("NoSuchAccount-vtlcan not be found! Granting permissions on local folders Failed."); }},
            // Wine fails the read without setting the last error: the code varies.
            {"SetDirAccess: missing folder", [] {}, set_dir_access(missing, users), kAnyError,
             [] {
                 return std::vector<Box>{
                     {kCaption, "Error calling GetNamedSecurityInfo.\nSystem error code: ", false}};
             }},
        }},
    };
}

TEST_F(Soak, EveryExportManyTimesLeavesNoHandleNorMemoryBehind) {
    const long calls = calls_per_export();
    const std::vector<Export> table = exports();
    long real_launches = 0;
    // Each round calls every export once.
    auto round_of_calls = [&](long round) {
        for (const Export& e : table) {
            const bool rare = !e.rare.empty() && round % kRareEvery == kRareEvery - 1;
            const std::vector<Case>& cases = rare ? e.rare : e.cases;
            if (!run(cases[static_cast<size_t>(round) % cases.size()], round)) return false;
            real_launches += rare ? 1 : 0;
        }
        return true;
    };

    // The warm-up takes every case, the real launch included, twice over:
    // Wine loads and caches what the first boxes and launches need.
    constexpr long kWarmUp = 2 * kRareEvery;
    const Held start = held();
    for (long round = 0; round < kWarmUp; ++round) ASSERT_TRUE(round_of_calls(round));
    real_launches = 0;

    const Held before = held();
    const ULONGLONG begun = GetTickCount64();
    for (long round = 0; round < calls; ++round) ASSERT_TRUE(round_of_calls(round));
    const double seconds = static_cast<double>(GetTickCount64() - begun) / 1000.0;
    const Held after = held();

    std::printf("soak: %ld calls of each of the %u exports in %.1f s (VTLUnInstall: %ld real launches of the "
                "configurator)\n",
                calls, static_cast<unsigned>(table.size()), seconds, real_launches);
    print_change("warm-up", start, before);
    print_change("soak", before, after);
    ASSERT_GT(before.handles, 0) << "no handle count";
    EXPECT_LE(after.handles - before.handles, kHandleSlack.here());
    EXPECT_LE(after.private_bytes - before.private_bytes, kPrivateSlack.here());
    EXPECT_LE(after.heap_blocks - before.heap_blocks, kHeapBlockSlack.here());
}

}  // namespace
