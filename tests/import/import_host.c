/*
 * A host that links VTLSetup.dll and its companion VTLSilent.dll through
 * their import libraries and public headers, as a C or C++ setup program
 * would: no LoadLibrary, no GetProcAddress. It calls every export once and
 * exits 0 when each result and each message box is the one expected on a
 * machine without a record (with or without the prerequisites); then one
 * call silently, its box answered and handed over by the companion alone,
 * and its result logged.
 * Built as C, as C++ and for the MSVC target without a C runtime, so it
 * uses nothing but kernel32, user32 and advapi32.
 *
 * It touches nothing of the machine's: its HKEY_LOCAL_MACHINE is a key of
 * its own, made new below HKLM\Software\VTLSetup tests (below the run's key
 * that VTL_SCRATCH_PARENT names, when run-tests.cmd runs it) and deleted at
 * the end; its folder is one it made new in TEMP. VTLUnInstall runs only
 * once the record it wrote there is gone.
 */
#include "VTLSetup.h"
#include "VTLSilent.h"

static int failures;
static int boxes;

static void say(const char *text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text), &written, NULL);
}

static void expect(const char *what, int got, int want) {
    char digit[2];
    digit[0] = (char)('0' + (got >= 0 && got <= 9 ? got : 9));
    digit[1] = '\0';
    say(what);
    say(": ");
    say(got == want ? "ok " : "FAILED, got ");
    say(digit);
    say("\r\n");
    if (got != want) ++failures;
}

/* Every box the DLL shows on this thread is counted, checked for the product
 * caption and answered with OK, so no call waits for a person. */
static LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = (HWND)wparam;
        char name[16], caption[32];
        if (GetClassNameA(box, name, sizeof name) && lstrcmpA(name, "#32770") == 0) {
            ++boxes;
            if (!GetWindowTextA(box, caption, sizeof caption) || lstrcmpA(caption, "Tavrosen Vantelio") != 0) {
                say("a box without the product caption\r\n");
                ++failures;
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(NULL, code, wparam, lparam);
}

/* Appends the decimal digits of n. */
static void append_number(WCHAR *text, DWORD n) {
    WCHAR digits[12];
    int i = 0;
    do {
        digits[i++] = (WCHAR)(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    text += lstrlenW(text);
    while (i > 0) *text++ = digits[--i];
    *text = 0;
}

/* <base><stem><pid>.<n>, the first such name not there yet. */
static void unique_name(WCHAR *out, const WCHAR *base, const WCHAR *stem, DWORD n) {
    lstrcpyW(out, base);
    lstrcatW(out, stem);
    append_number(out, GetCurrentProcessId());
    lstrcatW(out, L".");
    append_number(out, n);
}

static HKEY scratch_parent;
static HKEY scratch;
static WCHAR scratch_name[64];

/* The scratch HKEY_LOCAL_MACHINE of this process, made new. */
static int begin_scratch(void) {
    WCHAR parent[512];
    DWORD size = GetEnvironmentVariableW(L"VTL_SCRATCH_PARENT", parent, 512);
    DWORD n, disposition;
    if (size > 5 && size < 512) {
        /* "HKLM\<path>", 32-bit view: run-tests.cmd's run key. */
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent + 5, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &scratch_parent) !=
            ERROR_SUCCESS) {
            return 0;
        }
    } else if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\VTLSetup tests", 0, NULL, 0,
                               KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL, &scratch_parent, NULL) != ERROR_SUCCESS) {
        return 0;
    }
    for (n = 0; n < 1000; ++n) {
        unique_name(scratch_name, L"", L"import.", n);
        if (RegCreateKeyExW(scratch_parent, scratch_name, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &scratch, &disposition) !=
            ERROR_SUCCESS) {
            break;
        }
        if (disposition == REG_CREATED_NEW_KEY) return RegOverridePredefKey(HKEY_LOCAL_MACHINE, scratch) == 0;
        RegCloseKey(scratch);
        scratch = NULL;
    }
    return 0;
}

static void end_scratch(void) {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, NULL);
    if (scratch != NULL) {
        RegCloseKey(scratch);
        RegDeleteTreeW(scratch_parent, scratch_name);
        RegDeleteKeyW(scratch_parent, scratch_name);
    }
    if (scratch_parent != NULL) RegCloseKey(scratch_parent);
    /* The tests' key goes with its last key (not while a run's key is in it). */
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\VTLSetup tests", KEY_WOW64_32KEY, 0);
}

static void expect_boxes(const char *what, int want) {
    expect(what, boxes, want);
    boxes = 0;
}

/* The built-in Users group as this system names it (not "Users" on every
 * Windows); empty when it cannot be looked up. */
static void users_group(WCHAR *name, DWORD size) {
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    PSID sid = NULL;
    WCHAR domain[64];
    DWORD domain_size = 64;
    SID_NAME_USE use;
    name[0] = 0;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                  &sid)) {
        return;
    }
    if (!LookupAccountSidW(NULL, sid, name, &size, domain, &domain_size, &use)) name[0] = 0;
    FreeSid(sid);
}

/* Whether the scratch HKLM holds a product record. */
static int record_there(void) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tavrosen\\Vantelio", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    RegCloseKey(key);
    return 1;
}

static int run(void) {
    WCHAR folder[MAX_PATH + 64];
    WCHAR temp[MAX_PATH + 1];
    char ansi_folder[MAX_PATH + 64];
    WCHAR users[128];
    DWORD length, n;
    int environment;
    HHOOK hook = SetWindowsHookExA(WH_CBT, on_cbt, NULL, GetCurrentThreadId());
    if (hook == NULL) {
        say("no box hook\r\n");
        return 2;
    }

    /* A folder of its own, made new: never one that was there before. */
    length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        say("no temporary folder\r\n");
        return 2;
    }
    for (n = 0; n < 1000; ++n) {
        unique_name(folder, temp, L"vtl-import.", n);
        if (CreateDirectoryW(folder, NULL)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) n = 1000;
    }
    if (n == 1000) {
        say("no folder of its own in TEMP\r\n");
        return 2;
    }
    length = (DWORD)lstrlenW(folder);
    /* The record holds ANSI text: the folder as this code page spells it. */
    if (WideCharToMultiByte(CP_ACP, 0, folder, -1, ansi_folder, sizeof ansi_folder, NULL, NULL) == 0) {
        ansi_folder[0] = 0;
    }

    ClearProductInfo(0, 0, 0, 0, 0);
    expect("SaveResult", SaveResult("1"), 0);
    expect("CheckResult, pending 1", CheckResult(0, 0, 0, 0, 0), 1);
    expect("CheckResult, consumed", CheckResult(0, 0, 0, 0, 0), 0);
    expect("SetProductInfo", SetProductInfo(0, 0, 0, ansi_folder, 0), 1);
    expect("IsVTLInstalled, no marker", IsVTLInstalled(0), 0);
    expect("ClearProductInfo", ClearProductInfo(0, 0, 0, 0, 0), 1);
    expect("the record gone", !record_there(), 1);
    expect_boxes("boxes so far", 0);
    /* ClearProductInfo says 1 when its delete failed too: with a record
     * left, VTLUnInstall would run a configurator; it is not called. */
    if (record_there()) {
        say("the record is still there: VTLUnInstall is not called\r\n");
        RemoveDirectoryW(folder);
        return 1;
    }

    /* A machine without a prerequisite says so in one box; one with all of
     * them (a real server) lets the install go on without one. */
    environment = CheckEnvironment(NULL, 0, 0, 0, 0);
    expect("CheckEnvironment, 0 or 1", environment == 0 || environment == 1, 1);
    expect_boxes(environment == 0 ? "its box" : "no box", environment == 0 ? 1 : 0);
    expect("VTLUnInstall, no record", VTLUnInstall(NULL, 0, 0, 0, 0), 0);
    expect_boxes("its box", 1);

    users_group(users, 128);
    expect("SetDirAccess", SetDirAccess(folder, users), 0);
    expect_boxes("its boxes", 0);

    UnhookWindowsHookEx(hook);

    {
        static const WCHAR line[] = L"VTLSetup: VTLUnInstall showed \"Tavrosen Vantelio\": "
                                    L"\"Installation directory cannot be found, the uninstall will be canceled.\"";
        WCHAR lines[256];
        expect("VTLSilentBegin", VTLSilentBegin(L"VTLUnInstall"), 1);
        expect("VTLUnInstall, silently", VTLUnInstall(NULL, 0, 0, 0, 0), 0);
        expect("VTLSilentEnd: boxes answered", VTLSilentEnd(NULL, lines, 256), 1);
        expect("VTLSilentEnd: its line", lstrcmpW(lines, line) == 0, 1);
        /* The failed call's result, into a log of its own. */
        expect("VTLSilentResult, no log", VTLSilentResult(NULL, L"VTLUnInstall", 0), 1);
        lstrcpyW(folder + length, L"\\result.log");
        expect("VTLSilentResult", VTLSilentResult(folder, L"VTLUnInstall", 0), 1);
        DeleteFileW(folder);
        folder[length] = 0;
    }
    RemoveDirectoryW(folder);

    say(failures == 0 ? "import host: every export as expected\r\n" : "import host: FAILED\r\n");
    return failures == 0 ? 0 : 1;
}

static int run_in_scratch(void) {
    int status = 2;
    if (begin_scratch()) {
        status = run();
    } else {
        say("no scratch HKLM of its own: nothing is run\r\n");
    }
    end_scratch();
    return status;
}

#ifdef VTL_HOST_NO_CRT
/* Without a C runtime there is no main: the program starts here. */
void host_entry(void) { ExitProcess((UINT)run_in_scratch()); }
#else
int main(void) { return run_in_scratch(); }
#endif
