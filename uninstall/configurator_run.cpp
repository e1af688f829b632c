// The configurator's launch through the shell and the unbounded wait on it.
#include <memory>

#include "frame/services.h"
#include "uninstall/configurator.h"

namespace vtl {

namespace {

// Closes the process handle on every path; a launch may give none at all.
using ProcessHold = std::unique_ptr<ProcessTag, void (*)(Process)>;

}  // namespace

bool run_configurator(const ShellBinding& shell, Window owner, const char* file, const char* parameters) {
    ShellLaunch launch{};
    // Without SEE_MASK_FLAG_NO_UI: the shell may explain a failed launch in
    // a box of its own before ours.
    launch.mask = kSeeMaskNoCloseProcess;
    launch.owner = owner;
    launch.verb = "open";
    launch.file = file;
    launch.parameters = parameters;
    launch.directory = nullptr;  // the configurator starts in the host's current directory
    launch.show = kSwShow;
    launch.inst_app = 0;
    launch.process = nullptr;
    const bool reported = shell_execute(shell, &launch);
    ProcessHold process(launch.process, close_process);

    if (!reported || static_cast<std::int32_t>(launch.inst_app) <= 32) {
        const unsigned long code = last_error();
        process.reset();
        show_system_error(nullptr, kLaunchFailure, code);
        return false;
    }
    // A launch may succeed without a process handle; the wait then fails.
    if (wait_for_process(process.get(), kInfinite) == kWaitFailed) {
        const unsigned long code = last_error();
        process.reset();
        show_system_error(nullptr, "Error:calling VTLDBConfig.exe failed.", code);
        return false;
    }
    return true;
}

}  // namespace vtl
