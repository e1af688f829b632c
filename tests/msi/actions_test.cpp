// VTLSetupCA.dll's own Win32 code, in a test program of its own under Wine,
// with Windows Installer's calls answered by tests/msi/fake_msi.cpp:
// - the configurator's install step leaves no handle open;
// - every entry point, on its success and failure paths, called over and
//   over, leaves the process's handles, its heap's blocks and the session's
//   records as they were, and logs what it refused;
// - under code page 932 a directory needing more ANSI bytes than the record
//   holds is refused with 122 and nothing written outside the buffer;
// - under ANSI code page 65001 (UTF-8) folders in several scripts pass the
//   folder check and are recorded, handed to the rollback and put back
//   exactly, and the byte limit holds.
// HKLM is a scratch key in HKCU (RegOverridePredefKey) but for the
// configurator's own runs. Prints one line per check; non-zero when one fails.
// usage: msi_actions_test.exe <folder holding VTLDBConfig.exe> | --cp932 | --utf8
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <aclapi.h>
#include <sddl.h>

#include "msi/actions/configurator_step.h"
#include "msi/win32/session.h"
#include "tests/msi/fake_msi.h"
#include "tests/win32/handle_count.h"
#include "tests/win32/import_slot.h"

extern "C" {
// C linkage keeps these names undecorated, so they link to the entry points' own symbols. The
// __stdcall and the single MSIHANDLE must agree with the Action pointer type below, since the
// table in paths() calls each of them through it.
UINT __stdcall VTLCheckEnvironment(MSIHANDLE);
UINT __stdcall VTLCheckFolder(MSIHANDLE);
UINT __stdcall VTLConfigure(MSIHANDLE);
UINT __stdcall VTLConfigureRollback(MSIHANDLE);
UINT __stdcall VTLIsInstalled(MSIHANDLE);
UINT __stdcall VTLRestoreDirAccess(MSIHANDLE);
UINT __stdcall VTLRestoreProductInfo(MSIHANDLE);
UINT __stdcall VTLSaveDirAccess(MSIHANDLE);
UINT __stdcall VTLSetDirAccess(MSIHANDLE);
UINT __stdcall VTLSetProductInfo(MSIHANDLE);
UINT __stdcall VTLUnInstall(MSIHANDLE);
}

namespace {

// Raised by check() alone and read by wmain for the exit code. A failed check therefore doesn't
// stop the run, and the checks after it still print their lines.
int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

// Converts with an explicit length, so the terminator is not part of the result. It passes no
// flags and no default character, which is what windows_wide_to_multi_byte lets through for UTF-8,
// so it goes on working after folders_under_utf8 has patched the import.
std::string utf8(const std::wstring& text) {
    // One UTF-16 unit becomes at most three UTF-8 bytes and a surrogate pair four, so four bytes a
    // unit is enough. For U+1F600, two units, the buffer is 9 bytes and 4 are used.
    std::string out(text.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    // Empty text is passed as length 0, which WideCharToMultiByte refuses by returning 0. That
    // case and a failed conversion both give an empty string.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A run first, so that what the first launch maps for good is not counted.
void configurator_step(const wchar_t* folder) {
    check(vtl::run_install_step(folder) == 0, "the configurator's install step runs");
    const long before = process_handle_count();
    // The results are ignored here, as only the handles matter. Five runs multiply a leak: one
    // handle left by each run would show as before + 5, both the process and the thread handle as
    // before + 10.
    for (int i = 0; i < 5; ++i) vtl::run_install_step(folder);
    const long after = process_handle_count();
    std::printf("handles before %ld, after five runs %ld\n", before, after);
    // A count that could not be taken might be equal before and after, and would then pass the
    // comparison below. This check keeps that from counting as a success.
    check(before > 0, "the process's handles can be counted");
    check(after == before, "the configurator's process and thread handles are closed");
}

// Katakana "so" (U+30BD) is 83 5C in code page 932: two bytes each.
void long_directory_under_cp932() {
    check(GetACP() == 932, "the ANSI code page is 932");
    // Arrays of char need no padding between them, so the three lie side by side: the first byte
    // written past the buffer lands in after[0], the last one before it in before[15].
    struct {
        char before[16];
        char buffer[vtl::kAnsiDirectoryCapacity];
        char after[16];
    } guarded;
    // With a capacity of 261 this is (261 - 1) / 2 = 130. One character more needs 262 bytes
    // before the terminator, so the two rows stand on either side of the limit.
    const int fits = (vtl::kAnsiDirectoryCapacity - 1) / 2;  // 130 characters, 260 bytes and the terminator
    const struct {
        int characters;
        unsigned long expected;
        const char* what;
    } rows[] = {{fits, 0, "260 ANSI bytes fit, with the terminator"},
                {fits + 1, ERROR_INSUFFICIENT_BUFFER, "262 ANSI bytes are refused with 122"}};
    for (const auto& row : rows) {
        // The buffer itself is filled too. The zero looked for at its end must then have been
        // written by the call and can't be left from the row before.
        std::memset(&guarded, 0xAA, sizeof guarded);
        const std::u16string directory(static_cast<std::size_t>(row.characters), u'\u30BD');
        const unsigned long status = vtl::session_ansi_directory(directory.c_str(), guarded.buffer);
        std::printf("%d characters: %lu\n", row.characters, status);
        check(status == row.expected, row.what);
        bool untouched = true;
        // The cast is needed where char is signed: 0xAA is stored as -86 there, and compared with
        // the int 170 it would be unequal even when untouched.
        for (char c : guarded.before) untouched = untouched && c == static_cast<char>(0xAA);
        for (char c : guarded.after) untouched = untouched && c == static_cast<char>(0xAA);
        check(untouched, "nothing written before or after the buffer");
        if (row.expected == 0) {
            // buffer[2 * fits] is buffer[260], the last byte of the buffer, so the longest
            // directory that fits is terminated exactly at its end. 0x83 is the lead byte of the
            // first character.
            check(static_cast<unsigned char>(guarded.buffer[0]) == 0x83 && guarded.buffer[2 * fits] == 0,
                  "the directory converted and terminated");
        }
    }
}

// HKLM as a scratch key of the test's own, for the length of the program.
constexpr wchar_t kScratch[] = L"Software\\VTLSetup tests\\msi actions HKLM";

// Deletes what an earlier run may have left, then maps HKEY_LOCAL_MACHINE to the new key. The
// mapping holds for this process alone: a program started from here still sees the machine's own
// HKLM.
bool scratch_machine() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
        return false;
    }
    const bool ok = RegOverridePredefKey(HKEY_LOCAL_MACHINE, key) == 0;
    // The system keeps its own reference to an overriding key, so this handle can be closed at
    // once and does not show in the later handle counts.
    RegCloseKey(key);
    return ok;
}

// The mapping is lifted before the tree is deleted, so that HKLM no longer refers to a key that is
// going away. The delete goes through HKCU and so doesn't depend on the mapping. wmain calls this
// more than once.
void end_scratch_machine() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
}

// Creates the key with any missing parents. When the key can't be opened nothing is written and
// nothing is reported here; the check that relies on the value shows it.
void put_text(const wchar_t* key_name, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
        return;
    }
    // The size is in bytes and takes in the terminator: "3.3.3" is written as (5 + 1) * 2 = 12
    // bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Writes the three values with which the table expects CheckEnvironment to return 1. They go under
// HKLM, so the scratch mapping has to be in place.
void put_prerequisites() {
    HKEY key = nullptr;
    const DWORD six = 6;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == 0) {
        RegSetValueExW(key, L"MajorVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&six), sizeof six);
        RegCloseKey(key);
    }
    put_text(L"Software\\Microsoft\\.NETFramework\\policy\\v2.0", L"50727", L"50727-50727");
    put_text(L"Software\\Microsoft\\DataAccess", L"FullInstallVer", L"2.81.1117.0");
}

// Removes whole trees, SYSTEM among them, so it may run only while HKLM is mapped to the scratch
// key. Software itself stays, because the product's record lies beside Microsoft in it.
void drop_prerequisites() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SYSTEM");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft");
}

constexpr wchar_t kProduct[] = L"Software\\Tavrosen\\Vantelio";

// The key is deleted first so that values from an earlier path, such as VTL_Web_Account, don't
// show up in this one. An empty argument leaves its value missing altogether, which is not the
// same as an empty string in the registry.
void put_record(const std::wstring& folder, const std::wstring& version) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProduct);
    if (!folder.empty()) put_text(kProduct, L"VTL_Install_Path", folder);
    if (!version.empty()) put_text(kProduct, L"VTL_Version", version);
}

void drop_record() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProduct); }

// A value of the record as the registry's UTF-16, "(none)" when missing.
std::wstring record_value(const wchar_t* name) {
    wchar_t value[1024];
    // The size goes in as 2046 of the 2048 bytes, which holds one wchar_t back. A value that
    // doesn't fit makes the call fail and reads as "(none)", just like a missing one.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kProduct, name, RRF_RT_REG_SZ, &type, value, &size) != 0) return L"(none)";
    // RegGetValueW returns the size in bytes with the terminator counted. For "3.3.3" that is 12,
    // and 12 / 2 - 1 gives the five characters.
    return std::wstring(value, size / sizeof(wchar_t) - 1);
}

// Counts the blocks in use in the process's default heap; blocks in other heaps don't appear. The
// result -1 means the heap could not be locked, and the caller's test for more than 0 turns that
// into a failure.
long process_heap_blocks() {
    HANDLE heap = GetProcessHeap();
    // HeapWalk needs a heap that doesn't change under it, so the lock is held for the whole walk.
    // Nothing may be allocated inside the loop either, as that would alter what is being counted.
    if (!HeapLock(heap)) return -1;
    long blocks = 0;
    // The zeroed entry has a null lpData, which tells HeapWalk to start at the beginning. Only
    // entries marked busy are added, since free ranges and region headers vary without anything
    // being leaked.
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) blocks += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 ? 1 : 0;
    HeapUnlock(heap);
    return blocks;
}

using Action = UINT(__stdcall*)(MSIHANDLE);

// Leaves ';' in the stack below the caller: what a call made next finds in
// a buffer of its own before it writes there.
__attribute__((noinline)) void leave_separators_on_the_stack() {
    // volatile keeps the writes, which nothing reads afterwards, from being optimised away.
    // noinline gives the array a frame of its own, so that it lies below the caller's frame and is
    // released on return with its bytes still there.
    volatile char fill[16384];
    for (volatile char& c : fill) c = ';';
}

// One path of one entry point: the session it is given, its result, the
// line it logs last (its result or its refusal), and the properties it sets.
struct Path {
    const char* name;
    Action action;
    // Run by repeated_calls after fake_msi::reset() and before each call of the action, nine times
    // in all for a path. It has to set up everything the path needs, the registry record included,
    // because the action may have changed it the time before.
    std::function<void()> session;
    UINT result;
    // Compared in full, unless it ends in a space: then it is only the start of the line, and the
    // error number after it is left open.
    std::string last_line;
    // The properties expected after the first call. Those not listed are not looked at, so a row
    // may name just the ones that set it apart.
    std::vector<std::pair<std::wstring, std::wstring>> properties = {};
    // Must equal one whole line of the log; an empty string means there is nothing to look for.
    std::string also_logged = "";  // a line before the last
};

// wmain sets this to the "work" folder inside the configurator's folder. Its rows append names
// directly, which is why it ends in a backslash while g_configurator does not.
std::wstring g_temp;       // the test's own folder under %TEMP%, with a trailing backslash
std::wstring g_configurator;  // a folder holding VTLDBConfig.exe

// Copies g_temp and g_configurator into the rows, so wmain must set both before calling it. The
// rows with U+4E2D expect error 1113 and so need an ANSI code page without that character; the
// --utf8 run doesn't use this table.
std::vector<Path> paths() {
    // Makes a session for a deferred action, which gets its input through CustomActionData. The
    // text is captured by value because the closure is kept in the table and runs long after the
    // argument is gone.
    const auto deferred = [](const std::wstring& data) {
        return [data] {
            fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
            fake_msi::set_property(L"CustomActionData", data);
        };
    };
    // The same data under rollback mode. Handing one action the same text through deferred() and
    // through rollback() shows that the mode alone decides whether it is refused, as in the "not a
    // rollback" rows.
    const auto rollback = [](const std::wstring& data) {
        return [data] {
            fake_msi::set_mode(MSIRUNMODE_ROLLBACK);
            fake_msi::set_property(L"CustomActionData", data);
        };
    };
    // For the folder check, which reads its two properties directly. No mode is set, so the
    // session keeps the one that reset() gave it.
    const auto folder = [](const std::wstring& installdir, const std::wstring& account) {
        return [installdir, account] {
            fake_msi::set_property(L"INSTALLDIR", installdir);
            fake_msi::set_property(L"WEB_ACCOUNT", account);
        };
    };
    // wmain creates this folder and puts nothing in it. It serves both as a folder whose access
    // can be changed and as a recorded folder with no configurator inside, where error 2, file not
    // found, is expected.
    const std::wstring site = g_temp + L"site";
    const std::wstring installed = g_temp + L"installed";  // DbConfigure and Web.config in it
    // The ending shared by the refusals that are compared in full: it shows that the log states
    // the result handed back to the installer as well as the reason.
    const std::string failed = ": the action fails (1603)";
    return {
        {"VTLCheckEnvironment, all there", VTLCheckEnvironment, put_prerequisites, 0,
         "VTLSetup: CheckEnvironment returned 1"},
        {"VTLCheckEnvironment, no IIS", VTLCheckEnvironment, drop_prerequisites, 1603,
         "VTLSetup: CheckEnvironment returned 0, last error "},
        {"VTLIsInstalled, a record", VTLIsInstalled, [installed] { put_record(installed, L"3.3.3"); }, 0,
         "VTLSetup: IsVTLInstalled returned 1",
         {{L"VTL_INSTALLED", L"1"},
          {L"VTLRestoreProductInfo", installed + L"|3.3.3|"},
          {L"VTLUnInstallRollback", installed + L"|3.3.3|"},
          {L"VTLConfigureRollback", L"1"}}},
        {"VTLIsInstalled, a record and its account", VTLIsInstalled,
         [installed] {
             // The order matters: put_record deletes the whole key, so an account written before
             // it would be lost.
             put_record(installed, L"3.3.3");
             put_text(kProduct, L"VTL_Web_Account", L"Users");
         },
         0, "VTLSetup: IsVTLInstalled returned 1",
         {{L"VTLRestoreProductInfo", installed + L"|3.3.3|Users"}, {L"VTLUnInstallRollback", installed + L"|3.3.3|Users"}}},
        {"VTLIsInstalled, none", VTLIsInstalled, drop_record, 0, "VTLSetup: IsVTLInstalled returned 0",
         {{L"VTL_INSTALLED", L""},
          {L"VTLRestoreProductInfo", L"||"},
          {L"VTLUnInstallRollback", L"||"},
          {L"VTLConfigureRollback", L"0"}}},
        {"VTLIsInstalled, properties refused", VTLIsInstalled,
         [] {
             drop_record();
             // 1627, the number expected in the log, is ERROR_FUNCTION_FAILED as injected here.
             // With it the action must return 1603 even though reading the record went well.
             fake_msi::fail_setting(ERROR_FUNCTION_FAILED);
         },
         1603, "VTLSetup: IsVTLInstalled could not set its properties, error 1627" + failed},
        {"VTLCheckFolder, a folder", VTLCheckFolder, folder(L"C:\\Sites\\Vantelio\\", L"Users"), 0,
         "VTLSetup: CheckFolder returned 1"},
        {"VTLCheckFolder, no account", VTLCheckFolder, folder(L"C:\\Sites\\Vantelio\\", L""), 1603,
         "VTLSetup: CheckFolder refuses an empty WEB_ACCOUNT, error 13" + failed},
        {"VTLCheckFolder, no folder", VTLCheckFolder, folder(L"", L"Users"), 1603,
         "VTLSetup: CheckFolder refuses an empty INSTALLDIR, error 13" + failed},
        {"VTLCheckFolder, not a full path", VTLCheckFolder, folder(L"Sites\\Vantelio\\", L"Users"), 1603,
         "VTLSetup: CheckFolder refuses INSTALLDIR: not a full path, error 161" + failed},
        {"VTLCheckFolder, a separator", VTLCheckFolder, folder(L"C:\\a;;b\\", L"Users"), 1603,
         "VTLSetup: CheckFolder refuses INSTALLDIR: it holds \";;\", the configurator's separator, error 123" + failed},
        {"VTLCheckFolder, outside the code page", VTLCheckFolder, folder(L"C:\\\u4e2d\\", L"Users"), 1603,
         "VTLSetup: CheckFolder refuses INSTALLDIR: the ANSI code page cannot hold it exactly, error 1113" + failed},
        {"VTLCheckFolder, unreadable", VTLCheckFolder,
         [] { fake_msi::fail_reading(L"WEB_ACCOUNT", ERROR_INVALID_HANDLE); }, 1603,
         "VTLSetup: CheckFolder could not read a property, error 6" + failed},
        {"VTLRestoreProductInfo, a record", VTLRestoreProductInfo, rollback(L"C:\\Sites\\Old|3.3.3|"), 0,
         "VTLSetup: RestoreProductInfo returned 1"},
        {"VTLRestoreProductInfo, a record and its account", VTLRestoreProductInfo,
         rollback(L"C:\\Sites\\Old|3.3.3|Users"), 0, "VTLSetup: RestoreProductInfo returned 1", {},
         "VTLSetup: RestoreProductInfo puts back folder \"C:\\Sites\\Old\", version \"3.3.3\", account \"Users\""},
        {"VTLRestoreProductInfo, none", VTLRestoreProductInfo, rollback(L"||"), 0,
         "VTLSetup: RestoreProductInfo returned 1"},
        {"VTLRestoreProductInfo, no bar", VTLRestoreProductInfo, rollback(L"C:\\Sites\\Old"), 1603,
         "VTLSetup: RestoreProductInfo needs CustomActionData of the form folder|version|account, error 13" + failed},
        {"VTLRestoreProductInfo, one bar", VTLRestoreProductInfo, rollback(L"C:\\Sites\\Old|3.3.3"), 1603,
         "VTLSetup: RestoreProductInfo needs CustomActionData of the form folder|version|account, error 13" + failed},
        {"VTLRestoreProductInfo, an account outside the code page", VTLRestoreProductInfo,
         rollback(L"C:\\Sites\\Old|3.3.3|\u4e2d"), 1603,
         "VTLSetup: RestoreProductInfo cannot put back a record the ANSI code page does not hold, error 1113" +
             failed},
        {"VTLRestoreProductInfo, outside the code page", VTLRestoreProductInfo, rollback(L"C:\\\u4e2d|3.3.3|"), 1603,
         "VTLSetup: RestoreProductInfo cannot put back a record the ANSI code page does not hold, error 1113" +
             failed},
        {"VTLRestoreProductInfo, not a rollback", VTLRestoreProductInfo, deferred(L"C:\\Sites\\Old|3.3.3|"), 1603,
         "VTLSetup: RestoreProductInfo runs only as a rollback action, nothing done, error 1" + failed},
        {"VTLSetProductInfo, a folder", VTLSetProductInfo, deferred(L"C:\\Sites\\Vantelio\\"), 0,
         "VTLSetup: SetProductInfo returned 1"},
        {"VTLSetProductInfo, no data", VTLSetProductInfo, deferred(L""), 1603,
         "VTLSetup: SetProductInfo could not read its CustomActionData, error 13" + failed},
        {"VTLSetProductInfo, unreadable after sizing", VTLSetProductInfo,
         [] {
             // Mode and data are valid, so the injected failure is the one reason to refuse. The
             // logged error is 87, ERROR_INVALID_PARAMETER, and not the 13 that the row above
             // expects for empty data.
             fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
             fake_msi::set_property(L"CustomActionData", L"C:\\Sites\\Vantelio\\");
             fake_msi::fail_reading(L"CustomActionData", ERROR_INVALID_PARAMETER, true);
         },
         1603, "VTLSetup: SetProductInfo could not read its CustomActionData, error 87" + failed},
        {"VTLSetProductInfo, outside the code page", VTLSetProductInfo, deferred(L"C:\\\u4e2d\\"), 1603,
         "VTLSetup: SetProductInfo cannot record a directory the ANSI code page does not hold, error 1113" + failed},
        {"VTLSetProductInfo, immediate", VTLSetProductInfo,
         [] {
             // The data is good and only the mode is wrong, so the line expected is the one about
             // the mode, with error 1, and nothing may be recorded for it.
             fake_msi::immediate();
             fake_msi::set_property(L"CustomActionData", L"C:\\Sites\\Vantelio\\");
         },
         1603, "VTLSetup: SetProductInfo runs only as a deferred action, nothing done, error 1" + failed},
        {"VTLSetDirAccess, a grant", VTLSetDirAccess, deferred(site + L"\\|Users"), 0,
         "VTLSetup: SetDirAccess returned 0"},
        {"VTLSetDirAccess, no bar", VTLSetDirAccess, deferred(site + L"\\Users"), 1603,
         "VTLSetup: SetDirAccess needs CustomActionData of the form folder|account, error 13" + failed},
        {"VTLSetDirAccess, no account", VTLSetDirAccess, deferred(site + L"\\|"), 1603,
         "VTLSetup: SetDirAccess refuses an empty WEB_ACCOUNT, error 13" + failed},
        {"VTLSetDirAccess, an unknown account", VTLSetDirAccess, deferred(site + L"\\|No such account 7"), 1603,
         "VTLSetup: SetDirAccess returned 87, last error 1332" + failed},
        {"VTLSaveDirAccess, no folder yet", VTLSaveDirAccess,
         [] { fake_msi::set_property(L"VTLDATADIR", g_temp + L"none\\"); }, 0, "VTLSetup: SaveDirAccess returned 1",
         {{L"VTLRestoreDirAccess", g_temp + L"none|"}}},
        {"VTLSaveDirAccess, a folder", VTLSaveDirAccess, [site] { fake_msi::set_property(L"VTLDATADIR", site + L"\\"); },
         0, "VTLSetup: SaveDirAccess returned 1"},
        {"VTLSaveDirAccess, no VTLDATADIR", VTLSaveDirAccess, [] {}, 1603,
         "VTLSetup: SaveDirAccess needs the data folder VTLDATADIR, error 13" + failed},
        {"VTLSaveDirAccess, properties refused", VTLSaveDirAccess,
         [site] {
             // The folder exists, so its list can be read; what is refused is handing the list on.
             // Without that the rollback would have nothing to put back, hence 1603.
             fake_msi::set_property(L"VTLDATADIR", site + L"\\");
             fake_msi::fail_setting(ERROR_FUNCTION_FAILED);
         },
         1603, "VTLSetup: SaveDirAccess could not set its properties, error 1627" + failed},
        {"VTLRestoreDirAccess, no folder before", VTLRestoreDirAccess, rollback(site + L"\\|"), 0,
         "VTLSetup: RestoreDirAccess returned 1"},
        {"VTLRestoreDirAccess, the folder gone", VTLRestoreDirAccess, rollback(g_temp + L"none|D:(A;OICI;FA;;;WD)"), 0,
         "VTLSetup: RestoreDirAccess returned 1", {},
         "VTLSetup: RestoreDirAccess: the folder is gone: \"" + utf8(g_temp) + "none\": "},
        {"VTLRestoreDirAccess, no bar", VTLRestoreDirAccess, rollback(site), 1603,
         "VTLSetup: RestoreDirAccess needs CustomActionData of the form folder|access list, error 13" + failed},
        {"VTLRestoreDirAccess, not a list", VTLRestoreDirAccess, rollback(site + L"|no list"), 1603,
         "VTLSetup: RestoreDirAccess could not read the access list it was given, error "},
        {"VTLRestoreDirAccess, not a rollback", VTLRestoreDirAccess, deferred(site + L"|D:(A;OICI;FA;;;WD)"), 1603,
         "VTLSetup: RestoreDirAccess runs only as a rollback action, nothing done, error 1" + failed},
        {"VTLConfigure, a separator", VTLConfigure, deferred(L"C:\\a;;b\\"), 1603,
         "VTLSetup: CheckResult refuses a folder holding \";;\", the configurator's separator, nothing run, error 123" +
             failed},
        {"VTLConfigure, no configurator", VTLConfigure, deferred(g_temp + L"none\\"), 1603,
         "VTLSetup: CheckResult not called: VTLDBConfig.exe install could not be run, error 267" + failed},
        // The configurator's report goes to the machine's HKLM, not the
        // scratch key CheckResult reads: the step's own result is 0.
        {"VTLConfigure, the configurator", VTLConfigure, deferred(g_configurator + L"\\"), 1603,
         "VTLSetup: CheckResult returned 0, last error ", {},
         "VTLSetup: CheckResult starts VTLDBConfig.exe: \"" + utf8(g_configurator) + "\\VTLDBConfig.exe\" install;;0;;" +
             utf8(g_configurator)},
        {"VTLConfigureRollback, configured before", VTLConfigureRollback, rollback(L"1"), 0,
         "VTLSetup: VTLUnInstall returned 1"},
        {"VTLConfigureRollback, no record", VTLConfigureRollback,
         [rollback] {
             // The maker returns a closure, and the second pair of parentheses below runs it. It
             // is captured by copy since paths() has returned by the time this runs. With "0" the
             // rollback goes on to uninstall, and here it finds no record.
             drop_record();
             rollback(L"0")();
         },
         1603, "VTLSetup: VTLUnInstall returned 0, last error "},
        {"VTLConfigureRollback, a separator", VTLConfigureRollback,
         [rollback] {
             // The separator comes from the registry this time and not from CustomActionData, so
             // this covers the check on a recorded folder. Error 123 is the same as for the folder
             // given to VTLConfigure.
             put_record(L"C:\\a;;b", L"3.3.4");
             rollback(L"0")();
         },
         1603,
         "VTLSetup: VTLUnInstall refuses a folder holding \";;\", the configurator's separator, nothing run, error "
         "123" + failed},
        {"VTLConfigureRollback, not a rollback", VTLConfigureRollback, deferred(L"0"), 1603,
         "VTLSetup: VTLUnInstall runs only as a rollback action, nothing done, error 1" + failed},
        {"VTLConfigureRollback, configured before, not a rollback", VTLConfigureRollback, deferred(L"1"), 1603,
         "VTLSetup: VTLUnInstall runs only as a rollback action, nothing done, error 1" + failed},
        // The record's folder is read into a buffer on the stack and ends
        // where the value ends: the ';' left there beyond it are not seen.
        {"VTLUnInstall, a record in a stack full of ';'", VTLUnInstall,
         [] {
             put_record(L"C:\\S", L"3.3.4");
             fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
             // Has to come last in the session: any call after it would use the same stretch of
             // stack and overwrite the bytes. A read past the end of "C:\S" would meet ";;" and be
             // refused with 123, whereas the row expects error 3, path not found.
             leave_separators_on_the_stack();
         },
         1603, "VTLSetup: VTLUnInstall returned 0, last error 3" + failed},
        {"VTLUnInstall, no record", VTLUnInstall,
         [] {
             // Deferred mode is set all the same, so that the call gets past the mode check and
             // fails for want of a record. The expected line ends in a space and leaves the error
             // number open.
             drop_record();
             fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
         },
         1603, "VTLSetup: VTLUnInstall returned 0, last error "},
        {"VTLUnInstall, no configurator", VTLUnInstall,
         [site] {
             put_record(site, L"3.3.4");
             fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
         },
         1603, "VTLSetup: VTLUnInstall returned 0, last error 2" + failed},
        {"VTLUnInstall, immediate", VTLUnInstall, [] { fake_msi::immediate(); }, 1603,
         "VTLSetup: VTLUnInstall runs only as a deferred action, nothing done, error 1" + failed},
    };
}

// The data folder's access list as security descriptor text.
std::wstring access_list(const std::wstring& folder) {
    // The descriptor comes from the system and is released with LocalFree, and so is the text made
    // from it. The two markers "(none)" and "(unreadable)" tell a folder that couldn't be queried
    // from a list that couldn't be turned into text.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != 0) {
        return L"(none)";
    }
    wchar_t* text = nullptr;
    std::wstring list = L"(unreadable)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        list = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return list;
}

// Saved, granted, put back: the list is as it was, and the grant had
// changed it (Everyone: the folder's mode under Wine).
void access_list_put_back() {
    // A folder of its own, because the grant rows of repeated_calls have already changed the list
    // of "site". It is passed on with a trailing backslash and expected back without one.
    const std::wstring folder = g_temp + L"granted";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring before = access_list(folder);
    fake_msi::reset();
    fake_msi::set_property(L"VTLDATADIR", folder + L"\\");
    check(VTLSaveDirAccess(fake_msi::kSession) == 0, "the access list saved");
    // Read before the next reset, as this very text is what the rollback step is given further
    // down. The test thus joins the real output of one action to the input of the other.
    const std::wstring saved = fake_msi::property(L"VTLRestoreDirAccess");
    check(saved == folder + L"|" + before, "handed to the rollback as it is: " + utf8(saved));
    fake_msi::reset();
    fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
    fake_msi::set_property(L"CustomActionData", folder + L"\\|Everyone");
    check(VTLSetDirAccess(fake_msi::kSession) == 0, "Everyone granted");
    const std::wstring granted = access_list(folder);
    // Without this the final comparison would also hold if neither the grant nor the rollback had
    // done anything.
    check(granted != before, "the grant changed the list: " + utf8(granted));
    fake_msi::reset();
    fake_msi::set_mode(MSIRUNMODE_ROLLBACK);
    fake_msi::set_property(L"CustomActionData", saved);
    check(VTLRestoreDirAccess(fake_msi::kSession) == 0, "the access list put back");
    check(access_list(folder) == before, "the list as it was: " + utf8(access_list(folder)));
}

// Each path once to warm up (what the first call of a kind maps or caches
// for good), then over and over: what one call leaves behind shows as many
// times over.
void repeated_calls() {
    // A single handle or block left by each call shows as 8 more after the loop.
    constexpr int kCalls = 8;
    for (const Path& path : paths()) {
        // reset() comes before the session so that a mode, property or injected failure from
        // another path can't reach this one. The same sequence serves the warm-up and the counted
        // calls.
        const auto call = [&] {
            fake_msi::reset();
            path.session();
            return path.action(fake_msi::kSession);
        };
        const UINT first = call();
        // Copied, because the later calls replace the log. An action that logged nothing gets a
        // text that matches no expected line, and back() is not called on an empty list.
        const std::string last = fake_msi::lines().empty() ? "(no line)" : fake_msi::lines().back();
        check(first == path.result, std::string(path.name) + ": returns " + std::to_string(first));
        // A line ending in "last error " names Wine's code only by its start.
        check(last.compare(0, path.last_line.size(), path.last_line) == 0 &&
                  (last.size() == path.last_line.size() || path.last_line.back() == ' '),
              std::string(path.name) + ": logs " + last);
        if (!path.also_logged.empty()) {
            bool seen = false;
            for (const std::string& line : fake_msi::lines()) seen = seen || line == path.also_logged;
            check(seen, std::string(path.name) + ": logs " + path.also_logged);
        }
        check(fake_msi::stray_messages() == 0, std::string(path.name) + ": nothing sent once it has ended");
        // Checked before the loop below, while the fake session still holds what the first call
        // set.
        for (const auto& property : path.properties) {
            check(fake_msi::property(property.first) == property.second,
                  std::string(path.name) + ": " + utf8(property.first) + " = \"" + utf8(fake_msi::property(property.first)) + "\"");
        }
        // Both counts are taken after the warm-up, with the path's strings already allocated.
        // Between here and the second pair of counts the test itself must keep nothing new on the
        // heap, which is why the loop only adds to an int.
        const long handles = process_handle_count();
        const long blocks = process_heap_blocks();
        int records = 0;
        for (int i = 0; i < kCalls; ++i) {
            call();
            // Added up after every call and before the next reset, so a record left open by any
            // one of the calls keeps the sum from being 0.
            records += fake_msi::open_records();
        }
        const long handles_after = process_handle_count();
        const long blocks_after = process_heap_blocks();
        std::printf("%s: handles %ld -> %ld, heap blocks %ld -> %ld\n", path.name, handles, handles_after, blocks,
                    blocks_after);
        // Greater than 0 is asked for first, because two failed counts would be equal. The heap
        // check below needs it for the -1 of process_heap_blocks.
        check(handles > 0 && handles_after == handles, std::string(path.name) + ": no handle left");
        check(blocks > 0 && blocks_after == blocks, std::string(path.name) + ": no heap block left");
        check(records == 0, std::string(path.name) + ": every record closed");
    }
}

// Windows refuses flags but WC_ERR_INVALID_CHARS (ERROR_INVALID_FLAGS) and a
// default character or its used flag (ERROR_INVALID_PARAMETER) when the code
// page is UTF-8, named or as the ANSI code page; Wine 8 takes them. The
// program's own import of WideCharToMultiByte, which the actions' code
// linked into it calls, is held to Windows' rule here.
using WideToMultiByte = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);
// The replacement below forwards through this pointer, so it must be filled before the first
// conversion that goes through the patched import.
WideToMultiByte g_system_wide_to_multi_byte = nullptr;

int WINAPI windows_wide_to_multi_byte(UINT code_page, DWORD flags, LPCWCH wide, int length, LPSTR out, int size,
                                      LPCCH default_char, LPBOOL used_default) {
    // CP_ACP is 0 and would not compare equal to CP_UTF8, so it is first resolved to the number in
    // force. With an ANSI code page of 65001 a call naming CP_ACP falls under the same rule as one
    // naming UTF-8.
    const UINT resolved = code_page == CP_ACP || code_page == CP_THREAD_ACP ? GetACP() : code_page;
    // The flags are tested before the default character, so a call that breaks both rules reports
    // ERROR_INVALID_FLAGS. WC_NO_BEST_FIT_CHARS is one of the flags refused here.
    if (resolved == CP_UTF8 && (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (resolved == CP_UTF8 && (default_char != nullptr || used_default != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Passes on the code page as the caller gave it. For code pages other than UTF-8 the call is
    // unchanged in every argument.
    return g_system_wide_to_multi_byte(code_page, flags, wide, length, out, size, default_char, used_default);
}

// Points this program's import of dll!function at replacement; *previous
// gets what it pointed at.
bool patch_own_import(const char* dll, const char* function, void* replacement, void** previous) {
    // The null name selects this executable, so just its own import is redirected; the system's
    // modules keep calling the original.
    return swap_import_slot(GetModuleHandleW(nullptr), dll, function, replacement, previous);
}

// Code page 65001: what Windows 10's "Use Unicode UTF-8 for worldwide
// language support" gives. Every folder the code page holds goes through,
// as exactly as the UTF-16 it came in.
void folders_under_utf8() {
    check(GetACP() == CP_UTF8, "the ANSI code page is 65001");
    void* system = nullptr;
    const bool patched =
        patch_own_import("kernel32.dll", "WideCharToMultiByte", reinterpret_cast<void*>(windows_wide_to_multi_byte), &system);
    check(patched, "WideCharToMultiByte held to Windows' rule for UTF-8");
    // Without the patch the checks below would run under Wine's laxer rule and prove less. The
    // failure has already been counted, so the run still ends non-zero.
    if (!patched) return;
    g_system_wide_to_multi_byte = reinterpret_cast<WideToMultiByte>(system);
    char probe[8];
    BOOL used = FALSE;
    // Shows that calls really go through the replacement. Unpatched, Wine would convert "a" with
    // its terminator and return 2; here the flag makes it 0.
    check(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"a", -1, probe, 8, nullptr, &used) == 0,
          "and a call Windows refuses is refused");
    const std::wstring folders[] = {
        L"C:\\Sites\\\u0412\u0430\u043d\u0442\u0435\u043b\u0438\u043e",           // Cyrillic
        L"C:\\Sites\\\u0392\u03ac\u03c3\u03b7 \u03b4\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03c9\u03bd",  // Greek
        L"C:\\\u30b5\u30a4\u30c8\\\u30bd\u8868\u793a",                              // Japanese, 83 5C and 95 5C in 932
        L"C:\\Sites\\\u0645\u0648\u0642\u0639",                                    // Arabic
        L"C:\\Sites\\\u10d5\u10d0\u10dc\u10e2\u10d4\u10da\u10d8\u10dd",            // Georgian, no other ANSI code page
        L"C:\\Sites\\\U0001F600 \u00e9t\u00e9",                                    // outside the BMP, a surrogate pair
    };
    for (const std::wstring& folder : folders) {
        const std::string name = utf8(folder);
        fake_msi::reset();
        fake_msi::set_property(L"INSTALLDIR", folder + L"\\");
        fake_msi::set_property(L"WEB_ACCOUNT", L"Users");
        check(VTLCheckFolder(fake_msi::kSession) == 0, name + ": the folder check passes");

        // Emptied first, so that the folder read back can only have been written by the call that
        // follows.
        drop_record();
        fake_msi::reset();
        fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
        // The folder goes in with a trailing backslash and is expected in the record without it.
        fake_msi::set_property(L"CustomActionData", folder + L"\\");
        check(VTLSetProductInfo(fake_msi::kSession) == 0, name + ": recorded");
        // The version is the package's own registry value: not written here.
        check(record_value(L"VTL_Install_Path") == folder, name + ": the record holds it exactly");

        // Reads the record that the step before has just written, so these steps can't be
        // reordered. Version and account are missing from it, which gives the folder followed by
        // two bars.
        fake_msi::reset();
        check(VTLIsInstalled(fake_msi::kSession) == 0, name + ": the record read");
        check(fake_msi::property(L"VTLRestoreProductInfo") == folder + L"||",
              name + ": handed to the rollback exactly, as " + utf8(fake_msi::property(L"VTLRestoreProductInfo")));

        fake_msi::reset();
        fake_msi::set_mode(MSIRUNMODE_ROLLBACK);
        // "\old" makes this folder differ from the one already recorded. With the same folder, a
        // rollback that wrote nothing would pass.
        fake_msi::set_property(L"CustomActionData", folder + L"\\old|3.3.3|");
        check(VTLRestoreProductInfo(fake_msi::kSession) == 0, name + ": put back");
        check(record_value(L"VTL_Install_Path") == folder + L"\\old" && record_value(L"VTL_Version") == L"3.3.3",
              name + ": the record put back exactly");
    }
    // Characters of four UTF-8 bytes after "C:\a" (or "C:\ab"): 260 bytes
    // fit the record with its terminator, 261 do not.
    const struct {
        // "C:\a" is 4 bytes and "C:\ab" 5, and the loop adds 64 * 4 = 256 to each: 260 and 261.
        const wchar_t* head;
        UINT result;
    } lengths[] = {{L"C:\\a", 0}, {L"C:\\ab", 1603}};
    for (const auto& row : lengths) {
        std::wstring folder = row.head;
        // Each round adds two UTF-16 units, so the longer folder has only 5 + 128 = 133 of them. A
        // limit counted in UTF-16 units would let it pass; one counted in bytes refuses it.
        for (int i = 0; i < 64; ++i) folder += L"\U0001F600";
        const std::string bytes = std::to_string(utf8(folder).size()) + " UTF-8 bytes";
        drop_record();
        fake_msi::reset();
        fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
        fake_msi::set_property(L"CustomActionData", folder);
        const UINT result = VTLSetProductInfo(fake_msi::kSession);
        check(result == row.result, bytes + ": " + std::to_string(result));
        check(record_value(L"VTL_Install_Path") == (row.result == 0 ? folder : L"(none)"),
              bytes + ": recorded exactly or not at all");
    }
    // A lone surrogate is no text: UTF-8 would write U+FFFD for it.
    fake_msi::reset();
    fake_msi::set_mode(MSIRUNMODE_SCHEDULED);
    // The literal is split after \xD800 because b is a hexadecimal digit and would be read as part
    // of the escape. The surrogate stands between ordinary letters, so it has no partner on either
    // side.
    fake_msi::set_property(L"CustomActionData", std::wstring(L"C:\\Sites\\a") + L"\xD800" + L"b\\");
    drop_record();
    check(VTLSetProductInfo(fake_msi::kSession) == 1603, "a lone surrogate is refused");
    check(record_value(L"VTL_Install_Path") == L"(none)", "and nothing recorded");
}

}  // namespace

// Returns 0 when every check held, 1 when one failed or the scratch key couldn't be made, and 2
// when the argument is missing.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: msi_actions_test.exe <folder holding VTLDBConfig.exe> | --cp932 | --utf8\n");
        return 2;
    }
    // Handled before the scratch key is made, since this test converts text in memory and needs no
    // registry. It can therefore return without any clearing up.
    if (std::wcscmp(argv[1], L"--cp932") == 0) {
        long_directory_under_cp932();
        return failures == 0 ? 0 : 1;
    }
    // The tests below write and delete under HKLM, so without the mapping none of them may start.
    if (!scratch_machine()) {
        std::printf("FAILED: no scratch HKLM\n");
        return 1;
    }
    if (std::wcscmp(argv[1], L"--utf8") == 0) {
        folders_under_utf8();
    } else {
        g_configurator = argv[1];
        g_temp = g_configurator + L"\\work\\";
        // CreateDirectoryW makes just the last part of a path, so parents come before children.
        // Its results are ignored, and folders left by an earlier run are used again.
        CreateDirectoryW(g_temp.c_str(), nullptr);
        CreateDirectoryW((g_temp + L"site").c_str(), nullptr);
        CreateDirectoryW((g_temp + L"installed").c_str(), nullptr);
        CreateDirectoryW((g_temp + L"installed\\DbConfigure").c_str(), nullptr);
        // Leaves an empty Web.config and closes it at once. Together with DbConfigure it makes up
        // the folder for which the table expects IsVTLInstalled to return 1.
        CloseHandle(CreateFileW((g_temp + L"installed\\Web.config").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        end_scratch_machine();
        configurator_step(argv[1]);
        // Maps HKLM again, to a fresh and empty key, before the table's sessions begin to write
        // records and delete whole trees there.
        scratch_machine();
        repeated_calls();
        access_list_put_back();
    }
    // Reached by both the --utf8 run and the full one, so the scratch key is removed whether or
    // not checks failed.
    end_scratch_machine();
    return failures == 0 ? 0 : 1;
}
