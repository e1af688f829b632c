// The platform seam bound to Win32 for the uninstall: the configurator's
// launch and the wait on it. VTLSetupCA.dll brings its own
// (msi/win32/platform_launch.cpp).
#include <windows.h>

#include "frame/platform.h"
#include "frame/win32/launch.h"

namespace vtl {

bool shell_execute(const ShellBinding& shell, ShellLaunch* launch) {
    SHELLEXECUTEINFOA info;
    launch_info(*launch, &info);
    return execute_launch(shell, &info, launch);
}

unsigned long wait_for_process(Process process, unsigned long timeout) {
    return WaitForSingleObject(as_handle(process), timeout);
}

}  // namespace vtl
