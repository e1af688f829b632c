// The folder permission grant: one named account gets full access to a
// folder and, by inheritance, to everything below it.
#pragma once

#include "frame/platform.h"

namespace vtl {

constexpr unsigned long kErrorNotEnoughMemory = 8;           // ERROR_NOT_ENOUGH_MEMORY
constexpr unsigned long kErrorInvalidParameter = 87;         // ERROR_INVALID_PARAMETER
constexpr unsigned long kErrorNoUnicodeTranslation = 1113;   // ERROR_NO_UNICODE_TRANSLATION
constexpr unsigned long kErrorNoneMapped = 1332;             // ERROR_NONE_MAPPED

// Shown after the account name, with nothing between.
constexpr char kAccountNotFound[] = "can not be found! Granting permissions on local folders Failed.";

// Reads the object's access list, merges one explicit entry for the trustee
// into it and writes the result back. 0, or the failing call's own code after
// a message box without owner that carries the last error. A null object name
// gives 87 without a word. Both the descriptor and the new list are released
// on every path; the old list lives inside the descriptor and goes with it.
unsigned long grant_access(const char* object_name, ObjectType object_type, const char* trustee_name,
                           TrusteeForm trustee_form, unsigned long access_permissions, AccessMode access_mode,
                           unsigned long inheritance);

// SetDirAccess: converts both texts to the thread's ANSI code page (null is
// the empty text) and grants the account GENERIC_ALL, inherited by files and
// subfolders. 0, or the code of the step that failed. When the texts cannot
// be converted, or memory for them runs out, it returns that code
// (ERROR_NOT_ENOUGH_MEMORY for memory) silently and touches nothing; so it
// does with ERROR_NO_UNICODE_TRANSLATION for a text that does not convert
// back to exactly what was passed.
int set_dir_access(const char16_t* folder, const char16_t* account);

}  // namespace vtl
