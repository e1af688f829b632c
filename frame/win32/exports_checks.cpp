// Entry points of the environment check.
#include <windows.h>

#include "checks/checks.h"

extern "C" {

int WINAPI CheckEnvironment(HWND window, UINT_PTR a2, UINT_PTR a3, UINT_PTR a4, UINT_PTR a5) {
    return vtl::check_environment(reinterpret_cast<vtl::Window>(window), a2, a3, a4, a5);
}

int WINAPI IsVTLInstalled(UINT_PTR unused) { return vtl::is_vtl_installed(unused); }

}  // extern "C"
