/*
 * Activation of a dialog on the hooked thread drives everything here: on_cbt reads the box, stores
 * it for boxhook_take, runs the callback and posts the answer. The hook procedure runs on the
 * thread that called boxhook_start, and the globals it shares with the functions below have no
 * lock. window_text and box_text need no hook.
 */
#include "tools/boxhook/boxhook.h"

namespace {

HHOOK g_hook = nullptr;
void (*g_on_box)(const SeenBox&) = nullptr;
std::vector<SeenBox> g_seen;
// Boxes already answered but not yet destroyed, so a second activation is not recorded again.
std::vector<HWND> g_closed;

BOOL CALLBACK find_text(HWND child, LPARAM out) {
    char cls[32];
    if (GetClassNameA(child, cls, sizeof cls) == 0 || lstrcmpiA(cls, "Static") != 0) return TRUE;
    // The icon is a Static too; the message is the Static that is not.
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    std::string text = window_text(child);
    if (text.empty()) return TRUE;
    *reinterpret_cast<std::string*>(out) = text;
    // Ends the enumeration: the first non-empty text wins.
    return FALSE;
}

LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
        HWND h = reinterpret_cast<HWND>(wparam);
        char cls[32];
        bool known = false;
        for (HWND c : g_closed) known = known || c == h;
        if (!known && GetClassNameA(h, cls, sizeof cls) != 0 && lstrcmpA(cls, "#32770") == 0) {
            SeenBox box{GetWindow(h, GW_OWNER), window_text(h), box_text(h)};
            // Marked before the callback runs, in case that causes another activation.
            g_closed.push_back(h);
            g_seen.push_back(box);
            if (g_on_box != nullptr) g_on_box(box);
            // Posted, not sent, so the box handles it from its message loop after this hook has
            // returned.
            PostMessageA(h, WM_COMMAND, IDOK, 0);
        }
    } else if (code == HCBT_DESTROYWND) {
        // A handle can be reused by a later box once this one is gone.
        HWND h = reinterpret_cast<HWND>(wparam);
        for (size_t i = 0; i < g_closed.size(); ++i) {
            if (g_closed[i] == h) {
                g_closed.erase(g_closed.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

std::string window_text(HWND h) {
    char buffer[4096];
    const int n = GetWindowTextA(h, buffer, sizeof buffer);
    // No caption or a failed call gives an empty string; 4095 characters is the longest result.
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string box_text(HWND box) {
    std::string text;
    EnumChildWindows(box, find_text, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool boxhook_start(void (*on_box)(const SeenBox&)) {
    g_on_box = on_box;
    g_seen.clear();
    g_closed.clear();
    // A repeated start keeps the installed hook but has already replaced the callback and dropped
    // boxes not yet taken.
    if (g_hook == nullptr) g_hook = SetWindowsHookExA(WH_CBT, on_cbt, nullptr, GetCurrentThreadId());
    return g_hook != nullptr;
}

// Leaves g_seen alone, so boxhook_take still works afterwards.
void boxhook_stop() {
    if (g_hook != nullptr) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_on_box = nullptr;
}

std::vector<SeenBox> boxhook_take() {
    std::vector<SeenBox> seen;
    seen.swap(g_seen);
    return seen;
}
