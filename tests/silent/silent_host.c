/*
 * A dialog-based host, as a setup wizard written in C is, run silently
 * through the companion. Its own dialog (a text and a lone OK button, laid
 * out like a message box) is open before the watch and owns the DLL's box:
 * exactly the DLL's box is answered and logged, and the dialog gets no
 * command. A box of the host's own with other buttons (MB_YESNO), shown
 * during a watch, is left for the host: a timer here answers it No, and the
 * host sees No. Exits 0 when all is as expected.
 *
 * HKLM is pointed at an empty key of the host's own (RegOverridePredefKey):
 * CheckEnvironment finds no IIS and says so, and the machine is not touched.
 */
#include "VTLSetup.h"
#include "VTLSilent.h"

static int failures;
static int commands;      /* WM_COMMAND the host's dialog received */
static int timer_answers; /* boxes the host's timer answered itself */
static HWND dialog;

static void say(const char *text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text), &written, NULL);
}

static void expect(const char *what, int ok) {
    say(what);
    say(ok ? ": ok\r\n" : ": FAILED\r\n");
    if (!ok) ++failures;
}

static INT_PTR CALLBACK dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    (void)window;
    (void)wparam;
    (void)lparam;
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        ++commands;
        return TRUE;
    }
    return FALSE;
}

/* The host's dialog in memory: caption, a text (id 0xFFFF, as a message
 * box's text) and an OK button with id IDOK. */
static WORD *put_text(WORD *at, const WCHAR *text) {
    do {
        *at++ = (WORD)*text;
    } while (*text++ != 0);
    return at;
}

static WORD *align(WORD *at, WORD *base) { return ((at - base) & 1) ? at + 1 : at; }

static WORD *put_item(WORD *at, WORD *base, DWORD style, WORD id, WORD atom, const WCHAR *text,
                      short x, short y, short cx, short cy) {
    DLGITEMTEMPLATE *item;
    at = align(at, base);
    item = (DLGITEMTEMPLATE *)at;
    item->style = style | WS_CHILD | WS_VISIBLE;
    item->dwExtendedStyle = 0;
    item->x = x;
    item->y = y;
    item->cx = cx;
    item->cy = cy;
    item->id = id;
    at = (WORD *)(item + 1);
    *at++ = 0xFFFF;
    *at++ = atom;
    at = put_text(at, text);
    *at++ = 0; /* no creation data */
    return at;
}

static HWND make_dialog(void) {
    static DWORD storage[128];
    WORD *base = (WORD *)storage;
    DLGTEMPLATE *t = (DLGTEMPLATE *)base;
    WORD *at;
    t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    t->dwExtendedStyle = 0;
    t->cdit = 2;
    t->x = 10;
    t->y = 10;
    t->cx = 200;
    t->cy = 80;
    at = (WORD *)(t + 1);
    *at++ = 0; /* no menu */
    *at++ = 0; /* the dialog class */
    at = put_text(at, L"Host wizard");
    at = put_item(at, base, SS_LEFT, 0xFFFF, 0x0082, L"Ready to install.", 10, 10, 180, 20);
    put_item(at, base, BS_DEFPUSHBUTTON, IDOK, 0x0080, L"OK", 70, 50, 60, 14);
    return CreateDialogIndirectParamW(GetModuleHandleW(NULL), t, NULL, dialog_proc, 0);
}

static void pump(void) {
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

/* The host's own answer to a box the companion left open: No where the box
 * has it, else OK. Runs in the box's modal loop. */
static BOOL CALLBACK answer_box(HWND window, LPARAM lparam) {
    WCHAR name[16];
    (void)lparam;
    if (window != dialog && IsWindowVisible(window) && GetClassNameW(window, name, 16) &&
        lstrcmpW(name, L"#32770") == 0) {
        ++timer_answers;
        PostMessageW(window, WM_COMMAND, GetDlgItem(window, IDNO) != NULL ? IDNO : IDOK, 0);
    }
    return TRUE;
}

static void CALLBACK on_timer(HWND window, UINT message, UINT_PTR id, DWORD time) {
    (void)window;
    (void)message;
    (void)id;
    (void)time;
    EnumThreadWindows(GetCurrentThreadId(), answer_box, 0);
}

static const WCHAR scratch[] = L"Software\\VTLSetup silent host";

static int dialog_host(void) {
    static const WCHAR line[] = L"VTLSetup: CheckEnvironment showed \"Tavrosen Vantelio\": "
                                L"\"IIS 5 or later cannot be found. Please install first!\"";
    WCHAR lines[1024];
    HKEY key;
    int result, answered;
    UINT_PTR timer;

    RegDeleteKeyW(HKEY_CURRENT_USER, scratch);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, scratch, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) != 0 ||
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, key) != 0) {
        say("no scratch HKLM\r\n");
        return 2;
    }
    RegCloseKey(key);
    dialog = make_dialog();
    if (dialog == NULL) {
        say("no dialog\r\n");
        return 2;
    }
    pump();
    timer = SetTimer(NULL, 0, 300, on_timer);

    /* The DLL's box, owned by the host's dialog. */
    expect("VTLSilentBegin", VTLSilentBegin(L"CheckEnvironment") == 1);
    result = CheckEnvironment(dialog, 0, 0, 0, 0);
    answered = VTLSilentEnd(NULL, lines, 1024);
    pump();
    expect("CheckEnvironment refused", result == 0);
    expect("one box answered", answered == 1);
    expect("its line", lstrcmpW(lines, line) == 0);
    expect("the companion answered it", timer_answers == 0);
    expect("the host's dialog got no command", commands == 0);

    /* The host's own question during a watch: left for the host. */
    expect("VTLSilentBegin", VTLSilentBegin(L"CheckEnvironment") == 1);
    result = MessageBoxW(dialog, L"Go on?", L"Host wizard", MB_YESNO);
    answered = VTLSilentEnd(NULL, lines, 1024);
    pump();
    expect("the host's answer, No", result == IDNO);
    expect("the host answered it", timer_answers == 1);
    expect("no box answered by the companion", answered == 0);
    expect("no line", lines[0] == 0);
    expect("the host's dialog got no command", commands == 0);

    KillTimer(NULL, timer);
    DestroyWindow(dialog);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, NULL);
    RegDeleteKeyW(HKEY_CURRENT_USER, scratch);
    say(failures == 0 ? "silent host: as expected\r\n" : "silent host: FAILED\r\n");
    return failures == 0 ? 0 : 1;
}

int main(void) { return dialog_host(); }
