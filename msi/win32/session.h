// The install session a custom action of VTLSetupCA.dll runs in: the
// library's message service bound to it for the length of one action, the
// lines the action logs, what it reads (CustomActionData and the run mode
// for a deferred action, properties for an immediate one) and its result.
#pragma once

#include <windows.h>

#include <msiquery.h>

namespace vtl {

// Binds the message service to the session under the step's name (the
// export it runs): every message of the library is then logged and sent to
// the session, which shows it in the user's session when the install has a
// user interface. Nothing of it is kept once the action has returned.
void session_begin(MSIHANDLE install, const char* step);

// Logs the export's result, on failure with the last error it left, ends
// the binding and returns the action's result: ERROR_SUCCESS when ok, else
// ERROR_INSTALL_FAILURE. Reads the last error before anything else.
UINT session_end(int result, bool ok);

// A step that failed before or around the export, with its error code:
// logged, the binding ended, ERROR_INSTALL_FAILURE.
UINT session_refuse(const char* what, unsigned long error);

// One line in the install log (INSTALLMESSAGE_INFO), exactly as given.
void session_log(const char* text);

// A deferred action's CustomActionData, checked to run as a deferred action
// (MSIRUNMODE_SCHEDULED): one that came out immediate would do its work at
// the wrong time. On the heap (mem_free); null after a logged refusal, whose
// result is in *failure.
char16_t* session_action_data(UINT* failure);

// The same for an action written for another mode (MSIRUNMODE_ROLLBACK).
char16_t* session_action_data_in(MSIRUNMODE mode, UINT* failure);

// An immediate action's property, empty when it is not set. On the heap
// (mem_free); null after a logged refusal, whose result is in *failure.
char16_t* session_property(const wchar_t* name, UINT* failure);

// A deferred action's CustomActionData as one directory, read as above and
// trimmed (trim_directory). On the heap (mem_free); null after a logged
// refusal, whose result is in *failure.
char16_t* session_action_directory(UINT* failure);

// Only the mode is checked, for an action that needs no data: the one the
// action was written for (MSIRUNMODE_SCHEDULED, or MSIRUNMODE_ROLLBACK; a
// rollback action run as an ordinary one would undo what is being done).
// False after a logged refusal, whose result is in *failure.
bool session_in_mode(MSIRUNMODE mode, UINT* failure);

// Room for a directory the record can hold and read back, with its terminator.
constexpr int kAnsiDirectoryCapacity = 261;

// The directory in the process's ANSI code page, the one the library's
// registry calls read it with: 0, or the code of a text that does not
// convert exactly (ERROR_NO_UNICODE_TRANSLATION: a character the code page
// lacks, never replaced by a look-alike) or would not fit (ERROR_INSUFFICIENT_BUFFER).
unsigned long session_ansi_directory(const char16_t* directory, char (&out)[kAnsiDirectoryCapacity]);

}  // namespace vtl
