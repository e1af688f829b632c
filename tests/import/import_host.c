/*
 * A host that links VTLSetup.dll and its companion VTLSilent.dll through
 * their import libraries and public headers, as a C or C++ setup program
 * would: no LoadLibrary, no GetProcAddress. It calls every export once and
 * exits 0 when each result and each message box is the one expected on a
 * machine without the prerequisites or a record; then one call silently,
 * its box answered and handed over by the companion alone. Built as C, as C++ and for the MSVC target
 * without a C runtime, so it uses nothing but kernel32 and user32.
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

static int run(void) {
    WCHAR folder[MAX_PATH + 16];
    DWORD length;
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

    expect("CheckEnvironment, no prerequisites", CheckEnvironment(NULL, 0, 0, 0, 0), 0);
    expect_boxes("its box", 1);
    expect("VTLUnInstall, no record", VTLUnInstall(NULL, 0, 0, 0, 0), 0);
    expect_boxes("its box", 1);

    length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) {
        say("no temporary folder\r\n");
        return 2;
    }
    lstrcatW(folder, L"vtl_import_host");
    CreateDirectoryW(folder, NULL);
    expect("SetDirAccess", SetDirAccess(folder, L"Users"), 0);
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
