/*
 * VTLSilent.h: the companion of VTLSetup.dll for silent runs, for C and C++
 * hosts.
 *
 * VTLSetup.dll tells every failure in a message box that waits for a click.
 * A host that runs unattended wraps each call in VTLSilentBegin and
 * VTLSilentEnd: in between, each message box with a single OK button that
 * the system makes on the calling thread (the DLL's, and the shell's about
 * a program it cannot start) is answered at once by a click on OK, as a
 * person would answer it, so the export returns what it returns after that
 * click, and each box becomes one line for the host's log:
 *
 *   VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later ..."
 *
 * Windows that were open before Begin (your own dialog that owns the box)
 * and boxes with other buttons (your own MB_YESNO) are left alone. In the
 * caption and text, \ is written \\, " is written \" and a line break \n.
 * After a call that failed, VTLSilentResult adds its result, also when no
 * box was shown. Interactive runs simply do not call the companion; the
 * host decides what counts as silent:
 *
 *   static const wchar_t setup_log[] = L"C:\\Logs\\setup.log";
 *   wchar_t lines[1024];
 *   int ok;
 *   if (silent) VTLSilentBegin(L"CheckEnvironment");
 *   ok = CheckEnvironment(window, 0, 0, 0, 0);
 *   if (silent) {
 *       VTLSilentEnd(setup_log, lines, 1024);
 *       if (ok != 1) VTLSilentResult(setup_log, L"CheckEnvironment", ok);
 *   }
 *
 * (For SetDirAccess a failure is any result but 0.) Link with
 * lib/libVTLSilent.dll.a (MinGW) or lib/VTLSilent.lib (MSVC, lld-link) and
 * ship bin/VTLSilent.dll beside your program, or load it by its full path
 * and release it after the call. 32-bit x86 only, like the DLL. One call is
 * watched at a time, on the thread that began it.
 */
#ifndef VTLSILENT_H
#define VTLSILENT_H

#include <windows.h>

#ifdef _WIN64
#error "VTLSilent.dll is a 32-bit x86 DLL: build the host for 32-bit x86"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 1: the calling thread's boxes are answered from now on, each kept as a line naming exportName;
   0: they are not (another thread's call is being watched, or the hook was refused). */
int WINAPI VTLSilentBegin(const wchar_t *exportName);

/* Ends the calling thread's watch. Appends each line to logFile as UTF-8 with CR LF (null or empty:
   no file) and copies the lines into lines (size characters; whole lines only, separated by '\n',
   zero-terminated; null or 0: untouched). The number of boxes answered, or -1 when logFile could
   not be written. On a thread whose Begin failed: 0, no lines, and the other thread's watch goes on. */
int WINAPI VTLSilentEnd(const wchar_t *logFile, wchar_t *lines, int size);

/* Appends the line "VTLSetup: <exportName> returned <result>" to logFile as UTF-8 with CR LF.
   1: written, or logFile null or empty; -1: it could not be written. Any thread, any time. */
int WINAPI VTLSilentResult(const wchar_t *logFile, const wchar_t *exportName, int result);

#ifdef __cplusplus
}
#endif

#endif /* VTLSILENT_H */
