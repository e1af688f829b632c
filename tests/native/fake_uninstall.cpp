/*
 * Stands in for the shell launch, the process wait and COM, so that uninstall code can run in a
 * test without starting a program. A test sets the answers through the fake functions; the vtl
 * functions log their calls, record what they were given and reply from those answers. bind_shell
 * has to succeed first, because the launch and both COM calls abort on any binding but its own.
 * All state is file-level: a reset hook clears it, and a check hook names a leaked process handle
 * or unbalanced COM.
 */
#include "tests/native/fake_uninstall.h"

#include <cstdlib>
#include <map>
#include <set>

#include "tests/native/fake_platform.h"

namespace {

struct ProcessNode {
    bool waited = false;
};

fake::LaunchAnswer g_answer;
std::function<void()> g_run;
std::vector<fake::Launch> g_launches;
// Holds the live handles: shell_execute inserts, close_process erases, and node_of takes a pointer
// missing from the set for an invalid handle.
std::set<ProcessNode*> g_processes;
long g_com_answer = 0;
std::vector<unsigned long> g_com_flags;
int g_com_uninits = 0;
int g_com_depth = 0;  // initialisations that took, less uninitialisations

void reset_uninstall() {
    g_answer = fake::LaunchAnswer();
    g_run = nullptr;
    g_launches.clear();
    // The set is the sole owner of nodes a test left open, so they are deleted before it is
    // cleared.
    for (ProcessNode* p : g_processes) delete p;
    g_processes.clear();
    g_com_answer = 0;
    g_com_flags.clear();
    g_com_uninits = 0;
    g_com_depth = 0;
}

// Initialising these two constants is what registers the hooks; nothing else reads them.
const bool g_registered = fake::add_reset_hook(reset_uninstall);
const bool g_checked = fake::add_check_hook([]() -> const char* {
    if (!g_processes.empty()) return "a process handle was left open";
    return g_com_depth == 0 ? nullptr : "COM was left initialised";
});

std::optional<std::string> text(const char* p) {
    return p == nullptr ? std::nullopt : std::optional<std::string>(p);
}

ProcessNode* node_of(vtl::Process process) {
    auto* p = reinterpret_cast<ProcessNode*>(process);
    // The lookup compares pointer values without dereferencing, so a handle already closed can be
    // tested here.
    if (g_processes.count(p) == 0) std::abort();  // not a live handle
    return p;
}

// What the fake's bind hands out; the calls behind the seam refuse any
// other binding, so a launch or a COM call without a bind aborts the test.
void bound_entry() {}

void require_bound(const vtl::ShellBinding& shell) {
    if (shell.execute != bound_entry || shell.initialize != bound_entry || shell.uninitialize != bound_entry) {
        std::abort();
    }
}

}  // namespace

namespace fake {

void answer_launches(const LaunchAnswer& answer) { g_answer = answer; }
void on_configurator_run(std::function<void()> run) { g_run = std::move(run); }
const std::vector<Launch>& launches() { return g_launches; }
int open_processes() { return static_cast<int>(g_processes.size()); }

void answer_com_initialize(long hresult) { g_com_answer = hresult; }
long com_initialize_answer() { return g_com_answer; }
const std::vector<unsigned long>& com_initialize_flags() { return g_com_flags; }
int com_uninitializes() { return g_com_uninits; }

}  // namespace fake

namespace vtl {

bool bind_shell(ShellBinding* shell) {
    fake::log_call("bind_shell");
    *shell = ShellBinding{};
    // The binding was blanked above, so after a failed bind require_bound rejects it.
    long code = 0;
    if (fake::failing("bind_shell", &code)) return false;  // code left as the last error
    *shell = ShellBinding{bound_entry, bound_entry, bound_entry};
    return true;
}

bool shell_execute(const ShellBinding& shell, ShellLaunch* launch) {
    require_bound(shell);
    fake::log_call(std::string("ShellExecuteExA(") + (launch->file ? launch->file : "null") + ")");
    // Recorded ahead of the failure check, so launches() also counts attempts that fail.
    g_launches.push_back(fake::Launch{launch->mask, launch->owner, text(launch->verb), text(launch->file),
                                      text(launch->parameters), text(launch->directory), launch->show});
    long code = 0;
    if (fake::failing("ShellExecuteExA", &code)) {
        launch->inst_app = code;  // the shell's old-style code, as on Windows
        return false;
    }
    launch->inst_app = g_answer.inst_app;
    // The handle does not depend on reported or inst_app, so a test can have a failed launch that
    // still yields one to close.
    if (g_answer.process) {
        auto* p = new ProcessNode;
        g_processes.insert(p);
        launch->process = reinterpret_cast<Process>(p);
    }
    fake::set_last_error(g_answer.last_error);
    return g_answer.reported;
}

unsigned long wait_for_process(Process process, unsigned long timeout) {
    fake::log_call("WaitForSingleObject(" + std::to_string(timeout) + ")");
    long code = 0;
    // A failed wait returns before g_run, so the configurator's report is not stored.
    if (fake::failing("WaitForSingleObject", &code)) return kWaitFailed;
    if (process == nullptr) {
        fake::set_last_error(6);  // ERROR_INVALID_HANDLE
        return kWaitFailed;
    }
    ProcessNode* p = node_of(process);
    // The configurator runs once per process, on its first successful wait; a second wait returns
    // at once.
    if (!p->waited && g_run) g_run();
    p->waited = true;
    return 0;  // WAIT_OBJECT_0
}

void close_process(Process process) {
    fake::log_call("CloseHandle");
    ProcessNode* p = node_of(process);  // aborts on a second close
    g_processes.erase(p);
    delete p;
}

long com_initialize(const ShellBinding& shell, unsigned long flags) {
    require_bound(shell);
    fake::log_call("CoInitializeEx");
    g_com_flags.push_back(flags);
    // S_FALSE counts like S_OK, since COM wants an uninitialise for both; other answers leave the
    // depth alone.
    if (g_com_answer == kSOk || g_com_answer == kSFalse) ++g_com_depth;
    return g_com_answer;
}

void com_uninitialize(const ShellBinding& shell) {
    require_bound(shell);
    fake::log_call("CoUninitialize");
    ++g_com_uninits;
    // The host's own initialisation is not ours to undo.
    if (--g_com_depth < 0) std::abort();
}

}  // namespace vtl
