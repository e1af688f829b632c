// What the two launches of the configurator share: this DLL's
// (platform_uninstall.cpp) and VTLSetupCA.dll's (msi/win32/), which adds
// flags of its own and logs the run.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "frame/platform.h"

namespace vtl {

static_assert(kSeeMaskNoCloseProcess == SEE_MASK_NOCLOSEPROCESS && kSwShow == SW_SHOW, "launch");
static_assert(kInfinite == INFINITE && kWaitFailed == WAIT_FAILED, "wait");

inline HANDLE as_handle(Process process) { return reinterpret_cast<HANDLE>(process); }

// The launch's fields in ShellExecuteExA's structure, every other one zero.
inline void launch_info(const ShellLaunch& launch, SHELLEXECUTEINFOA* info) {
    ZeroMemory(info, sizeof *info);
    info->cbSize = sizeof *info;
    info->fMask = launch.mask;
    info->hwnd = reinterpret_cast<HWND>(launch.owner);
    info->lpVerb = launch.verb;
    info->lpFile = launch.file;
    info->lpParameters = launch.parameters;
    info->lpDirectory = launch.directory;
    info->nShow = launch.show;
}

// ShellExecuteExA through the bound call; fills the launch's inst_app and
// process.
inline bool execute_launch(const ShellBinding& shell, SHELLEXECUTEINFOA* info, ShellLaunch* launch) {
    const BOOL ok = reinterpret_cast<decltype(&ShellExecuteExA)>(shell.execute)(info);
    launch->inst_app = reinterpret_cast<INT_PTR>(info->hInstApp);
    launch->process = reinterpret_cast<Process>(info->hProcess);
    return ok != FALSE;
}

}  // namespace vtl
