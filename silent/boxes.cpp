// The thread-local CBT hook that answers the message boxes of one call.
//
// Which windows are answered: only a box the system's MessageBox makes, on
// the watched thread, after Begin, with a single OK button. Three checks:
// - created during the watch: a #32770 top-level window is noted at its
//   HCBT_CREATEWND, so a host's dialog that was already open (one that owns
//   the DLL's box, say, and is activated again when the box closes) is never
//   taken for a box;
// - laid out as a message box: at HCBT_ACTIVATE, when its caption and text
//   are set, its children are Static controls only (the text, and an icon
//   or none) and exactly one push button. Under Wine its id is IDOK (the
//   box's other buttons are destroyed before it shows); a system may give
//   the lone OK of an MB_OK box the id IDCANCEL so that Esc closes it, so
//   both ids are taken. A box with any other button (MB_YESNO, MB_OKCANCEL,
//   MB_HELP) or other controls is the host's business and is left alone;
// - answered as a click answers it: WM_COMMAND with that button's own id
//   and handle, posted to the box, which its modal loop takes as the click.
// The DLL's boxes are MB_OK without an icon; the shell's box about a
// program it cannot start (shown during VTLUnInstall) is an OK box too, and
// is answered, or the uninstall would wait for ever. A dialog of the host's
// own created during the watch and laid out exactly like an OK box would be
// taken for one: a host does not open dialogs between Begin and End.
// Text is only ever copied, never used as a format.
#include "silent/silent.h"

namespace vtls {
namespace {

// Boxes created during the watch and not yet destroyed: one for each box
// shown inside another's modal loop at once.
constexpr int kBoxCapacity = 16;

struct Box {
    HWND window;
    bool answered;
};

// The thread that holds the watch, or 0. Claimed by Begin and by End (to
// hand over the last call's lines), so the state below is only ever used by
// one thread at a time: the owner's, on which the hook also runs.
LONG volatile g_owner = 0;
HHOOK g_hook = nullptr;
// The thread whose call the kept lines belong to.
DWORD g_lines_thread = 0;
// Up to kExportCapacity characters: one more than a line gives uncut.
wchar_t g_export[kExportCapacity + 1];
wchar_t g_kept[kKeptCapacity + kNoteCapacity];
int g_kept_length = 0;
int g_answered = 0;
int g_left_out = 0;
Box g_boxes[kBoxCapacity];

bool is_class(HWND window, const wchar_t* name) {
    wchar_t cls[32];
    return GetClassNameW(window, cls, 32) > 0 && lstrcmpiW(cls, name) == 0;
}

struct Layout {
    HWND box;
    HWND text;
    HWND button;
    int buttons;
    int others;
};

BOOL CALLBACK survey(HWND child, LPARAM param) {
    auto* layout = reinterpret_cast<Layout*>(param);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    // The box's own controls only, not whatever they may hold.
    if (GetParent(child) != layout->box) return TRUE;
    if (is_class(child, L"Static")) {
        if ((style & SS_TYPEMASK) != SS_ICON && layout->text == nullptr) layout->text = child;
        else if ((style & SS_TYPEMASK) != SS_ICON) ++layout->others;
    } else if (is_class(child, L"Button")) {
        // A button destroyed or hidden is not one a person could click.
        if ((style & WS_VISIBLE) == 0) return TRUE;
        const LONG kind = style & BS_TYPEMASK;
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
            ++layout->buttons;
            layout->button = child;
        } else {
            ++layout->others;
        }
    } else {
        ++layout->others;
    }
    return TRUE;
}

// The box's only button, when it is a message box with one OK button.
HWND ok_button(HWND box, HWND* text) {
    Layout layout = {box, nullptr, nullptr, 0, 0};
    EnumChildWindows(box, survey, reinterpret_cast<LPARAM>(&layout));
    if (layout.others != 0 || layout.buttons != 1 || layout.text == nullptr) return nullptr;
    const int id = GetDlgCtrlID(layout.button);
    if (id != IDOK && id != IDCANCEL) return nullptr;
    *text = layout.text;
    return layout.button;
}

void keep_line(const Line& line) {
    // Only whole lines are kept: one that does not fit is left out and
    // counted, and End says how many.
    if (g_kept_length + line.length + 1 <= kKeptCapacity) {
        append(g_kept, kKeptCapacity + 1, &g_kept_length, line.text, line.length);
        append(g_kept, kKeptCapacity + 1, &g_kept_length, L"\n", 1);
    } else {
        ++g_left_out;
    }
}

// VTLSetup: <Export> showed "<caption>": "<text>"
void keep(HWND box, HWND text_control) {
    // A caption or text as long as its buffer makes the line longer than
    // a line's capacity anyway: the line is cut and says so.
    static wchar_t caption[kLineCapacity];
    static wchar_t text[kLineCapacity];
    static Line line;
    int caption_length = GetWindowTextW(box, caption, kLineCapacity);
    if (caption_length < 0) caption_length = 0;
    int text_length = GetWindowTextW(text_control, text, kLineCapacity);
    if (text_length < 0) text_length = 0;
    line_start(&line);
    line_add(&line, L"VTLSetup: ", 10);
    line_export(&line, g_export, length_of(g_export));
    line_add(&line, L" showed \"", 9);
    line_escaped(&line, caption, caption_length);
    line_add(&line, L"\": \"", 4);
    line_escaped(&line, text, text_length);
    line_add(&line, L"\"", 1);
    line_finish(&line);
    keep_line(line);
}

Box* find_box(HWND window) {
    for (Box& box : g_boxes) {
        if (box.window == window) return &box;
    }
    return nullptr;
}

LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    HWND window = reinterpret_cast<HWND>(wparam);
    // Nothing outside a watch: a hook the system still calls after End, or
    // into a copy of the module loaded again, answers nothing.
    if (g_hook == nullptr) return CallNextHookEx(nullptr, code, wparam, lparam);
    if (code == HCBT_CREATEWND && window != nullptr) {
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs;
        Box* free = find_box(nullptr);
        if ((create->style & WS_CHILD) == 0 && free != nullptr && is_class(window, L"#32770")) {
            free->window = window;
            free->answered = false;
        }
    } else if (code == HCBT_ACTIVATE) {
        Box* box = find_box(window);
        HWND text = nullptr;
        HWND button = box != nullptr && !box->answered ? ok_button(window, &text) : nullptr;
        if (button != nullptr) {
            keep(window, text);
            ++g_answered;
            box->answered = true;
            const WPARAM click = MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED);
            PostMessageW(window, WM_COMMAND, click, reinterpret_cast<LPARAM>(button));
        }
    } else if (code == HCBT_DESTROYWND && window != nullptr) {
        // A later window may get this handle.
        Box* box = find_box(window);
        if (box != nullptr) box->window = nullptr;
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

void clear_lines() {
    g_kept[0] = L'\0';
    g_kept_length = 0;
    g_answered = 0;
    g_left_out = 0;
}

// VTLSetup: <Export> showed <N> more boxes
void keep_note() {
    Line note;
    line_start(&note);
    line_add(&note, L"VTLSetup: ", 10);
    line_export(&note, g_export, length_of(g_export));
    line_add(&note, L" showed ", 8);
    line_number(&note, g_left_out);
    line_add(&note, g_left_out == 1 ? L" more box" : L" more boxes", g_left_out == 1 ? 9 : 11);
    line_finish(&note);
    append(g_kept, kKeptCapacity + kNoteCapacity, &g_kept_length, note.text, note.length);
    append(g_kept, kKeptCapacity + kNoteCapacity, &g_kept_length, L"\n", 1);
    g_left_out = 0;
}

}  // namespace

bool boxes_begin(const wchar_t* export_name) {
    const DWORD thread = GetCurrentThreadId();
    const LONG held = InterlockedCompareExchange(&g_owner, static_cast<LONG>(thread), 0);
    if (held != 0 && held != static_cast<LONG>(thread)) return false;
    int n = 0;
    g_export[0] = L'\0';
    append(g_export, kExportCapacity + 1, &n, export_name, length_of(export_name));
    clear_lines();
    g_lines_thread = thread;
    if (g_hook != nullptr) return true;  // Begin again on the watching thread: a new call
    for (Box& box : g_boxes) box.window = nullptr;
    g_hook = SetWindowsHookExW(WH_CBT, on_cbt, nullptr, thread);
    if (g_hook == nullptr) {
        g_lines_thread = 0;
        InterlockedExchange(&g_owner, 0);
        return false;
    }
    return true;
}

bool boxes_end(const wchar_t** kept, int* kept_length, int* answered) {
    const DWORD thread = GetCurrentThreadId();
    const LONG held = InterlockedCompareExchange(&g_owner, static_cast<LONG>(thread), 0);
    if (held != 0 && held != static_cast<LONG>(thread)) return false;  // another thread's watch
    if (g_lines_thread != thread) {
        InterlockedExchange(&g_owner, 0);
        return false;
    }
    if (g_hook != nullptr) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
        if (g_left_out > 0) keep_note();
    }
    *kept = g_kept;
    *kept_length = g_kept_length;
    *answered = g_answered;
    return true;
}

void boxes_release() { InterlockedExchange(&g_owner, 0); }

void boxes_unload() {
    if (g_hook != nullptr) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
}

}  // namespace vtls
