// Module load and unload. The library has no start-up work of its own: it
// only records its instance handle.
#include <windows.h>

namespace {
HINSTANCE g_instance = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    if (reason == DLL_PROCESS_DETACH) g_instance = nullptr;
    return TRUE;
}
