// Entry point of the uninstall. Built without exceptions, like the others:
// nothing can be thrown out to the installer host.
#include <windows.h>

#include "uninstall/uninstall.h"

extern "C" int WINAPI VTLUnInstall(HWND window, UINT_PTR a2, UINT_PTR a3, UINT_PTR a4, UINT_PTR a5) {
    return vtl::uninstall(reinterpret_cast<vtl::Window>(window), a2, a3, a4, a5);
}
