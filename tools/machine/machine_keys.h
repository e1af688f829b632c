// The registry keys the real installers under Wine (tests/installer.sh) and
// the benchmark share with the prefix they run in: saved before anything
// changes them and put back afterwards. The tests of the DLL never need it:
// they run in a scratch HKLM (tests/win32/scratch_machine.cpp), and the test
// program refuses these commands outside Wine. The 32-bit view is the one
// the DLL reads (Wow6432Node on 64-bit Windows); under WoW64 the 64-bit view
// of the redirected keys is saved too.
//
// The copy lives in HKLM\Software\VTLSetup tests\saved (32-bit view; below
// the key VTL_MACHINE_COPY names instead, when set), readable by SYSTEM and
// Administrators only: one binary value per shared key (its whole tree:
// values, subkeys, class, volatility and access list, or that it was
// absent) and a "complete" mark, cleared before the first value is written
// and set (and flushed) after the last. A copy without the mark is never
// trusted. Putting back works by difference: what was added goes, what was
// changed or deleted is written back, and a key the machine had and still
// has is never deleted.
#pragma once

#include <windows.h>

struct SharedKey {
    const char* path;  // below HKEY_LOCAL_MACHINE
    REGSAM view;       // KEY_WOW64_32KEY, or KEY_WOW64_64KEY (only under WoW64)
};
// IIS (and its management service), the .NET Framework, MDAC, the vendor
// key; then the 64-bit view of the three that 64-bit Windows redirects.
extern const SharedKey kSharedKeys[8];
constexpr int kSharedKeyCount = 8;
// Whether this machine has the key's view (the 64-bit one only under WoW64).
bool shared_key_here(const SharedKey& key);

constexpr char kTestsKey[] = "Software\\VTLSetup tests";
constexpr char kSavedKey[] = "Software\\VTLSetup tests\\saved";

// Saves every shared key into the copy. A trusted copy left by a run that
// never put it back is put back instead, and kept (never saved over). Every
// key is read before anything is written: a read that fails (other than an
// absent key) returns its code and nothing has changed. ERROR_SUCCESS or the
// first failure.
LONG machine_save();
// Every shared key as the copy has it again; the copy stays for the next
// restore. ERROR_FILE_NOT_FOUND without a trusted copy.
LONG machine_restore();
// The last restore, then the tests' own key gone. The copy stays when the
// restore failed, for the next run to put back.
LONG machine_release();
// Whether a trusted (complete) copy is there.
bool machine_copy_trusted();

// Opens or creates path below HKEY_LOCAL_MACHINE in the 32-bit view.
LONG open_machine_key(const char* path, REGSAM access, HKEY* key);
LONG create_machine_key(const char* path, HKEY* key);
// Creates (or opens) path below HKEY_LOCAL_MACHINE, 32-bit view, with an
// access list of its own: SYSTEM and Administrators, nobody else, inherited.
LONG create_private_key(const char* path, HKEY* key);
// parent\name with its values and subkeys (view: KEY_WOW64_32KEY or _64KEY);
// each key that refuses DELETE is first given full access by its owner.
LONG delete_key_tree(HKEY parent, const wchar_t* name, REGSAM view);
// Deletes path below HKEY_LOCAL_MACHINE with its values and subkeys, in the
// 32-bit view (or the view given); each key that refuses DELETE is first
// given full access by its owner. A missing key is no failure.
LONG delete_machine_key(const char* path, REGSAM view = KEY_WOW64_32KEY);

// Test-only fault injection, read from the environment variable
// VTL_MACHINE_FAULT: "die-save:N" ends the process hard (TerminateProcess)
// after the Nth key's copy is written, "die-restore:N" after the Nth key is
// put back, "fail-delete" makes the final delete of the tests' key fail with
// ERROR_ACCESS_DENIED. Used by the kill and failure tests to reach states
// that a closed console or a locked key reach by chance.
