// The companion's two exports and its entry point.
#include "silent/silent.h"

// 1: the calling thread's message boxes are answered with OK from now on and
// kept as log lines naming export; 0: they are not (another thread's call is
// being watched, or the hook was refused), and each box waits for a click.
extern "C" int WINAPI VTLSilentBegin(const wchar_t* export_name) { return vtls::boxes_begin(export_name) ? 1 : 0; }

// Ends the watch. Each kept line, ended by CR LF, is appended to log_file as
// UTF-8 (null or empty: no file); lines (size characters, null or 0: none)
// gets the lines separated by line feeds, zero-terminated, whole lines only.
// The number of boxes answered since VTLSilentBegin, or -1 when log_file
// could not be written.
extern "C" int WINAPI VTLSilentEnd(const wchar_t* log_file, wchar_t* lines, int size) {
    vtls::boxes_end();
    int kept_length = 0;
    const wchar_t* kept = vtls::boxes_kept(&kept_length);
    const bool logged = kept_length == 0 || log_file == nullptr || log_file[0] == L'\0' ||
                        vtls::log_append(log_file, kept, kept_length);
    if (lines != nullptr && size > 0) {
        // The whole lines that fit, without the line feed after the last.
        int fit = 0;
        for (int end = 0; end < kept_length && end < size; ++end) {
            if (kept[end] == L'\n') fit = end;
        }
        int n = 0;
        lines[0] = L'\0';
        vtls::append(lines, size, &n, kept, fit);
    }
    return logged ? vtls::boxes_answered() : -1;
}

// The hook must not outlive the code it calls: a host that unloads the
// companion without VTLSilentEnd still leaves no hook behind. (At process
// exit the system removes it.)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) vtls::boxes_end();
    return TRUE;
}
