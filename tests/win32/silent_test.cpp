// VTLSilent.dll, the companion of silent runs, around the real DLL's calls:
// each box answered at once by the companion alone, the export's result as
// after a click, one line per box in the host's buffer and log file, and
// nothing left hooked or loaded afterwards. The test's own box watcher is
// off here; a fallback timer answers a box the companion leaves open, so a
// fault fails the test instead of hanging it. HKLM is a scratch key: the
// DLL's probes find only what a test puts there, and the machine's own
// prerequisite keys are never touched. (The dialog-based C host is
// tests/silent/silent_host.c.)
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/win32/harness.h"
#include "tests/win32/import_slot.h"

namespace {

using Begin = int(WINAPI*)(const wchar_t*);
using End = int(WINAPI*)(const wchar_t*, wchar_t*, int);
using Result = int(WINAPI*)(const wchar_t*, const wchar_t*, int);

int g_fallback_answers = 0;
// The button the fallback clicks: a row that expects a box left for the host
// answers it this way and sees this answer.
int g_fallback_click = IDOK;

bool is_box(HWND window) {
    wchar_t cls[32];
    return GetClassNameW(window, cls, 32) > 0 && lstrcmpW(cls, L"#32770") == 0;
}

BOOL CALLBACK answer_open_box(HWND window, LPARAM) {
    if (is_box(window) && IsWindowVisible(window)) {
        ++g_fallback_answers;
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(g_fallback_click), 0);
    }
    return TRUE;
}

// Runs inside the box's own modal loop on this thread.
void CALLBACK fallback(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), answer_open_box, 0);
}

std::wstring beside_tests(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.rfind(L'\\') + 1) + name;
}

std::string utf8_file(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(none)";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// Exact UTF-8 or nothing: a byte sequence that is not (a surrogate encoded
// alone, a cut sequence) gives nullopt.
std::optional<std::wstring> from_utf8(const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    std::wstring out(bytes.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                      &out[0], static_cast<int>(out.size()));
    if (n <= 0) return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<std::string> split_crlf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(bytes.substr(at, end - at));
    }
    if (at != bytes.size()) lines.push_back(bytes.substr(at) + "(no CR LF)");
    return lines;
}

std::string to_utf8(const std::wstring& text) {
    std::string out(text.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Each box activated, once, with its owner.
std::vector<std::pair<HWND, HWND>> g_owners;
LRESULT CALLBACK observe_owner(int code, WPARAM wparam, LPARAM lparam) {
    HWND window = reinterpret_cast<HWND>(wparam);
    if (code == HCBT_ACTIVATE && is_box(window) &&
        std::none_of(g_owners.begin(), g_owners.end(), [&](const auto& seen) { return seen.first == window; })) {
        g_owners.emplace_back(window, GetWindow(window, GW_OWNER));
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The companion's own calls of SetWindowsHookExW and UnhookWindowsHookEx,
// through its import slots: every hook it sets, and every one it removes.
std::vector<HHOOK> g_hooks_set;
std::vector<HHOOK> g_hooks_removed;
CRITICAL_SECTION* hooks_lock() {
    static CRITICAL_SECTION lock;
    static const bool made = (InitializeCriticalSection(&lock), true);
    (void)made;
    return &lock;
}
HHOOK WINAPI spy_set_hook(int id, HOOKPROC proc, HINSTANCE instance, DWORD thread) {
    HHOOK hook = SetWindowsHookExW(id, proc, instance, thread);
    EnterCriticalSection(hooks_lock());
    if (hook != nullptr) g_hooks_set.push_back(hook);
    LeaveCriticalSection(hooks_lock());
    return hook;
}
BOOL WINAPI spy_remove_hook(HHOOK hook) {
    EnterCriticalSection(hooks_lock());
    g_hooks_removed.push_back(hook);
    LeaveCriticalSection(hooks_lock());
    return UnhookWindowsHookEx(hook);
}

// Points module's import of dll!function at spy; false when it has none.
bool spy_import(HMODULE module, const char* dll, const char* function, void* spy) {
    return swap_import_slot(module, dll, function, spy);
}

DWORD WINAPI begin_elsewhere(void* begin) { return static_cast<DWORD>(reinterpret_cast<Begin>(begin)(L"Other")); }

// One of the two writers of TwoProcessesAppendingToOneLogLeaveEveryLineWhole:
// this program started again with VTL_SILENT_APPEND=<tag>|<log> appends its
// 1,000 lines and exits, before any test runs. Every fourth line is a box's,
// its text of a length up to a cut line with a character outside ASCII;
// the others are results.
std::wstring appended_box_text(int n) {
    return std::to_wstring(n) + L" " + std::wstring(static_cast<size_t>((n * 37) % 2100), L'x') + L"\u00f6";
}

int append_lines(const std::wstring& tag, const std::wstring& log) {
    HMODULE module = LoadLibraryW(beside_tests(L"VTLSilent.dll").c_str());
    if (module == nullptr) return 2;
    const auto begin = reinterpret_cast<Begin>(reinterpret_cast<void*>(GetProcAddress(module, "VTLSilentBegin")));
    const auto end = reinterpret_cast<End>(reinterpret_cast<void*>(GetProcAddress(module, "VTLSilentEnd")));
    const auto result = reinterpret_cast<Result>(reinterpret_cast<void*>(GetProcAddress(module, "VTLSilentResult")));
    if (begin == nullptr || end == nullptr || result == nullptr) return 2;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1000, fallback);
    int code = 0;
    for (int n = 0; n < 1000 && code == 0; ++n) {
        if (n % 4 != 0) {
            if (result(log.c_str(), tag.c_str(), n) != 1) code = 3;
            continue;
        }
        if (begin(L"Append") != 1) code = 3;
        MessageBoxW(nullptr, appended_box_text(n).c_str(), tag.c_str(), MB_OK);
        if (end(log.c_str(), nullptr, 0) != 1) code = 3;
    }
    KillTimer(nullptr, timer);
    FreeLibrary(module);
    return code != 0 ? code : g_fallback_answers == 0 ? 0 : 4;
}

[[maybe_unused]] const bool g_appending = [] {
    wchar_t value[MAX_PATH + 16];
    const DWORD n = GetEnvironmentVariableW(L"VTL_SILENT_APPEND", value, MAX_PATH + 16);
    if (n == 0 || n >= MAX_PATH + 16) return false;
    const std::wstring given(value, n);
    const size_t bar = given.find(L'|');
    ExitProcess(static_cast<UINT>(bar == std::wstring::npos ? 2 : append_lines(given.substr(0, bar), given.substr(bar + 1))));
}();

class Silent : public VtlTest {
protected:
    bool needs_machine() const override { return false; }
    void SetUp() override {
        VtlTest::SetUp();
        scratch_.emplace();
        ASSERT_TRUE(scratch_->active);
        boxhook_stop();
        g_fallback_answers = 0;
        g_fallback_click = IDOK;
        // Posted answers come before timer messages: the fallback never
        // races the companion's own answer.
        timer_ = SetTimer(nullptr, 0, 200, fallback);
        path_ = beside_tests(L"VTLSilent.dll");
        module_ = LoadLibraryW(path_.c_str());
        ASSERT_NE(module_, nullptr);
        begin_ = reinterpret_cast<Begin>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentBegin")));
        end_ = reinterpret_cast<End>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentEnd")));
        result_ = reinterpret_cast<Result>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentResult")));
        ASSERT_NE(begin_, nullptr);
        ASSERT_NE(end_, nullptr);
        ASSERT_NE(result_, nullptr);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        log_ = std::wstring(temp) + L"vtl silent test.log";
        DeleteFileW(log_.c_str());
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
        EXPECT_EQ(GetModuleHandleW(path_.c_str()), nullptr) << "the companion stayed loaded";
        KillTimer(nullptr, timer_);
        EXPECT_EQ(g_fallback_answers, 0) << "a box the companion left open";
        DeleteFileW(log_.c_str());
        scratch_.reset();
        VtlTest::TearDown();
    }
    // The lines of one watched call, as the host's buffer gets them.
    template <typename Call>
    std::wstring watched(const wchar_t* export_name, Call call, int* answered, const wchar_t* log = nullptr) {
        EXPECT_EQ(begin_(export_name), 1);
        call();
        wchar_t lines[4096];
        *answered = end_(log, lines, 4096);
        return lines;
    }
    std::wstring path_;
    std::wstring log_;
    HMODULE module_ = nullptr;
    Begin begin_ = nullptr;
    End end_ = nullptr;
    Result result_ = nullptr;
    UINT_PTR timer_ = 0;
    std::optional<ScratchMachine> scratch_;
};

TEST_F(Silent, EachBoxIsAnsweredAndLoggedAndTheResultIsTheClicksResult) {
    put_prerequisites();
    delete_tree("SYSTEM\\CurrentControlSet\\Services\\W3SVC");
    static std::wstring temp(MAX_PATH, L'\0');
    temp.resize(GetTempPathW(MAX_PATH, &temp[0]));
    struct Row {
        const wchar_t* export_name;
        std::function<int()> call;
        int result;
        std::wstring line;  // for the last row the start: Wine's error code varies
    } rows[] = {
        {L"CheckEnvironment", [] { return call_export("CheckEnvironment", {arg(test_window()), 0, 0, 0, 0}).result; },
         0,
         L"VTLSetup: CheckEnvironment showed \"Tavrosen Vantelio\": "
         L"\"IIS 5 or later cannot be found. Please install first!\""},
        // A name outside ASCII comes back whole. The result is
        // SetEntriesInAcl's own: Wine gives 87, Windows 1332.
        {L"SetDirAccess", [] { return call_export("SetDirAccess", {arg(temp.c_str()), arg(L"Nob\u00f6dy")}).result; },
         OnEach<int>{87, 1332}.here(),
         L"VTLSetup: SetDirAccess showed \"Tavrosen Vantelio\": "
         L"\"Nob\u00f6dycan not be found! Granting permissions on local folders Failed.\""},
        // The DLL's line break as \n.
        {L"SetDirAccess", [] { return call_export("SetDirAccess", {arg(L"C:\\no such\\vtl"), arg(L"Users")}).result; },
         3,
         L"VTLSetup: SetDirAccess showed \"Tavrosen Vantelio\": "
         L"\"Error calling GetNamedSecurityInfo.\\nSystem error code: "},
    };
    std::wstring logged;
    for (const Row& row : rows) {
        int answered = -2;
        int result = -1;
        const std::wstring lines = watched(row.export_name, [&] { result = row.call(); }, &answered, log_.c_str());
        EXPECT_EQ(result, row.result) << to_utf8(row.line);
        EXPECT_EQ(answered, 1) << to_utf8(row.line);
        EXPECT_EQ(lines.substr(0, row.line.size()), row.line);
        EXPECT_EQ(lines.find(L'\n'), std::wstring::npos) << to_utf8(lines);
        EXPECT_EQ(lines.substr(lines.size() - 2), row.result == 0 ? L"!\"" : L".\"") << to_utf8(lines);
        logged += lines + L"\r\n";
    }
    EXPECT_EQ(utf8_file(log_), to_utf8(logged));
}

TEST_F(Silent, TheUninstallsTwoBoxesWithTheConfiguratorMissingComeInOrder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"vtl silent no configurator";
    CreateDirectoryW(dir.c_str(), nullptr);
    put_text(kProductKey, "VTL_Install_Path", to_utf8(dir));
    // Each box's owner, seen by a hook of the test's own beside the
    // companion's (which, set later, runs first).
    g_owners.clear();
    HHOOK observer = SetWindowsHookExW(WH_CBT, observe_owner, nullptr, GetCurrentThreadId());
    ASSERT_NE(observer, nullptr);
    int answered = 0;
    int result = -1;
    const std::wstring lines = watched(
        L"VTLUnInstall", [&] { result = call_export("VTLUnInstall", {arg(test_window()), 0, 0, 0, 0}).result; },
        &answered);
    UnhookWindowsHookEx(observer);
    RemoveDirectoryW(dir.c_str());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(answered, 2);
    // The shell's own box about the missing program first, owned by the
    // window the uninstall was given (Wine's by a window of its own), then
    // the DLL's, which has none. The shell's text is Wine's here; Windows
    // words it its own way, in the system's language.
    const size_t split = lines.find(L'\n');
    ASSERT_NE(split, std::wstring::npos) << to_utf8(lines);
    const std::wstring shell = on_wine() ? L"VTLSetup: VTLUnInstall showed \"Error\": \"File not found."
                                         : L"VTLSetup: VTLUnInstall showed \"";
    EXPECT_EQ(lines.rfind(shell, 0), 0u) << to_utf8(lines);
    EXPECT_EQ(lines.substr(split + 1).rfind(L"VTLSetup: VTLUnInstall showed \"Tavrosen Vantelio\": "
                                            L"\"Error :calling VTLDBConfig.exe failed. \\nSystem error code: ",
                                            0),
              0u)
        << to_utf8(lines);
    ASSERT_EQ(g_owners.size(), 2u);
    if (!on_wine()) EXPECT_EQ(g_owners[0].second, test_window());
    EXPECT_EQ(g_owners[1].second, nullptr);
    EXPECT_TRUE(read_value(kProductKey, "VTL_Install_Path").has_value());
}

TEST_F(Silent, BuffersTooSmallGetWholeLinesAndLongTextsAreCut) {
    const std::wstring long_text(5000, L'x');
    ASSERT_EQ(begin_(L"Test"), 1);
    EXPECT_EQ(MessageBoxW(nullptr, L"first", L"One", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, long_text.c_str(), L"Two", MB_OK), IDOK);
    wchar_t lines[4096];
    wmemset(lines, L'#', 4096);
    const std::wstring first = L"VTLSetup: Test showed \"One\": \"first\"";
    // Room for the first line only: the second is left out, not cut.
    EXPECT_EQ(end_(nullptr, lines, static_cast<int>(first.size() + 10)), 2);
    EXPECT_EQ(std::wstring(lines), first);
    EXPECT_EQ(lines[first.size() + 10], L'#');
    // Room for the first line's characters but not its terminator: none.
    wmemset(lines, L'#', 4096);
    EXPECT_EQ(end_(nullptr, lines, static_cast<int>(first.size())), 2);
    EXPECT_EQ(lines[0], L'\0');
    EXPECT_EQ(lines[1], L'#');
    // Room for both: the long one ends in "..." within its 2048 places.
    EXPECT_EQ(end_(nullptr, lines, 4096), 2);
    const std::wstring all = lines;
    const std::wstring second = all.substr(all.find(L'\n') + 1);
    EXPECT_EQ(second.rfind(L"VTLSetup: Test showed \"Two\": \"xxx", 0), 0u);
    EXPECT_EQ(second.size(), 2047u);
    EXPECT_EQ(second.substr(second.size() - 3), L"...");
    // Nothing to write into: only the count, and a buffer of size 0 is
    // left as it is, the log written all the same.
    EXPECT_EQ(end_(nullptr, nullptr, 0), 2);
    wmemset(lines, L'#', 4);
    EXPECT_EQ(end_(log_.c_str(), lines, 0), 2);
    EXPECT_EQ(std::wstring(lines, 4), L"####");
    EXPECT_EQ(split_crlf(utf8_file(log_)).size(), 2u);
    lines[0] = L'#';
    EXPECT_EQ(end_(nullptr, lines, 1), 2);
    EXPECT_EQ(lines[0], L'\0');
}

TEST_F(Silent, ALogFileThatCannotBeWrittenIsSaidAndTheLinesStillCome) {
    int answered = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A folder cannot be opened as a file.
    const std::wstring lines = watched(
        L"Test", [] { MessageBoxW(nullptr, L"text", L"Caption", MB_OK); }, &answered, temp);
    EXPECT_EQ(answered, -1);
    EXPECT_EQ(lines, L"VTLSetup: Test showed \"Caption\": \"text\"");
    // No box, no file.
    EXPECT_EQ(watched(L"Test", [] {}, &answered, log_.c_str()), L"");
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(utf8_file(log_), "(none)");
}

TEST_F(Silent, OnlyTheWatchedThreadDuringTheWatchIsAnswered) {
    ASSERT_EQ(begin_(L"Test"), 1);
    HANDLE other = CreateThread(nullptr, 0, begin_elsewhere, reinterpret_cast<void*>(begin_), 0, nullptr);
    ASSERT_NE(other, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD refused = 9;
    GetExitCodeThread(other, &refused);
    CloseHandle(other);
    EXPECT_EQ(refused, 0u) << "a second thread's watch while one is on";
    EXPECT_EQ(end_(nullptr, nullptr, 0), 0);

    // After the end a box waits for its click again (the fallback gives it).
    EXPECT_EQ(MessageBoxW(nullptr, L"after", L"Caption", MB_OK), IDOK);
    EXPECT_EQ(g_fallback_answers, 1);
    g_fallback_answers = 0;

    // Unloaded in the middle of a watch: the hook goes with the module, the
    // very hook it set (Wine calls a stale hook no more, so only the call
    // itself shows it).
    g_hooks_set.clear();
    g_hooks_removed.clear();
    ASSERT_TRUE(spy_import(module_, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(spy_set_hook)));
    ASSERT_TRUE(spy_import(module_, "user32.dll", "UnhookWindowsHookEx", reinterpret_cast<void*>(spy_remove_hook)));
    ASSERT_EQ(begin_(L"Test"), 1);
    ASSERT_EQ(g_hooks_set.size(), 1u);
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
    EXPECT_EQ(g_hooks_removed, g_hooks_set);
    EXPECT_EQ(MessageBoxW(nullptr, L"unloaded", L"Caption", MB_OK), IDOK);
    EXPECT_EQ(g_fallback_answers, 1);
    g_fallback_answers = 0;
}

// Only a message box with one OK button is the companion's: every other box
// a host shows during a watch is left for the host, unanswered and unlogged
// (here the fallback answers it, with the row's button, and the box gives
// that answer back).
TEST_F(Silent, OnlyAMessageBoxWithOneOkButtonIsAnswered) {
    const struct {
        UINT style;
        bool answered;
        int host_click;
    } rows[] = {
        {MB_OK, true, 0},
        {MB_OK | MB_ICONERROR, true, 0},  // as the shell's box
        {MB_OK | MB_ICONWARNING | MB_TOPMOST, true, 0},
        {MB_OKCANCEL, false, IDCANCEL},
        {MB_YESNO, false, IDNO},
        {MB_YESNOCANCEL, false, IDYES},
        {MB_RETRYCANCEL, false, IDRETRY},
        {MB_ABORTRETRYIGNORE, false, IDIGNORE},
        {MB_OK | MB_HELP, false, IDOK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        g_fallback_answers = 0;
        g_fallback_click = row.answered ? IDOK : row.host_click;
        int answered = -2;
        int click = 0;
        const std::wstring lines = watched(
            L"Test", [&] { click = MessageBoxW(test_window(), L"text", L"Caption", row.style); }, &answered);
        EXPECT_EQ(click, row.answered ? IDOK : row.host_click);
        EXPECT_EQ(answered, row.answered ? 1 : 0);
        EXPECT_EQ(lines, row.answered ? L"VTLSetup: Test showed \"Caption\": \"text\"" : L"");
        EXPECT_EQ(g_fallback_answers, row.answered ? 0 : 1);
    }
    g_fallback_answers = 0;
}

// A dialog laid out as a message box, made from a template during a watch:
// a text and one button whose kind and id the row gives. Its procedure ends
// it with the id of the command it gets.
INT_PTR CALLBACK template_box_proc(HWND window, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        EndDialog(window, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

WORD* put_template_text(WORD* at, const wchar_t* text) {
    do {
        *at++ = static_cast<WORD>(*text);
    } while (*text++ != 0);
    return at;
}

WORD* put_template_item(WORD* at, const WORD* base, DWORD style, WORD id, WORD atom, const wchar_t* text, short y) {
    if (((at - base) & 1) != 0) ++at;  // DWORD aligned
    auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(at);
    *item = DLGITEMTEMPLATE{style | WS_CHILD, 0, 10, y, 120, 14, id};
    at = reinterpret_cast<WORD*>(item + 1);
    *at++ = 0xFFFF;
    *at++ = atom;
    at = put_template_text(at, text);
    *at++ = 0;  // no creation data
    return at;
}

INT_PTR template_box(DWORD button_style, WORD button_id) {
    static DWORD storage[256];
    auto* base = reinterpret_cast<WORD*>(storage);
    auto* t = reinterpret_cast<DLGTEMPLATE*>(base);
    *t = DLGTEMPLATE{WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME, 0, 2, 10, 10, 160, 60};
    WORD* at = reinterpret_cast<WORD*>(t + 1);
    *at++ = 0;  // no menu
    *at++ = 0;  // the dialog class
    at = put_template_text(at, L"Caption");
    at = put_template_item(at, base, SS_LEFT | WS_VISIBLE, 0xFFFF, 0x0082, L"text", 10);
    put_template_item(at, base, button_style, button_id, 0x0080, L"OK", 30);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t, test_window(), template_box_proc, 0);
}

// Which lone button makes a box the companion's: a push button, plain or
// the default one, with the id of OK or Cancel; a check box, a radio button
// or another id is the host's, and so is a box whose one button is hidden.
TEST_F(Silent, OnlyALonePushButtonWithTheIdOfOkOrCancelIsAnswered) {
    constexpr int kHostClick = 42;
    const struct {
        const char* what;
        DWORD style;
        WORD id;
        bool answered;
    } rows[] = {
        {"push button, OK", BS_PUSHBUTTON | WS_VISIBLE, IDOK, true},
        {"default push button, OK", BS_DEFPUSHBUTTON | WS_VISIBLE, IDOK, true},
        {"default push button, Cancel", BS_DEFPUSHBUTTON | WS_VISIBLE, IDCANCEL, true},
        {"push button, Yes", BS_PUSHBUTTON | WS_VISIBLE, IDYES, false},
        {"check box, OK", BS_AUTOCHECKBOX | WS_VISIBLE, IDOK, false},
        {"check box, Cancel", BS_CHECKBOX | WS_VISIBLE, IDCANCEL, false},
        {"radio button, OK", BS_AUTORADIOBUTTON | WS_VISIBLE, IDOK, false},
        {"radio button, Cancel", BS_RADIOBUTTON | WS_VISIBLE, IDCANCEL, false},
        {"hidden push button, OK", BS_DEFPUSHBUTTON, IDOK, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        g_fallback_answers = 0;
        g_fallback_click = kHostClick;
        int answered = -2;
        INT_PTR click = 0;
        const std::wstring lines = watched(L"Test", [&] { click = template_box(row.style, row.id); }, &answered);
        EXPECT_EQ(click, row.answered ? row.id : kHostClick);
        EXPECT_EQ(answered, row.answered ? 1 : 0);
        EXPECT_EQ(lines, row.answered ? L"VTLSetup: Test showed \"Caption\": \"text\"" : L"");
        EXPECT_EQ(g_fallback_answers, row.answered ? 0 : 1);
    }
    g_fallback_answers = 0;
}

// SetWindowsHookExW refused (through the companion's import slot): Begin
// says 0 and gives the watch back at once, so a box waits for its click and
// another thread gets the watch; End on a thread that holds none hands over
// nothing and gives back the watch it looked at.
HHOOK WINAPI refused_hook(int, HOOKPROC, HINSTANCE, DWORD) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

int begin_on_another_thread(Begin begin) {
    HANDLE other = CreateThread(nullptr, 0, begin_elsewhere, reinterpret_cast<void*>(begin), 0, nullptr);
    if (other == nullptr) return -1;
    WaitForSingleObject(other, INFINITE);
    DWORD got = 9;
    GetExitCodeThread(other, &got);
    CloseHandle(other);
    return static_cast<int>(got);
}

TEST_F(Silent, ARefusedHookGivesTheWatchBack) {
    ASSERT_TRUE(spy_import(module_, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(refused_hook)));
    EXPECT_EQ(begin_(L"Refused"), 0);
    EXPECT_EQ(MessageBoxW(nullptr, L"unwatched", L"Caption", MB_OK), IDOK);
    EXPECT_EQ(g_fallback_answers, 1) << "the box waited for its click";
    g_fallback_answers = 0;
    ASSERT_TRUE(spy_import(module_, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(spy_set_hook)));
    EXPECT_EQ(begin_on_another_thread(begin_), 1) << "another thread gets the watch after a refused Begin";
    // That thread ended with the watch on: here Begin and End say 0.
    EXPECT_EQ(begin_(L"Test"), 0);
    EXPECT_EQ(end_(nullptr, nullptr, 0), 0);

    // A fresh copy: End on a thread that began nothing, then another
    // thread's Begin.
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = LoadLibraryW(path_.c_str());
    ASSERT_NE(module_, nullptr);
    begin_ = reinterpret_cast<Begin>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentBegin")));
    end_ = reinterpret_cast<End>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentEnd")));
    ASSERT_TRUE(spy_import(module_, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(refused_hook)));
    EXPECT_EQ(begin_(L"Refused"), 0);
    wchar_t lines[8] = {L'#'};
    EXPECT_EQ(end_(log_.c_str(), lines, 8), 0);
    EXPECT_EQ(lines[0], L'\0');
    wchar_t one = L'#';
    EXPECT_EQ(end_(nullptr, &one, 1), 0);
    EXPECT_EQ(one, L'\0');
    EXPECT_EQ(utf8_file(log_), "(none)");
    ASSERT_TRUE(spy_import(module_, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(spy_set_hook)));
    EXPECT_EQ(begin_on_another_thread(begin_), 1) << "another thread gets the watch after an End that held none";
}

// More boxes in one call, one after the other, than the watch tracks at
// once: each is answered, a closed box's place taken by the next.
TEST_F(Silent, EveryBoxOfALongCallIsAnswered) {
    ASSERT_EQ(begin_(L"Test"), 1);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Caption", MB_OK), IDOK) << i;
    EXPECT_EQ(end_(nullptr, nullptr, 0), 40);
    EXPECT_EQ(g_fallback_answers, 0);
}

// A write that takes fewer bytes than the line has (through the companion's
// import slot of WriteFile) is a log that could not be written: -1.
BOOL WINAPI short_write(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD done, LPOVERLAPPED at) {
    return WriteFile(file, bytes, size > 0 ? size - 1 : 0, done, at);
}

TEST_F(Silent, AShortWriteIsALogNotWritten) {
    ASSERT_TRUE(spy_import(module_, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(short_write)));
    ASSERT_EQ(begin_(L"Test"), 1);
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Caption", MB_OK), IDOK);
    wchar_t lines[256];
    EXPECT_EQ(end_(log_.c_str(), lines, 256), -1);
    EXPECT_EQ(std::wstring(lines), L"VTLSetup: Test showed \"Caption\": \"text\"");
    EXPECT_EQ(result_(log_.c_str(), L"Test", 0), -1);
}

// Two threads begin at once, round after round: exactly one gets the watch;
// the other's End (the header's own pattern after a failed Begin) returns 0
// and leaves the watch on, so the winner's next box is still answered.
struct Race {
    Begin begin;
    End end;
    HANDLE start;        // both begin when it is set
    HANDLE loser_ended;  // the winner shows its box after it
    LONG begun;
    int got[2];
    int loser_end[2];
    wchar_t loser_lines[2];
    int box[2];
    int winner_end[2];
};
struct Racer {
    Race* race;
    int index;
};

DWORD WINAPI race(void* param) {
    Racer* racer = static_cast<Racer*>(param);
    Race* r = racer->race;
    const int i = racer->index;
    WaitForSingleObject(r->start, 5000);
    r->got[i] = r->begin(L"Race");
    InterlockedIncrement(&r->begun);
    for (int spin = 0; r->begun < 2 && spin < 100000; ++spin) Sleep(0);
    if (r->got[i] == 1) {
        WaitForSingleObject(r->loser_ended, 5000);
        r->box[i] = MessageBoxW(nullptr, L"race", L"Race", MB_OK);
        r->winner_end[i] = r->end(nullptr, nullptr, 0);
    } else {
        wchar_t lines[2] = {L'#', L'#'};
        r->loser_end[i] = r->end(nullptr, lines, 2);
        r->loser_lines[i] = lines[0];
        SetEvent(r->loser_ended);
    }
    return 0;
}

// A box the companion left open on a racing thread: answered from here.
BOOL CALLBACK answer_process_box(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && is_box(window)) {
        ++*reinterpret_cast<int*>(count);
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

TEST_F(Silent, OfTwoThreadsBeginningAtOnceOneWatchesAndTheOthersEndLeavesIt) {
    g_hooks_set.clear();
    g_hooks_removed.clear();
    ASSERT_TRUE(spy_import(module_, "user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(spy_set_hook)));
    ASSERT_TRUE(spy_import(module_, "user32.dll", "UnhookWindowsHookEx", reinterpret_cast<void*>(spy_remove_hook)));
    int rounds = 0;
    int stuck = 0;
    for (; rounds < 300; ++rounds) {
        Race r{};
        r.begin = begin_;
        r.end = end_;
        r.start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        r.loser_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        r.loser_end[0] = r.loser_end[1] = -9;
        Racer racers[2] = {{&r, 0}, {&r, 1}};
        HANDLE threads[2] = {CreateThread(nullptr, 0, race, &racers[0], 0, nullptr),
                             CreateThread(nullptr, 0, race, &racers[1], 0, nullptr)};
        ASSERT_NE(threads[0], nullptr);
        ASSERT_NE(threads[1], nullptr);
        SetEvent(r.start);
        while (WaitForMultipleObjects(2, threads, TRUE, 10000) == WAIT_TIMEOUT) {
            EnumWindows(answer_process_box, reinterpret_cast<LPARAM>(&stuck));
        }
        for (HANDLE h : {threads[0], threads[1], r.start, r.loser_ended}) CloseHandle(h);
        const int winner = r.got[0] == 1 ? 0 : 1;
        const int loser = 1 - winner;
        const bool right = r.got[winner] == 1 && r.got[loser] == 0 && r.loser_end[loser] == 0 &&
                           r.loser_lines[loser] == L'\0' && r.box[winner] == IDOK && r.winner_end[winner] == 1 &&
                           stuck == 0;
        if (!right) {
            ADD_FAILURE() << "round " << rounds << ": Begin gave " << r.got[0] << " and " << r.got[1]
                          << ", the loser's End " << r.loser_end[loser] << ", the winner's box " << r.box[winner]
                          << " and End " << r.winner_end[winner] << ", boxes left open " << stuck;
            break;
        }
    }
    EXPECT_EQ(rounds, 300);
    // One hook a round, each removed once: none lost or overwritten.
    EXPECT_EQ(g_hooks_set.size(), static_cast<size_t>(rounds));
    EXPECT_EQ(g_hooks_removed, g_hooks_set);
}

// The lines kept during one call fill their 8,192 characters exactly; a line
// that does not fit is left out whole (a later, shorter one still goes in),
// and a last line says how many boxes were not kept.
TEST_F(Silent, KeptLinesFillTheirBufferExactlyAndTheLeftOutAreCounted) {
    const std::wstring long_text(5000, L'x');  // a line of 2,047 characters, cut
    const std::wstring head = L"VTLSetup: Test showed \"C\": \"";
    // Line feeds included: "s" takes 31 places, a long one 2,048, and the
    // filler the rest exactly: 31 + 3 * 2048 + (28 + 1987 + 1 + 1) = 8192.
    const std::wstring filler(8192 - 31 - 3 * 2048 - head.size() - 2, L'y');
    const struct {
        std::vector<std::wstring> texts;
        std::vector<bool> kept;
        std::wstring note;
    } rows[] = {
        {{long_text, long_text, long_text, long_text, long_text}, {true, true, true, true, false},
         L"VTLSetup: Test showed 1 more box"},
        {{L"s", long_text, long_text, long_text, long_text, filler, L"s"}, {true, true, true, true, false, true, false},
         L"VTLSetup: Test showed 2 more boxes"},
        // Nothing left out, no note.
        {{long_text, long_text, long_text, filler + L"yy"}, {true, true, true, true}, L""},
        // A line that brings the kept lines to 8,192 characters without its
        // line feed has no room for it: left out whole.
        {{L"s", long_text, long_text, long_text, filler + L"y"}, {true, true, true, true, false},
         L"VTLSetup: Test showed 1 more box"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.texts.size());
        DeleteFileW(log_.c_str());
        ASSERT_EQ(begin_(L"Test"), 1);
        std::wstring expected;
        for (size_t i = 0; i < row.texts.size(); ++i) {
            EXPECT_EQ(MessageBoxW(nullptr, row.texts[i].c_str(), L"C", MB_OK), IDOK);
            if (!row.kept[i]) continue;
            std::wstring line = head + row.texts[i] + L"\"";
            if (line.size() > 2047) line = line.substr(0, 2044) + L"...";
            expected += line + L"\n";
        }
        std::vector<wchar_t> lines(20000, L'#');
        EXPECT_EQ(end_(log_.c_str(), lines.data(), 20000), static_cast<int>(row.texts.size()));
        // The fixture's own sums: where something is left out the buffer is
        // full, or the last line would fill it but for its line feed.
        const size_t last_line = head.size() + row.texts.back().size() + 1;
        if (!row.note.empty()) EXPECT_TRUE(expected.size() == 8192u || expected.size() + last_line == 8192u);
        const std::wstring all = row.note.empty() ? expected : expected + row.note + L"\n";
        const std::wstring got = lines.data();
        EXPECT_EQ(got.size(), all.size() - 1);
        EXPECT_TRUE(got == all.substr(0, all.size() - 1));
        std::wstring logged;
        for (const std::string& line : split_crlf(utf8_file(log_))) logged += from_utf8(line).value_or(L"?") + L"\n";
        EXPECT_TRUE(logged == all);
    }
}

// The guide's rule for reading a line back: a line that does not end in a
// quote was cut, and its last three characters, "...", mark the cut; in the
// quoted caption and text a backslash takes the next character with it (\\
// is \, \" is ", \n a line break) and a quote alone ends the field.
struct ReadBack {
    bool ok = false;
    bool cut = false;
    bool caption_whole = false;
    std::wstring caption;
    std::wstring text;
    size_t body = 0;  // the line's length before the cut mark
};

// Reads one quoted field from at; false on an escape the rule does not
// know. *closed: it ended in its quote.
bool read_field(const std::wstring& line, size_t* at, std::wstring* out, bool* closed) {
    *closed = false;
    while (*at < line.size()) {
        const wchar_t c = line[(*at)++];
        if (c == L'"') {
            *closed = true;
            return true;
        }
        if (c != L'\\') {
            *out += c;
            continue;
        }
        if (*at >= line.size()) return false;  // an escape cut in two
        const wchar_t e = line[(*at)++];
        if (e == L'\\' || e == L'"') {
            *out += e;
        } else if (e == L'n') {
            *out += L'\n';
        } else {
            return false;
        }
    }
    return true;
}

ReadBack read_back(std::wstring line, const std::wstring& head) {
    ReadBack r;
    r.cut = line.empty() || line.back() != L'"';
    if (r.cut) {
        if (line.size() < 3 || line.compare(line.size() - 3, 3, L"...") != 0) return r;
        line.resize(line.size() - 3);
    }
    r.body = line.size();
    if (line.compare(0, head.size(), head) != 0) return r;
    size_t at = head.size();
    bool closed = false;
    if (!read_field(line, &at, &r.caption, &closed)) return r;
    r.caption_whole = closed;
    if (closed && line.compare(at, 3, L": \"") == 0) {
        at += 3;
        if (!read_field(line, &at, &r.text, &closed)) return r;
    }
    r.ok = r.cut ? at == line.size() : closed && at == line.size();
    return r;
}

// How many places the character at i takes in a line: 2 for what is
// escaped and for a surrogate pair, else 1.
size_t unit_size(const std::wstring& text, size_t i) {
    const wchar_t c = text[i];
    if (c == L'\\' || c == L'"' || c == L'\n') return 2;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) return 2;
    return 1;
}

std::wstring one_break(std::wstring text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(Silent, EveryLineReadsBackToTheBoxsTextAndIsExactUtf8) {
    const std::wstring head = L"VTLSetup: Test showed \"";
    // Where a line's text starts with a one-character caption, and the
    // longest part before the cut mark.
    const size_t text_at = head.size() + 1 + 4;
    constexpr size_t kBody = 2044;
    const std::wstring max_pair = L"\U0010FFFF";  // U+DBFF U+DFFF
    const std::wstring pair = L"\U0001F600";
    const auto xs = [](size_t n) { return std::wstring(n, L'x'); };
    const struct {
        std::wstring caption;
        std::wstring text;
    } rows[] = {
        {L"C", L"DOM\\new"},
        {L"C", L"say \"hi\""},
        {L"C", L"C:\\"},  // a backslash right before the closing quote
        {L"\"quoted\" \\caption\\", L"\\\"\\n\""},
        {L"C", L"one\r\ntwo\rthree\nfour\r\n\r\n"},
        {std::wstring(300, L'c'), L"text"},  // a long caption comes whole
        {std::wstring(300, L'c') + pair, std::wstring(400, L't')},
        {std::wstring(2100, L'c'), L"text"},  // a caption cut: the line says so
        // A surrogate pair just inside and just across the cut.
        {L"C", xs(kBody - text_at - 2) + pair + L"zz"},
        {L"C", xs(kBody - text_at - 1) + pair + L"zz"},
        {L"C", xs(kBody - text_at - 2) + max_pair + L"zz"},
        {L"C", xs(kBody - text_at - 1) + max_pair + L"zz"},
        // An escape just inside and just across the cut.
        {L"C", xs(kBody - text_at - 2) + L"\\\\\\"},
        {L"C", xs(kBody - text_at - 1) + L"\"\"\""},
        {L"C", xs(kBody - text_at - 1) + L"\r\n\r\n"},
        // A pair across 512 and 1,024 places and bytes into the line.
        {L"C", xs(511 - text_at) + max_pair + L"yy"},
        {L"C", xs(1023 - text_at) + max_pair + L"yy"},
        {L"C", xs(170 - text_at) + std::wstring(200, L'\u00f6') + max_pair + L"yy"},
        {L"C", std::wstring(680, L'\u20ac') + max_pair + std::wstring(700, L'\u20ac') + max_pair},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(to_utf8(row.text.substr(0, 40)));
        DeleteFileW(log_.c_str());
        int answered = 0;
        const std::wstring line = watched(
            L"Test", [&] { MessageBoxW(nullptr, row.text.c_str(), row.caption.c_str(), MB_OK); }, &answered,
            log_.c_str());
        EXPECT_EQ(answered, 1);
        // The file holds exactly this line, as UTF-8 that is exact.
        const std::vector<std::string> logged = split_crlf(utf8_file(log_));
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(from_utf8(logged[0]), line);
        EXPECT_EQ(logged[0], to_utf8(line));

        const ReadBack r = read_back(line, head);
        ASSERT_TRUE(r.ok) << to_utf8(line.substr(0, 100));
        const std::wstring caption = one_break(row.caption);
        const std::wstring text = one_break(row.text);
        EXPECT_LE(r.body, kBody);
        if (!r.cut) {
            EXPECT_TRUE(r.caption == caption && r.text == text);
            continue;
        }
        // Cut: what was read is the start of the box's words, and the cut
        // came only where the next character would not fit.
        size_t next = 0;
        if (r.caption_whole) {
            EXPECT_TRUE(r.caption == caption);
            ASSERT_LT(r.text.size(), text.size());
            EXPECT_TRUE(text.compare(0, r.text.size(), r.text) == 0);
            next = unit_size(text, r.text.size());
        } else {
            ASSERT_LT(r.caption.size(), caption.size());
            EXPECT_TRUE(caption.compare(0, r.caption.size(), r.caption) == 0);
            next = unit_size(caption, r.caption.size());
        }
        EXPECT_GT(r.body + next, kBody) << "cut earlier than it had to be";
    }
}

// The result of a call that failed, whether a box was shown or not: one
// line, the result in signed decimal, the name escaped like every text.
TEST_F(Silent, AResultLineNamesTheExportAndItsResult) {
    const struct {
        const wchar_t* export_name;
        int result;
        const wchar_t* line;
    } rows[] = {
        {L"SetDirAccess", 3, L"VTLSetup: SetDirAccess returned 3"},
        {L"CheckEnvironment", 0, L"VTLSetup: CheckEnvironment returned 0"},
        {L"VTLUnInstall", -1, L"VTLSetup: VTLUnInstall returned -1"},
        {L"X", 2147483647, L"VTLSetup: X returned 2147483647"},
        {L"X", -2147483647 - 1, L"VTLSetup: X returned -2147483648"},
        {L"A\"B\\C", 1332, L"VTLSetup: A\\\"B\\\\C returned 1332"},
        {nullptr, 5, L"VTLSetup:  returned 5"},
    };
    std::wstring expected;
    for (const auto& row : rows) {
        EXPECT_EQ(result_(log_.c_str(), row.export_name, row.result), 1) << to_utf8(row.line);
        expected += std::wstring(row.line) + L"\r\n";
    }
    // A name longer than the lines give is cut, and says so.
    const std::wstring name(200, L'n');
    EXPECT_EQ(result_(log_.c_str(), name.c_str(), 7), 1);
    expected += L"VTLSetup: " + name.substr(0, 60) + L"... returned 7\r\n";
    EXPECT_EQ(utf8_file(log_), to_utf8(expected));
    // Nothing to write: 1; a log that cannot be opened: -1.
    EXPECT_EQ(result_(nullptr, L"X", 1), 1);
    EXPECT_EQ(result_(L"", L"X", 1), 1);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(result_(temp, L"X", 1), -1);
    // Between Begin and End, on any thread, it leaves the watch alone.
    ASSERT_EQ(begin_(L"Test"), 1);
    EXPECT_EQ(result_(log_.c_str(), L"Test", 4), 1);
    EXPECT_EQ(MessageBoxW(nullptr, L"text", L"Caption", MB_OK), IDOK);
    wchar_t lines[256];
    EXPECT_EQ(end_(nullptr, lines, 256), 1);
    EXPECT_EQ(std::wstring(lines), L"VTLSetup: Test showed \"Caption\": \"text\"");
}

// Two installers sharing one log, at once: every line arrives whole, none
// is split or overwritten by the other's (this program, started twice as
// the writers above).
TEST_F(Silent, TwoProcessesAppendingToOneLogLeaveEveryLineWhole) {
    std::vector<std::string> expected;
    const std::wstring tags[] = {L"A", L"B"};
    for (const std::wstring& tag : tags) {
        for (int n = 0; n < 1000; ++n) {
            if (n % 4 != 0) {
                expected.push_back(to_utf8(L"VTLSetup: " + tag + L" returned " + std::to_wstring(n)));
                continue;
            }
            std::wstring line = L"VTLSetup: Append showed \"" + tag + L"\": \"" + appended_box_text(n) + L"\"";
            if (line.size() > 2047) line = line.substr(0, 2044) + L"...";
            expected.push_back(to_utf8(line));
        }
    }
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    HANDLE children[2] = {};
    for (int i = 0; i < 2; ++i) {
        // Inherited by the child alone: set around its start.
        SetEnvironmentVariableW(L"VTL_SILENT_APPEND", (tags[i] + L"|" + log_).c_str());
        std::wstring command = L"\"" + std::wstring(self) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                            &process);
        SetEnvironmentVariableW(L"VTL_SILENT_APPEND", nullptr);
        ASSERT_TRUE(started);
        CloseHandle(process.hThread);
        children[i] = process.hProcess;
    }
    EXPECT_EQ(WaitForMultipleObjects(2, children, TRUE, 120000), WAIT_OBJECT_0);
    for (HANDLE child : children) {
        DWORD code = 9;
        GetExitCodeProcess(child, &code);
        EXPECT_EQ(code, 0u);
        TerminateProcess(child, 1);
        CloseHandle(child);
    }
    std::vector<std::string> logged = split_crlf(utf8_file(log_));
    EXPECT_EQ(logged.size(), 2000u);
    std::sort(logged.begin(), logged.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(logged == expected) << "a line split or lost";
}

}  // namespace
