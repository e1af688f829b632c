// The registry keys the tests and the benchmark share with the machine they
// run on: saved before anything changes them and put back afterwards, so a
// real server is left as it was found. All in the 32-bit view, the one the
// DLL reads (Wow6432Node on 64-bit Windows).
#pragma once

#include <windows.h>

// IIS (and its management service), the .NET Framework, MDAC, the vendor key.
extern const char* const kSharedKeys[5];

// Copies every shared key, values and subkeys, into a scratch key of its own
// (HKLM\Software\VTLSetup tests\saved), noting those that are absent. A copy
// left by a run that never put it back is put back first. ERROR_SUCCESS or
// the first failure.
LONG machine_save();
// Every shared key as the copy has it again (deleted where it was absent);
// the copy stays for the next restore.
LONG machine_restore();
// The last restore: and the copy gone.
LONG machine_release();

// Opens or creates path below HKEY_LOCAL_MACHINE in the 32-bit view.
LONG open_machine_key(const char* path, REGSAM access, HKEY* key);
LONG create_machine_key(const char* path, HKEY* key);
// Deletes path below HKEY_LOCAL_MACHINE with its values and subkeys; a
// missing key is no failure.
LONG delete_machine_key(const char* path);
