// The thread-local CBT hook that answers the message boxes of one call. A
// box is seen at its activation, when its caption and text are set: it is
// read, its line kept, and OK is posted to it, which its modal loop takes
// as a click. Text is only ever copied, never used as a format.
#include "silent/silent.h"

namespace vtls {
namespace {

constexpr int kExportCapacity = 64;
constexpr int kCaptionCapacity = 256;
constexpr int kTextCapacity = 2048;
// Boxes still open after their answer, so a second activation of one box is
// not taken for another box.
constexpr int kOpenCapacity = 8;

HHOOK g_hook = nullptr;
DWORD g_thread = 0;
wchar_t g_export[kExportCapacity];
wchar_t g_kept[kKeptCapacity];
int g_kept_length = 0;
int g_answered = 0;
HWND g_open[kOpenCapacity];

bool is_class(HWND window, const wchar_t* name) {
    wchar_t cls[32];
    return GetClassNameW(window, cls, 32) > 0 && lstrcmpiW(cls, name) == 0;
}

struct Found {
    wchar_t* text;
    int capacity;
    int length;
};

// The box's message is the Static child that is not its icon.
BOOL CALLBACK find_text(HWND child, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    if (!is_class(child, L"Static") || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    const int n = GetWindowTextW(child, found->text, found->capacity);
    if (n <= 0) return TRUE;
    found->length = n;
    return FALSE;
}

// A line's text before its end mark: three places stay free for "...".
constexpr int kBodyCapacity = kLineCapacity - 3;

// Appends text with its line breaks (CR LF, CR or LF) written as \n, so the
// box stays on one line. False when it was cut.
bool append_one_line(wchar_t* line, int* length, const wchar_t* text, int text_length) {
    bool whole = true;
    for (int i = 0; i < text_length && whole; ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            if (text[i] == L'\r' && i + 1 < text_length && text[i + 1] == L'\n') ++i;
            whole = append(line, kBodyCapacity, length, L"\\n", 2);
        } else {
            whole = append(line, kBodyCapacity, length, &text[i], 1);
        }
    }
    return whole;
}

// VTLSetup: <Export> showed "<caption>": "<text>"
void keep(HWND box) {
    static wchar_t caption[kCaptionCapacity];
    static wchar_t text[kTextCapacity];
    static wchar_t line[kLineCapacity];
    int caption_length = GetWindowTextW(box, caption, kCaptionCapacity);
    if (caption_length < 0) caption_length = 0;
    Found found = {text, kTextCapacity, 0};
    EnumChildWindows(box, find_text, reinterpret_cast<LPARAM>(&found));

    int n = 0;
    line[0] = L'\0';
    bool whole = append(line, kBodyCapacity, &n, L"VTLSetup: ", 10) &&
                 append(line, kBodyCapacity, &n, g_export, length_of(g_export)) &&
                 append(line, kBodyCapacity, &n, L" showed \"", 9) &&
                 append_one_line(line, &n, caption, caption_length) &&
                 append(line, kBodyCapacity, &n, L"\": \"", 4) &&
                 append_one_line(line, &n, text, found.length) && append(line, kBodyCapacity, &n, L"\"", 1);
    // A text longer than its buffer was cut by the read already.
    whole = whole && found.length < kTextCapacity - 1;
    if (!whole) append(line, kLineCapacity, &n, L"...", 3);

    // Only whole lines are kept: one that does not fit is left out.
    if (g_kept_length + n + 1 < kKeptCapacity) {
        append(g_kept, kKeptCapacity, &g_kept_length, line, n);
        append(g_kept, kKeptCapacity, &g_kept_length, L"\n", 1);
    }
}

bool is_open(HWND box) {
    for (HWND open : g_open) {
        if (open == box) return true;
    }
    return false;
}

void set_open(HWND box, HWND value) {
    for (HWND& open : g_open) {
        if (open == box) {
            open = value;
            return;
        }
    }
}

LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    HWND window = reinterpret_cast<HWND>(wparam);
    if (code == HCBT_ACTIVATE && !is_open(window) && is_class(window, L"#32770")) {
        keep(window);
        ++g_answered;
        set_open(nullptr, window);
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    } else if (code == HCBT_DESTROYWND && window != nullptr) {
        // A later box may get this handle.
        set_open(window, nullptr);
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

bool boxes_begin(const wchar_t* export_name) {
    const DWORD thread = GetCurrentThreadId();
    if (g_hook != nullptr && g_thread != thread) return false;
    int n = 0;
    g_export[0] = L'\0';
    if (export_name != nullptr) append(g_export, kExportCapacity, &n, export_name, length_of(export_name));
    g_kept[0] = L'\0';
    g_kept_length = 0;
    g_answered = 0;
    for (HWND& open : g_open) open = nullptr;
    if (g_hook == nullptr) {
        g_hook = SetWindowsHookExW(WH_CBT, on_cbt, nullptr, thread);
        g_thread = thread;
    }
    return g_hook != nullptr;
}

void boxes_end() {
    if (g_hook != nullptr) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_thread = 0;
}

int boxes_answered() { return g_answered; }

const wchar_t* boxes_kept(int* kept_length) {
    *kept_length = g_kept_length;
    return g_kept;
}

}  // namespace vtls
