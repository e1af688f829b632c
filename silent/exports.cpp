// The companion's three exports and its entry point.
#include "silent/silent.h"

// 1: the calling thread's message boxes with one OK button are answered from
// now on and kept as log lines naming export; 0: they are not (another
// thread's call is being watched, or the hook was refused), and each box
// waits for a click.
extern "C" int WINAPI VTLSilentBegin(const wchar_t* export_name) { return vtls::boxes_begin(export_name) ? 1 : 0; }

// Ends the calling thread's watch. Each kept line, ended by CR LF, is
// appended to log_file as UTF-8 (null or empty: no file); lines (size
// characters, null or 0: untouched) gets the lines separated by line feeds,
// zero-terminated, whole lines only. The number of boxes answered since
// VTLSilentBegin, or -1 when log_file could not be written. A thread that
// holds no watch (its Begin failed) gets 0 and no lines, and the watch of
// the thread that holds one goes on.
extern "C" int WINAPI VTLSilentEnd(const wchar_t* log_file, wchar_t* lines, int size) {
    const wchar_t* kept = nullptr;
    int kept_length = 0;
    int answered = 0;
    if (!vtls::boxes_end(&kept, &kept_length, &answered)) {
        if (lines != nullptr && size > 0) lines[0] = L'\0';
        return 0;
    }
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
    vtls::boxes_release();
    return logged ? answered : -1;
}

// Appends "VTLSetup: <export_name> returned <result>" and CR LF to log_file
// as UTF-8, in one write. 1 when written, or when log_file is null or empty;
// -1 when it could not be written. Any thread, at any time.
extern "C" int WINAPI VTLSilentResult(const wchar_t* log_file, const wchar_t* export_name, int result) {
    if (log_file == nullptr || log_file[0] == L'\0') return 1;
    vtls::Line line;
    vtls::line_start(&line);
    vtls::line_add(&line, L"VTLSetup: ", 10);
    vtls::line_export(&line, export_name, vtls::length_of(export_name));
    vtls::line_add(&line, L" returned ", 10);
    vtls::line_number(&line, result);
    vtls::line_finish(&line);
    return vtls::log_append(log_file, line.text, line.length) ? 1 : -1;
}

// The hook must not outlive the code it calls: a host that unloads the
// companion without VTLSilentEnd still leaves no hook behind.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    if (reason == DLL_PROCESS_DETACH) vtls::boxes_unload();
    return TRUE;
}
