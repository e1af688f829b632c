/*
 * VTLSetup.h: the exports of VTLSetup.dll, for C and C++ hosts.
 *
 * Link with lib/libVTLSetup.dll.a (MinGW) or lib/VTLSetup.lib (MSVC, lld-link)
 * and ship bin/VTLSetup.dll beside your program; or load the DLL yourself
 * and look the functions up by these names. 32-bit x86 only.
 *
 * Texts are zero-terminated ANSI text, except SetDirAccess's UTF-16 texts.
 * Arguments declared UINT_PTR are never read: pass 0. Each call may block
 * while its message box is open (and VTLUnInstall while the database
 * configurator runs), so call them one at a time from your installer thread.
 */
#ifndef VTLSETUP_H
#define VTLSETUP_H

#include <windows.h>

#ifdef _WIN64
#error "VTLSetup.dll is a 32-bit x86 DLL: build the host for 32-bit x86"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 1: the installation may go on; 0: it may not (a box owned by window says why, when anything does). */
int WINAPI CheckEnvironment(HWND window, UINT_PTR unread2, UINT_PTR unread3, UINT_PTR unread4, UINT_PTR unread5);

/* 1: directory recorded as the installation directory, exactly as given; 0: not recorded. */
int WINAPI SetProductInfo(UINT_PTR unread1, UINT_PTR unread2, UINT_PTR unread3, const char *directory,
                          UINT_PTR unread5);

/* 1: the database configurator reported success and the record was cleared; 0: otherwise. */
int WINAPI VTLUnInstall(HWND window, UINT_PTR unread2, UINT_PTR unread3, UINT_PTR unread4, UINT_PTR unread5);

/* 1: the pending result was exactly "1"; 0: otherwise. A pending result is consumed either way. */
int WINAPI CheckResult(UINT_PTR unread1, UINT_PTR unread2, UINT_PTR unread3, UINT_PTR unread4, UINT_PTR unread5);

/* Always 1: the product's registry record is deleted. */
int WINAPI ClearProductInfo(UINT_PTR unread1, UINT_PTR unread2, UINT_PTR unread3, UINT_PTR unread4,
                            UINT_PTR unread5);

/* 1: a recorded installation directory holds DbConfigure and Web.config; 0: otherwise. */
int WINAPI IsVTLInstalled(UINT_PTR unread);

/* Always 0: text is stored as the pending result. */
int WINAPI SaveResult(const char *text);

/* 0: account has full, inherited access to folder; otherwise the failing call's error code. cdecl. */
int __cdecl SetDirAccess(const wchar_t *folder, const wchar_t *account);

#ifdef __cplusplus
}
#endif

#endif /* VTLSETUP_H */
