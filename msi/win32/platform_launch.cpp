// VTLSetupCA.dll's own binding of the configurator's launch and the wait on
// it, in place of the DLL's (frame/win32/platform_uninstall.cpp): a custom
// action opens no window, and each run is logged (configurator_log.h).
#include <windows.h>

#include "frame/platform.h"
#include "frame/win32/launch.h"
#include "msi/win32/configurator_log.h"

namespace vtl {

bool shell_execute(const ShellBinding& shell, ShellLaunch* launch) {
    SHELLEXECUTEINFOA info;
    launch_info(*launch, &info);
    // Not even the shell's box about a failed launch: the failure comes back
    // as the last error, for the library's own message.
    info.fMask |= SEE_MASK_FLAG_NO_UI;
    configurator_starts(launch->file, launch->parameters);
    return execute_launch(shell, &info, launch);
}

// Logs how the configurator ended; a failed wait is told by the library's
// own message.
unsigned long wait_for_process(Process process, unsigned long timeout) {
    const DWORD waited = WaitForSingleObject(as_handle(process), timeout);
    if (waited != WAIT_FAILED) configurator_ended(as_handle(process));
    return waited;
}

}  // namespace vtl
