// win32_tests.exe --one-run SCRIPT: run-tests.cmd's run, one on the machine
// at a time. It holds a machine-wide mutex from the first step to the last,
// makes the run's own key (HKLM\Software\VTLSetup tests\run.<pid>.<n>, which
// every test program's scratch HKLM goes below) and its own folder for the
// script's files, runs the script's steps as its child (cmd.exe /d /s /c
// ""SCRIPT" steps", in a job of their own that is ended after them, inside
// this process's job that ends them with it), and removes both afterwards,
// whatever the steps did. A second run finds the mutex taken and stops
// before it has changed anything. A run passes only when the steps marked
// that they got to their summary.
//
// Exit codes: the steps' own (0 all passed, 1 not); 3 not elevated (nothing
// done: the script asks for elevation); 4 another run holds the machine;
// 5 refused before anything was done (SYSTEM, no mutex, no key, no folder).
#include "tests/win32/harness.h"

#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kTestsKeyW[] = L"Software\\VTLSetup tests";
constexpr wchar_t kMutexName[] = L"Global\\VTLSetup tests, one run at a time";

// SYSTEM is refused: its TEMP and profile are the machine's own, and a
// scheduled task run as SYSTEM cannot be watched.
bool running_as_system() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    BYTE buffer[256];
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    if (!ok) return false;
    PSID system = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-18", &system)) return false;
    const bool same = EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, system) != FALSE;
    LocalFree(system);
    return same;
}

// What the tests need of this account, tried without writing: a key may be
// made below HKLM\Software.
bool may_write_machine() {
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_CREATE_SUB_KEY | KEY_WOW64_32KEY, &software) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(software);
    return true;
}

// Keys of runs that were killed (run.*), removed: they hold the tests' own
// scratch keys and nothing of the machine's. A copy of the machine's keys
// that an earlier version of these tests left (saved) is only named.
void remove_left_runs() {
    HKEY tests = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestsKeyW, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &tests) != ERROR_SUCCESS) {
        return;
    }
    wchar_t name[256];
    for (DWORD i = 0;;) {
        DWORD size = 256;
        if (RegEnumKeyExW(tests, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring key(name, size);
        if (key.compare(0, 4, L"run.") == 0 || key.compare(0, 6, L"tests.") == 0) {
            std::printf("WARNING: a run of these tests that was killed left its own key HKLM\\Software\\VTLSetup "
                        "tests\\%ls; it holds nothing of this machine's and is removed now.\n",
                        key.c_str());
            if (delete_key_tree(tests, key.c_str(), KEY_WOW64_32KEY) == ERROR_SUCCESS) continue;
            std::printf("WARNING: it could not be removed.\n");
        } else if (key == L"saved") {
            std::printf("WARNING: HKLM\\Software\\VTLSetup tests\\saved is a copy of this machine's keys that an "
                        "earlier version of these tests left when it was killed. This run leaves it as it is; "
                        "README.txt says what to do with it.\n");
        }
        ++i;
    }
    RegCloseKey(tests);
}

// A new folder of the run's own, in TEMP when the ANSI code page spells its
// path (the test program's report goes through that code page), else in the
// Windows folder's Temp; readable by SYSTEM and Administrators only.
bool make_run_folder(std::wstring* folder) {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, n <= MAX_PATH ? n : 0);
    BOOL lossy = FALSE;
    if (base.empty() ||
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, base.c_str(), -1, nullptr, 0, nullptr, &lossy) == 0 ||
        lossy) {
        n = GetWindowsDirectoryW(temp, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return false;
        base = std::wstring(temp, n) + L"\\Temp\\";
    }
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                              &sd, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES security{sizeof security, sd, FALSE};
    bool made = false;
    for (unsigned i = 0; i < 1000 && !made; ++i) {
        *folder = base + L"vtl-tests-" + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(i);
        made = CreateDirectoryW(folder->c_str(), &security) != FALSE;  // never one that is there
        if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    LocalFree(sd);
    return made;
}

// --pause: the script's window is its own (a double click, the elevated
// run's new window) and closes with the last program in it: it waits for
// Enter first. Only when a person can answer: input from a console.
bool g_pause = false;
void pause_if_own_window() {
    DWORD mode = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!g_pause || !GetConsoleMode(input, &mode)) return;
    std::printf("\nPress Enter to close this window.\n");
    std::fflush(stdout);
    FlushConsoleInputBuffer(input);
    wchar_t line[8];
    DWORD read = 0;
    ReadConsoleW(input, line, 8, &read, nullptr);
}

int finish(int status) {
    std::fflush(stdout);
    pause_if_own_window();
    return status;
}

}  // namespace

int one_run(const wchar_t* script, bool pause) {
    g_pause = pause;
    if (running_as_system()) {
        std::printf("run-tests.cmd does not run as SYSTEM: run it from an administrator's account. Nothing was "
                    "changed.\n");
        return finish(5);
    }
    if (!may_write_machine()) return 3;  // nothing shown: the script asks for elevation

    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    if (mutex == nullptr) {
        std::printf("No mutex for the run (error %lu): nothing was run and nothing was changed.\n", GetLastError());
        return finish(5);
    }
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        std::printf("Another run of the VTLSetup tests is going on on this machine. This one stops here: nothing "
                    "was run and nothing was changed. Run it again once the other has ended.\n");
        return finish(4);
    }

    remove_left_runs();
    HKEY tests = nullptr, run = nullptr;
    std::wstring run_name, folder;
    if (create_private_key("Software\\VTLSetup tests", &tests) != ERROR_SUCCESS ||
        create_unique_key(tests, L"run.", &run, &run_name) != ERROR_SUCCESS) {
        if (tests != nullptr) RegCloseKey(tests);
        std::printf("No key of the tests' own can be made in HKLM\\Software\\VTLSetup tests: nothing was run.\n");
        ReleaseMutex(mutex);
        return finish(5);
    }
    RegCloseKey(run);
    int status = 5;
    if (!make_run_folder(&folder)) {
        std::printf("No folder of the run's own can be made in TEMP: nothing was run.\n");
    } else {
        SetEnvironmentVariableW(L"VTL_SCRATCH_PARENT", (std::wstring(L"HKLM\\") + kTestsKeyW + L"\\" + run_name).c_str());
        SetEnvironmentVariableW(L"VTL_RUN_DIR", folder.c_str());
        // Every program of the run makes its files and folders there.
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        wchar_t system[MAX_PATH];
        const UINT n = GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring cmd = std::wstring(system, n < MAX_PATH ? n : 0) + L"\\cmd.exe";
        // /s: the outer quotes go and the rest is taken as it is, so any
        // folder name (a blank, "( )", an apostrophe) reaches cmd whole.
        std::wstring line = L"cmd.exe /d /s /c \"\"" + std::wstring(script) + L"\" steps\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The steps in a job of their own, ended with them: a test program
        // left by a killed cmd.exe writes nothing after the run's key goes.
        HANDLE steps = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (steps != nullptr) SetInformationJobObject(steps, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        std::fflush(stdout);
        if (CreateProcessW(cmd.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                           &process)) {
            // A Windows older than 8 nests no job: this process's own job still ends them with it.
            if (steps != nullptr && !AssignProcessToJobObject(steps, process.hProcess)) {
                CloseHandle(steps);
                steps = nullptr;
            }
            ResumeThread(process.hThread);
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 1;
            GetExitCodeProcess(process.hProcess, &code);
            // Passed only with the steps' mark that they got to their
            // summary: a cmd.exe that was killed may exit 0.
            const DWORD marked = GetFileAttributesW((folder + L"\\finished").c_str());
            status = code == 0 && marked != INVALID_FILE_ATTRIBUTES ? 0 : 1;
            if (marked == INVALID_FILE_ATTRIBUTES) {
                std::printf("\nThe steps ended before their summary (killed?): the run FAILED.\n");
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            std::printf("cmd.exe could not be started (error %lu): nothing was run.\n", GetLastError());
        }
        if (steps != nullptr) {
            TerminateJobObject(steps, 1);
            // Gone before their keys go (bounded: ten seconds).
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counts{};
            for (int i = 0; i < 100; ++i) {
                if (!QueryInformationJobObject(steps, JobObjectBasicAccountingInformation, &counts, sizeof counts,
                                               nullptr) ||
                    counts.ActiveProcesses == 0) {
                    break;
                }
                Sleep(100);
            }
            CloseHandle(steps);
        }
        remove_folder(folder);
    }
    // The run's key goes whatever the steps did, and the tests' key with it
    // when no other holds a key there.
    if (delete_key_tree(tests, run_name.c_str(), KEY_WOW64_32KEY) != ERROR_SUCCESS) {
        std::printf("WARNING: HKLM\\Software\\VTLSetup tests\\%ls could not be removed; the next run removes it.\n",
                    run_name.c_str());
        status = 1;
    }
    RegCloseKey(tests);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTestsKeyW, KEY_WOW64_32KEY, 0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return finish(status);
}
