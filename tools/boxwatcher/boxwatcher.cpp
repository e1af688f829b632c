// boxwatcher: runs a program, an installer say, under watch. Every message
// box that a process of the run shows is read, written to the log and, when
// it has one button only, answered with it, so a test can assert what a
// silent installer showed instead of hanging on a box nobody sees.
//
//   boxwatcher --log FILE [--timeout MS] [--last] [--no-answer]
//              [--answer "CAPTION OR TEXT=BUTTON"]... [--pages] [--buttons]
//              [--shots DIR] -- PROGRAM [ARGS...]
//   boxwatcher --log FILE [options...] --command-file FILE
//
// The command line after "--" is passed on exactly as written, in UTF-16
// (a folder outside the ANSI code page reaches the program unchanged); or
// the first line of a UTF-8 file, for a caller whose own quoting would
// change it (Wine's, for a line read from the registry). The
// program runs in a job object, and the watch lasts until every process of
// the job has ended, so an uninstaller that copies itself to a temporary
// file and returns at once is watched to its real end. The log is appended
// to; one line per box:
//   box owner=<none|class of the owner window>|caption=<caption>|text=<text>
// with line breaks in the text written as \n, and with --buttons
// "|buttons=<each button, comma-separated>|pressed=<the one pressed|none>"
// after it. Then "exit=<code>", the exit code of the program (with --last:
// of the last process of the job to end), which is also the watcher's own.
//
// A box with one button (OK, say) is answered with it. A box with more is a
// question for a person: it is answered only by the first --answer rule
// whose text is found in its caption or its text and whose button it has
// (matched without "&", in any case); otherwise it is left open, so that
// the run hangs on it and the time-out names it. With --pages an
// installer's own window (a wizard page) is moved on with its default
// button (where the window marks none, as Inno Setup's wizard under Wine,
// the first of Next, Install, Finish, Uninstall, Close, OK it shows
// enabled) once it has stood still for half a second, logged as
//   page caption=<caption>|buttons=<...>|pressed=<button>
// With --shots DIR, before each box or page is answered (and for a box left
// open, once) the watcher creates DIR\NNN.ask, holding the line it logs,
// and waits up to 10 s for it to be deleted: a caller on the X side takes
// the picture of the screen as NNN.png meanwhile. At a time-out, with
// --pages, each page still shown is named too: "open page caption=...".
//
// Exit codes besides the program's: 124 on time-out (default 120000 ms),
// after "timeout", an "open ..." line for each box still shown, "program
// exit=N" when the program itself has ended, and "left pid=N image=NAME"
// for each process still in the job, the job ended; 126 when the program cannot be started ("cannot start: error N");
// 125 when the watcher's own arguments are wrong. No installer of the kit
// ends with these. With --no-answer no box is read or answered while the
// run lasts: for a run that must answer its boxes itself, where a box left
// open is the fault, named at the time-out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/boxhook/boxhook.h"

namespace {

constexpr int kTimedOut = 124;
constexpr int kBadArguments = 125;
constexpr int kCannotStart = 126;
// A page must show the same default button this long before it is pressed:
// the person's glance, and a settled window for its picture.
constexpr ULONGLONG kPageSettleMs = 500;

FILE* g_log = nullptr;

void log_line(const std::string& line) {
    std::fputs(line.c_str(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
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

// A button's label as a person reads it: "&Next >" is "Next >".
std::string label(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}

bool same_label(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(),
                                                  static_cast<int>(a.size()), b.data(),
                                                  static_cast<int>(b.size())) == CSTR_EQUAL;
}

struct Button {
    HWND window;
    int id;
    std::string text;
    bool is_default;
};

bool is_button_class(HWND h) {
    char cls[64];
    if (GetClassNameA(h, cls, sizeof cls) == 0) return false;
    // Windows' own, and the VCL's (TButton, Inno Setup's TNewButton).
    return lstrcmpiA(cls, "Button") == 0 || std::strstr(cls, "Button") != nullptr;
}

BOOL CALLBACK add_button(HWND h, LPARAM param) {
    auto* buttons = reinterpret_cast<std::vector<Button>*>(param);
    if (!IsWindowVisible(h) || !is_button_class(h)) return TRUE;
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    const LONG kind = style & BS_TYPEMASK;
    if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) return TRUE;
    buttons->push_back({h, GetDlgCtrlID(h), label(window_text(h)), kind == BS_DEFPUSHBUTTON});
    return TRUE;
}

// The visible push buttons inside a window, in window order.
std::vector<Button> buttons_of(HWND window) {
    std::vector<Button> buttons;
    EnumChildWindows(window, add_button, reinterpret_cast<LPARAM>(&buttons));
    return buttons;
}

std::string names(const std::vector<Button>& buttons) {
    std::string list;
    for (const Button& b : buttons) list += (list.empty() ? "" : ",") + b.text;
    return list;
}

// Presses a button as a click does: its parent hears BN_CLICKED (the VCL
// hands that on to the button's own handler).
void press(const Button& b) {
    PostMessageA(GetParent(b.window), WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED), reinterpret_cast<LPARAM>(b.window));
}

struct Rule {
    std::string where;   // found in the caption or the text
    std::string button;  // the label to press
};

struct Options {
    bool answer = true;
    bool pages = false;
    bool buttons = false;
    std::vector<Rule> rules;
    std::wstring shots;  // empty: no pictures
};

struct State {
    const Options* options;
    const std::set<DWORD>* processes;  // null: any process
    std::set<HWND> seen;               // boxes logged (answered, or left open)
    std::set<HWND> hosts;              // windows once seen holding a page
    std::map<HWND, std::pair<std::string, ULONGLONG>> page_since;  // default button, since when
    std::map<HWND, ULONGLONG> page_pressed;
    unsigned shots = 0;
};

// Asks the caller for a picture of the screen, and waits for it.
std::string take_shot(State& state, const std::string& line) {
    if (state.options->shots.empty()) return "";
    char number[16];
    std::snprintf(number, sizeof number, "%03u", ++state.shots);
    const std::wstring ask = state.options->shots + L"\\" + std::wstring(number, number + std::strlen(number)) + L".ask";
    HANDLE h = CreateFileW(ask.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    DWORD written = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
    for (int i = 0; i < 200 && GetFileAttributesW(ask.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    DeleteFileW(ask.c_str());
    return std::string("|shot=") + number;
}

bool in_run(const State& state, HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return state.processes == nullptr || state.processes->count(pid) != 0;
}

bool is_class(HWND h, const char* name) {
    char cls[64];
    return GetClassNameA(h, cls, sizeof cls) > 0 && std::strcmp(cls, name) == 0;
}

// A message box: a dialog of the box class, shown, holding no page of its
// own. An installer's own window holds its page as a child dialog, and its
// branding text would read as a box's: never a box (an IDOK there would
// press Next). NSIS's main window is a #32770 too, and between destroying
// its last page and itself it holds none: a window once seen holding a page
// stays an installer's window.
bool is_box(State& state, HWND h) {
    if (!is_class(h, "#32770") || !IsWindowVisible(h) || state.hosts.count(h) != 0) return false;
    if (FindWindowExA(h, nullptr, "#32770", nullptr) == nullptr) return true;
    state.hosts.insert(h);
    return false;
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

// The button a box is answered with, or null: its only one, or the one a
// rule names. A box whose buttons cannot be read is answered with OK, as
// the watcher always has.
const Button* answer_for(const Options& options, HWND box, const std::vector<Button>& buttons) {
    if (buttons.size() == 1) return &buttons[0];
    const std::string caption = window_text(box);
    const std::string text = one_line(box_text(box));
    for (const Rule& rule : options.rules) {
        if (caption.find(rule.where) == std::string::npos && text.find(rule.where) == std::string::npos) continue;
        for (const Button& b : buttons) {
            if (same_label(b.text, rule.button)) return &b;
        }
    }
    return nullptr;
}

void on_box(State& state, HWND h) {
    if (state.seen.count(h) != 0) return;
    // A box seen while it is still being built has no text yet: next round.
    if (window_text(h).empty() || box_text(h).empty()) return;
    const std::vector<Button> buttons = buttons_of(h);
    const Button* chosen = buttons.empty() ? nullptr : answer_for(*state.options, h, buttons);
    std::string line = "box " + describe(h);
    if (state.options->buttons) {
        line += "|buttons=" + (buttons.empty() ? std::string("OK") : names(buttons)) +
                "|pressed=" + (chosen != nullptr ? chosen->text : buttons.empty() ? "OK" : "none");
    }
    line += take_shot(state, line);
    log_line(line);
    state.seen.insert(h);
    if (chosen != nullptr) {
        press(*chosen);
    } else if (buttons.empty()) {
        PostMessageA(h, WM_COMMAND, IDOK, 0);
    }
}

// An installer's own window: moved on with its default button, once that
// has stood still for a moment, and again each time the page changes.
void on_page(State& state, HWND h) {
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) return;  // disabled: a box of its own is up
    std::vector<Button> buttons = buttons_of(h);
    // A dialog (NSIS's window) knows its default button; the VCL's (Inno
    // Setup's wizard) shows it in the button's style.
    DWORD_PTR id = 0;
    const bool dialog = is_class(h, "#32770") &&
                        SendMessageTimeoutA(h, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 200, &id) != 0 &&
                        HIWORD(id) == DC_HASDEFID;
    if (dialog) {
        for (Button& b : buttons) b.is_default = GetParent(b.window) == h && b.id == LOWORD(id);
    }
    // A dialog's default is its author's choice (NSIS's page after an abort
    // is closed with its Cancel). The VCL's style mark is not: while Inno
    // Setup installs, Cancel is its only live button and is marked, and a
    // person who accepts every default does not cancel, so it is waited on.
    static const char* const kNever[] = {"Cancel", "Abort", "No", "< Back", "Back"};
    const Button* chosen = nullptr;
    for (const Button& b : buttons) {
        if (!b.is_default || !IsWindowEnabled(b.window)) continue;
        bool refused = false;
        for (const char* never : kNever) refused = refused || (!dialog && same_label(b.text, never));
        if (!refused) chosen = &b;
    }
    // Inno Setup's wizard marks no button as the default one under Wine:
    // the button that goes forward, by its label.
    static const char* const kForward[] = {"Next >", "Next", "Install", "Finish", "Uninstall", "Close", "OK"};
    for (const char* forward : kForward) {
        if (chosen != nullptr) break;
        for (const Button& b : buttons) {
            if (IsWindowEnabled(b.window) && same_label(b.text, forward)) {
                chosen = &b;
                break;
            }
        }
    }
    const ULONGLONG now = GetTickCount64();
    if (chosen == nullptr) {
        state.page_since.erase(h);
        return;
    }
    auto since = state.page_since.find(h);
    const std::string key = chosen->text + "|" + std::to_string(reinterpret_cast<ULONG_PTR>(chosen->window));
    if (since == state.page_since.end() || since->second.first != key) {
        state.page_since[h] = {key, now};
        return;
    }
    if (now - since->second.second < kPageSettleMs) return;
    auto pressed = state.page_pressed.find(h);
    if (pressed != state.page_pressed.end() && now - pressed->second < kPageSettleMs * 2) return;
    std::string line = "page caption=" + window_text(h) + "|buttons=" + names(buttons) + "|pressed=" + chosen->text;
    line += take_shot(state, line);
    log_line(line);
    press(*chosen);
    state.page_pressed[h] = GetTickCount64();
    state.page_since.erase(h);
}

struct Round {
    State* state;
    bool answer;  // false: the time-out's look at what is still open
};

BOOL CALLBACK on_window(HWND h, LPARAM param) {
    auto* round = reinterpret_cast<Round*>(param);
    State& state = *round->state;
    if (!in_run(state, h)) return TRUE;
    if (is_box(state, h)) {
        if (round->answer) {
            on_box(state, h);
        } else if (!window_text(h).empty()) {
            std::string line = "open " + describe(h);
            if (state.options->buttons) line += "|buttons=" + names(buttons_of(h));
            log_line(line + take_shot(state, line));
        }
    } else if (state.options->pages && IsWindowVisible(h) && !buttons_of(h).empty()) {
        if (round->answer) {
            on_page(state, h);
        } else {
            // The page a run hung on, named as the time-out's answer.
            const std::string line = "open page caption=" + window_text(h) + "|buttons=" + names(buttons_of(h));
            log_line(line + take_shot(state, line));
        }
    }
    return TRUE;
}

// One argument of a command line from p on, by the rules the C runtime
// splits it with: blanks end it outside quotes, 2n backslashes before a
// quote are n and the quote counts, 2n+1 make it a plain quote. Returns
// the place after it.
const wchar_t* next_argument(const wchar_t* p, std::wstring* out) {
    while (*p == L' ' || *p == L'\t') ++p;
    bool quoted = false;
    while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
        if (*p == L'\\') {
            std::size_t n = 0;
            while (*p == L'\\') ++p, ++n;
            if (*p == L'"') {
                out->append(n / 2, L'\\');
                if (n % 2 == 0) {
                    quoted = !quoted;
                } else {
                    out->push_back(L'"');
                }
                ++p;
            } else {
                out->append(n, L'\\');
            }
            continue;
        }
        if (*p == L'"') {
            quoted = !quoted;
        } else {
            out->push_back(*p);
        }
        ++p;
    }
    return p;
}

std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// The first line of a UTF-8 file, as UTF-16.
bool read_command(const wchar_t* path, std::wstring* line) {
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buffer[8192];
    DWORD n = 0;
    const BOOL read = ReadFile(h, buffer, sizeof buffer - 1, &n, nullptr);
    CloseHandle(h);
    if (!read) return false;
    std::size_t end = 0;
    while (end < n && buffer[end] != '\r' && buffer[end] != '\n') ++end;
    const std::size_t start = end >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    const int size = static_cast<int>(end - start);
    if (size <= 0) return false;
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, buffer + start, size, nullptr, 0);
    if (wide <= 0) return false;
    line->assign(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, buffer + start, size, &(*line)[0], wide);
    return true;
}

// At a time-out, what kept the run going: each process still in the job
// ("left pid=N image=NAME"), and the program's own exit code when it has
// ended ("program exit=N"), so a caller can tell an installer that waits
// from a run held open by something else.
void log_left(HANDLE job, HANDLE program) {
    DWORD code = STILL_ACTIVE;
    if (GetExitCodeProcess(program, &code) && code != STILL_ACTIVE) log_line("program exit=" + std::to_string(code));
    if (job == nullptr) return;
    constexpr DWORD kMaxListed = 64;
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[kMaxListed];
    } ids{};
    ids.list.NumberOfAssignedProcesses = kMaxListed;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) return;
    const DWORD listed = ids.list.NumberOfProcessIdsInList < kMaxListed ? ids.list.NumberOfProcessIdsInList : kMaxListed;
    for (DWORD i = 0; i < listed; ++i) {
        const auto pid = static_cast<DWORD>(ids.list.ProcessIdList[i]);
        std::string image = "?";
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (h != nullptr) {
            wchar_t path[MAX_PATH];
            DWORD size = MAX_PATH;
            if (QueryFullProcessImageNameW(h, 0, path, &size)) {
                const wchar_t* base = path;
                for (const wchar_t* c = path; *c != L'\0'; ++c) {
                    if (*c == L'\\' || *c == L'/') base = c + 1;
                }
                image = narrow(base);
            }
            CloseHandle(h);
        }
        log_line("left pid=" + std::to_string(pid) + " image=" + image);
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: boxwatcher --log FILE [--timeout MS] [--last] [--no-answer] [--answer \"TEXT=BUTTON\"]...\n"
                 "                  [--pages] [--buttons] [--shots DIR] (-- PROGRAM [ARGS...] | --command-file FILE)\n");
    return kBadArguments;
}

}  // namespace

int main() {
    // The watcher's own arguments, up to "--"; what follows is the program's
    // command line, taken raw.
    std::vector<std::wstring> argv;
    const wchar_t* program = nullptr;
    std::wstring self;
    const wchar_t* p = next_argument(GetCommandLineW(), &self);
    for (;;) {
        while (*p == L' ' || *p == L'\t') ++p;
        if (*p == L'\0') break;
        std::wstring arg;
        const wchar_t* after = next_argument(p, &arg);
        if (arg == L"--") {
            program = after;
            while (*program == L' ' || *program == L'\t') ++program;
            break;
        }
        argv.push_back(arg);
        p = after;
    }
    const int argc = static_cast<int>(argv.size());
    const wchar_t* log_path = nullptr;
    DWORD timeout_ms = 120000;
    bool last = false;
    Options options;
    std::wstring from_file;
    for (int i = 0; i < argc; ++i) {
        const std::wstring& arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == L"--log" && has_value) {
            log_path = argv[++i].c_str();
        } else if (arg == L"--timeout" && has_value) {
            timeout_ms = static_cast<DWORD>(std::wcstoul(argv[++i].c_str(), nullptr, 10));
        } else if (arg == L"--last") {
            last = true;
        } else if (arg == L"--no-answer") {
            options.answer = false;
        } else if (arg == L"--pages") {
            options.pages = true;
        } else if (arg == L"--buttons") {
            options.buttons = true;
        } else if (arg == L"--command-file" && has_value) {
            if (!read_command(argv[++i].c_str(), &from_file)) return usage();
        } else if (arg == L"--shots" && has_value) {
            options.shots = argv[++i];
        } else if (arg == L"--answer" && has_value) {
            const std::string rule = narrow(argv[++i].c_str());
            const std::size_t at = rule.rfind('=');
            if (at == std::string::npos || at == 0 || at + 1 == rule.size()) return usage();
            options.rules.push_back({rule.substr(0, at), rule.substr(at + 1)});
        } else {
            return usage();
        }
    }
    if (program == nullptr && !from_file.empty()) program = from_file.c_str();
    if (log_path == nullptr || program == nullptr || *program == L'\0') return usage();
    g_log = _wfopen(log_path, L"ab");
    if (g_log == nullptr) return usage();

    // The job tells which processes belong to the run and when the last one
    // ended. Without it only the program itself is followed.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT link = {job, port};
    const bool tracked = job != nullptr && port != nullptr &&
                         SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link, sizeof link);

    // Wine starts its desktop (explorer.exe /desktop) for the first program
    // that needs a window: started by the installer, it would join the job
    // and, kept alive by the watcher's own use of it, never let the job end.
    // Asked for here, it is started outside. Windows starts no process for it.
    GetDesktopWindow();

    std::wstring command = program;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
        log_line("cannot start: error " + std::to_string(GetLastError()));
        std::fclose(g_log);
        if (job != nullptr) CloseHandle(job);
        if (port != nullptr) CloseHandle(port);
        return kCannotStart;
    }
    const bool in_job = tracked && AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);

    std::set<DWORD> processes = {pi.dwProcessId};
    std::map<DWORD, HANDLE> handles;  // opened as each process joins, for its exit code
    State state{&options, in_job ? &processes : nullptr, {}, {}, {}, {}, 0};
    DWORD last_code = STILL_ACTIVE;
    bool done = false;
    int code_out = 0;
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
        Round round{&state, true};
        if (options.answer) EnumWindows(on_window, reinterpret_cast<LPARAM>(&round));
        for (auto it = state.seen.begin(); it != state.seen.end();) {
            it = IsWindow(*it) ? std::next(it) : state.seen.erase(it);
        }
        if (!done && GetTickCount64() > deadline) {
            log_line("timeout");
            Round open{&state, false};
            EnumWindows(on_window, reinterpret_cast<LPARAM>(&open));
            log_left(in_job ? job : nullptr, pi.hProcess);
            if (in_job) TerminateJobObject(job, kTimedOut);
            TerminateProcess(pi.hProcess, kTimedOut);
            code_out = kTimedOut;
            break;
        }
    }

    if (code_out != kTimedOut) {
        DWORD code = 0;
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        if (last && last_code != STILL_ACTIVE) code = last_code;
        log_line("exit=" + std::to_string(code));
        code_out = static_cast<int>(code);
    }
    for (auto& entry : handles) CloseHandle(entry.second);
    CloseHandle(pi.hProcess);
    if (job != nullptr) CloseHandle(job);
    if (port != nullptr) CloseHandle(port);
    std::fclose(g_log);
    return code_out;
}
