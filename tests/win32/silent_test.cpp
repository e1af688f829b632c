// VTLSilent.dll, the companion of silent runs, around the real DLL's calls:
// each box answered at once by the companion alone, the export's result as
// after a click, one line per box in the host's buffer and log file, and
// nothing left hooked or loaded afterwards. The test's own box watcher is
// off here; a fallback timer answers a box the companion leaves open, so a
// fault fails the test instead of hanging it.
#include <functional>
#include <string>

#include "tests/win32/harness.h"

namespace {

using Begin = int(WINAPI*)(const wchar_t*);
using End = int(WINAPI*)(const wchar_t*, wchar_t*, int);

int g_fallback_answers = 0;

BOOL CALLBACK answer_open_box(HWND window, LPARAM) {
    wchar_t cls[32];
    if (GetClassNameW(window, cls, 32) > 0 && lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(window)) {
        ++g_fallback_answers;
        PostMessageW(window, WM_COMMAND, IDOK, 0);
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

std::string to_utf8(const std::wstring& text) {
    std::string out(text.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

DWORD WINAPI begin_elsewhere(void* begin) { return static_cast<DWORD>(reinterpret_cast<Begin>(begin)(L"Other")); }

class Silent : public VtlTest {
protected:
    void SetUp() override {
        VtlTest::SetUp();
        boxhook_stop();
        g_fallback_answers = 0;
        timer_ = SetTimer(nullptr, 0, 1000, fallback);
        path_ = beside_tests(L"VTLSilent.dll");
        module_ = LoadLibraryW(path_.c_str());
        ASSERT_NE(module_, nullptr);
        begin_ = reinterpret_cast<Begin>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentBegin")));
        end_ = reinterpret_cast<End>(reinterpret_cast<void*>(GetProcAddress(module_, "VTLSilentEnd")));
        ASSERT_NE(begin_, nullptr);
        ASSERT_NE(end_, nullptr);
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
        delete_prerequisites();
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
    UINT_PTR timer_ = 0;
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
        // A name outside ASCII comes back whole.
        {L"SetDirAccess", [] { return call_export("SetDirAccess", {arg(temp.c_str()), arg(L"Nob\u00f6dy")}).result; },
         87,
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
    int answered = 0;
    int result = -1;
    const std::wstring lines = watched(
        L"VTLUnInstall", [&] { result = call_export("VTLUnInstall", {0, 0, 0, 0, 0}).result; }, &answered);
    RemoveDirectoryW(dir.c_str());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(answered, 2);
    // Wine's own box about the missing program first, then the DLL's.
    const size_t split = lines.find(L'\n');
    ASSERT_NE(split, std::wstring::npos) << to_utf8(lines);
    EXPECT_EQ(lines.rfind(L"VTLSetup: VTLUnInstall showed \"Error\": \"File not found.", 0), 0u) << to_utf8(lines);
    EXPECT_EQ(lines.substr(split + 1).rfind(L"VTLSetup: VTLUnInstall showed \"Tavrosen Vantelio\": "
                                            L"\"Error :calling VTLDBConfig.exe failed. \\nSystem error code: ",
                                            0),
              0u)
        << to_utf8(lines);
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
    // Room for both: the long one ends in "..." within its 2048 places.
    EXPECT_EQ(end_(nullptr, lines, 4096), 2);
    const std::wstring all = lines;
    const std::wstring second = all.substr(all.find(L'\n') + 1);
    EXPECT_EQ(second.rfind(L"VTLSetup: Test showed \"Two\": \"xxx", 0), 0u);
    EXPECT_EQ(second.size(), 2047u);
    EXPECT_EQ(second.substr(second.size() - 3), L"...");
    // Nothing to write into: only the count.
    EXPECT_EQ(end_(nullptr, nullptr, 0), 2);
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

    // Unloaded in the middle of a watch: the hook goes with the module.
    ASSERT_EQ(begin_(L"Test"), 1);
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
    EXPECT_EQ(MessageBoxW(nullptr, L"unloaded", L"Caption", MB_OK), IDOK);
    EXPECT_EQ(g_fallback_answers, 1);
    g_fallback_answers = 0;
}

}  // namespace
