/*
 * VTLSilent.h: the companion of VTLSetup.dll for silent runs, for C and C++
 * hosts.
 *
 * VTLSetup.dll tells every failure in a message box that waits for a click.
 * A host that runs unattended wraps each call in VTLSilentBegin and
 * VTLSilentEnd: in between, every box shown on the calling thread is
 * answered at once with OK, as a person would answer it, so the export
 * returns what it returns after that click, and each box becomes one line
 * for the host's log:
 *
 *   VTLSetup: CheckEnvironment showed "Tavrosen Vantelio": "IIS 5 or later ..."
 *
 * with a line break of the box's text written as \n. Interactive runs simply
 * do not call the companion. The host decides what counts as silent.
 *
 *   if (silent) VTLSilentBegin(L"CheckEnvironment");
 *   ok = CheckEnvironment(window, 0, 0, 0, 0);
 *   if (silent) {
 *       VTLSilentEnd(L"C:\\Logs\\setup.log", lines, 1024);
 *       if (ok != 1) VTLSilentResult(L"C:\\Logs\\setup.log", L"CheckEnvironment", ok);
 *   }
 *
 * VTLSilentResult logs a failed call's result (VTLSetup: CheckEnvironment
 * returned 0) also when no box was shown: write it after every call that
 * fails (for SetDirAccess, a result other than 0).
 *
 * Link with lib/libVTLSilent.dll.a (MinGW) or lib/VTLSilent.lib (MSVC,
 * lld-link) and ship bin/VTLSilent.dll beside your program, or load it by
 * its full path and release it after the call. 32-bit x86 only, like the
 * DLL. One call is watched at a time, on the thread that began it.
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

/* Ends the watch. Appends each line to logFile as UTF-8 with CR LF (null or empty: no file) and
   copies the lines into lines (size characters; whole lines only, separated by '\n', zero-terminated;
   null or 0: none). The number of boxes answered, or -1 when logFile could not be written. */
int WINAPI VTLSilentEnd(const wchar_t *logFile, wchar_t *lines, int size);

/* Appends the line "VTLSetup: <exportName> returned <result>" to logFile as UTF-8 with CR LF.
   1: written, or logFile null or empty; -1: it could not be written. */
int WINAPI VTLSilentResult(const wchar_t *logFile, const wchar_t *exportName, int result);

#ifdef __cplusplus
}
#endif

#endif /* VTLSILENT_H */
