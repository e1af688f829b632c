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

static int run(void) {
    WCHAR folder[MAX_PATH + 16];
    WCHAR users[128];
    DWORD length;
    int environment;
    HHOOK hook = SetWindowsHookExA(WH_CBT, on_cbt, NULL, GetCurrentThreadId());
    if (hook == NULL) {
        say("no box hook\r\n");
        return 2;
    }

    ClearProductInfo(0, 0, 0, 0, 0);
    expect("SaveResult", SaveResult("1"), 0);
    expect("CheckResult, pending 1", CheckResult(0, 0, 0, 0, 0), 1);
    expect("CheckResult, consumed", CheckResult(0, 0, 0, 0, 0), 0);
    expect("SetProductInfo", SetProductInfo(0, 0, 0, "C:\\VTLImportHost", 0), 1);
    expect("IsVTLInstalled, no marker", IsVTLInstalled(0), 0);
    expect("ClearProductInfo", ClearProductInfo(0, 0, 0, 0, 0), 1);
    expect_boxes("boxes so far", 0);

    /* A machine without a prerequisite says so in one box; one with all of
     * them (a real server) lets the install go on without one. */
    environment = CheckEnvironment(NULL, 0, 0, 0, 0);
    expect("CheckEnvironment, 0 or 1", environment == 0 || environment == 1, 1);
    expect_boxes(environment == 0 ? "its box" : "no box", environment == 0 ? 1 : 0);
    expect("VTLUnInstall, no record", VTLUnInstall(NULL, 0, 0, 0, 0), 0);
    expect_boxes("its box", 1);

    length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) {
        say("no temporary folder\r\n");
        return 2;
    }
    lstrcatW(folder, L"vtl_import_host");
    CreateDirectoryW(folder, NULL);
    users_group(users, 128);
    expect("SetDirAccess", SetDirAccess(folder, users), 0);
    expect_boxes("its boxes", 0);
    RemoveDirectoryW(folder);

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
        lstrcpyW(folder + length, L"vtl_import_host.log");
        expect("VTLSilentResult", VTLSilentResult(folder, L"VTLUnInstall", 0), 1);
        DeleteFileW(folder);
    }

    say(failures == 0 ? "import host: every export as expected\r\n" : "import host: FAILED\r\n");
    return failures == 0 ? 0 : 1;
}

#ifdef VTL_HOST_NO_CRT
/* Without a C runtime there is no main: the program starts here. */
void host_entry(void) { ExitProcess((UINT)run()); }
#else
int main(void) { return run(); }
#endif
