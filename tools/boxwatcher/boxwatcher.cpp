// boxwatcher: runs a program, an installer say, under watch. Every message
// box that a process of the run shows is read, written to the log and
// answered with OK, so a test can assert what a silent installer showed
// instead of hanging on a box nobody sees.
//
//   boxwatcher --log FILE [--timeout MS] [--last] [--no-answer] -- PROGRAM [ARGS...]
//
// The command line after "--" is passed on as written. The program runs in a
// job object, and the watch lasts until every process of the job has ended,
// so an uninstaller that copies itself to a temporary file and returns at
// once is watched to its real end. The log is appended to; one line per box:
//   box owner=<none|class of the owner window>|caption=<caption>|text=<text>
// with line breaks in the text written as \n. Then "exit=<code>", the exit
// code of the program (with --last: of the last process of the job to end),
// which is also the watcher's own. On time-out (default 120000 ms) it writes
// "timeout" and an "open ..." line for each box still shown, ends the job and
// exits with 124. With --no-answer no box is read or answered while the run
// lasts: for a run that must answer its boxes itself, where a box left open
// is the fault, named at the time-out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "tools/boxhook/boxhook.h"

namespace {

FILE* g_log = nullptr;

void log_line(const std::string& line) {
    std::fputs(line.c_str(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The text on one line: line breaks written as \n.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    return line;
}

std::string describe(HWND box) {
    HWND owner = GetWindow(box, GW_OWNER);
    std::string who = "none";
    if (owner != nullptr) {
        char cls[256];
        who = GetClassNameA(owner, cls, sizeof cls) > 0 ? cls : "?";
    }
    return "owner=" + who + "|caption=" + window_text(box) + "|text=" + one_line(box_text(box));
}

struct Watch {
    const std::set<DWORD>* processes;  // null: any process
    std::set<HWND>* answered;
    bool answer;
    std::string prefix;
};

BOOL CALLBACK on_window(HWND h, LPARAM param) {
    auto* watch = reinterpret_cast<Watch*>(param);
    char cls[32];
    if (GetClassNameA(h, cls, sizeof cls) == 0 || std::strcmp(cls, "#32770") != 0) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (watch->processes != nullptr && watch->processes->count(pid) == 0) return TRUE;
    if (watch->answered->count(h) != 0) return TRUE;
    // Only what is shown: an installer's own dialog before it appears is not
    // a box (NSIS's main window is a #32770 too).
    if (!IsWindowVisible(h)) return TRUE;
    // An installer's own window holds its page as a child dialog, and its
    // branding text would read as a box's: never a box, never answered (an
    // IDOK there would press Next).
    if (FindWindowExA(h, nullptr, "#32770", nullptr) != nullptr) return TRUE;
    // A box seen while it is still being built has no text yet: next round.
    if (window_text(h).empty() || box_text(h).empty()) return TRUE;
    log_line(watch->prefix + describe(h));
    if (watch->answer) {
        watch->answered->insert(h);
        PostMessageA(h, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

// The raw command line after " -- ", as the user wrote it.
const char* program_line() {
    const char* line = GetCommandLineA();
    const char* at = std::strstr(line, " -- ");
    return at == nullptr ? nullptr : at + 4;
}

int usage() {
    std::fprintf(stderr, "usage: boxwatcher --log FILE [--timeout MS] [--last] [--no-answer] -- PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* log_path = nullptr;
    DWORD timeout_ms = 120000;
    bool last = false;
    bool answer = true;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
            log_path = argv[++i];
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeout_ms = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--last") == 0) {
            last = true;
        } else if (std::strcmp(argv[i], "--no-answer") == 0) {
            answer = false;
        } else {
            return usage();
        }
    }
    const char* program = program_line();
    if (log_path == nullptr || program == nullptr || *program == '\0') return usage();
    g_log = std::fopen(log_path, "ab");
    if (g_log == nullptr) return usage();

    // The job tells which processes belong to the run and when the last one
    // ended. Without it only the program itself is followed.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link = {job, port};
    const bool tracked = job != nullptr && port != nullptr &&
                         SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link, sizeof link);

    std::string command = program;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
        log_line("cannot start: error " + std::to_string(GetLastError()));
        return 2;
    }
    const bool in_job = tracked && AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);

    std::set<DWORD> processes = {pi.dwProcessId};
    std::map<DWORD, HANDLE> handles;  // opened as each process joins, for its exit code
    std::set<HWND> answered;
    DWORD last_code = STILL_ACTIVE;
    bool done = false;
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    while (!done) {
        if (in_job) {
            DWORD message = 0;
            ULONG_PTR key = 0;
            LPOVERLAPPED data = nullptr;
            while (GetQueuedCompletionStatus(port, &message, &key, &data, 20)) {
                const auto pid = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(data));
                if (message == JOB_OBJECT_MSG_NEW_PROCESS) {
                    processes.insert(pid);
                    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid);
                    if (h != nullptr) handles[pid] = h;
                } else if (message == JOB_OBJECT_MSG_EXIT_PROCESS || message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS) {
                    auto it = handles.find(pid);
                    DWORD code = STILL_ACTIVE;
                    if (pid == pi.dwProcessId) {
                        GetExitCodeProcess(pi.hProcess, &code);
                    } else if (it != handles.end()) {
                        GetExitCodeProcess(it->second, &code);
                    }
                    if (code != STILL_ACTIVE) last_code = code;
                } else if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
                    done = true;
                }
            }
        } else {
            done = WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0;
        }
        Watch watch{in_job ? &processes : nullptr, &answered, true, "box "};
        if (answer) EnumWindows(on_window, reinterpret_cast<LPARAM>(&watch));
        for (auto it = answered.begin(); it != answered.end();) {
            it = IsWindow(*it) ? std::next(it) : answered.erase(it);
        }
        if (!done && GetTickCount64() > deadline) {
            log_line("timeout");
            std::set<HWND> none;
            Watch open{in_job ? &processes : nullptr, &none, false, "open "};
            EnumWindows(on_window, reinterpret_cast<LPARAM>(&open));
            if (in_job) TerminateJobObject(job, 124);
            TerminateProcess(pi.hProcess, 124);
            return 124;
        }
    }

    DWORD code = 0;
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    if (last && last_code != STILL_ACTIVE) code = last_code;
    log_line("exit=" + std::to_string(code));
    for (auto& entry : handles) CloseHandle(entry.second);
    CloseHandle(pi.hProcess);
    if (job != nullptr) CloseHandle(job);
    if (port != nullptr) CloseHandle(port);
    std::fclose(g_log);
    return static_cast<int>(code);
}
