// vtlhost: a stand-in installer host. Loads VTLSetup.dll, calls one export by
// name in its exact calling form and prints the result.
//
//   vtlhost [--dll PATH] [--auto-ok] [--hwnd N | --window] EXPORT [TEXT...]
//
// Texts are passed as given (SetDirAccess gets them as UTF-16); every value
// the export does not read is 0. With --auto-ok each message box is printed
// and dismissed instead of waiting for a click.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/boxhook/boxhook.h"

namespace {

enum Form {
    kWindowFirst,  // stdcall, 5: window handle, four unread values
    kUnread5,      // stdcall, 5: five unread values
    kTextFourth,   // stdcall, 5: three unread, a text, one unread
    kText1,        // stdcall, 1: a text
    kUnread1,      // stdcall, 1: one unread value
    kWide2,        // cdecl, 2: two UTF-16 texts
};

struct Export {
    const char* name;
    Form form;
    int texts;
};

const Export kExports[] = {
    {"CheckEnvironment", kWindowFirst, 0}, {"SetProductInfo", kTextFourth, 1},
    {"VTLUnInstall", kWindowFirst, 0},     {"CheckResult", kUnread5, 0},
    {"ClearProductInfo", kUnread5, 0},     {"IsVTLInstalled", kUnread1, 0},
    {"SaveResult", kText1, 1},             {"SetDirAccess", kWide2, 2},
};

using Stdcall5 = int(WINAPI*)(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR);
using Stdcall1 = int(WINAPI*)(UINT_PTR);
using Cdecl2 = int(__cdecl*)(const wchar_t*, const wchar_t*);

void print_box(const SeenBox& box) {
    std::printf("  message box, owner %p, caption \"%s\":\n", static_cast<void*>(box.owner), box.caption.c_str());
    std::string line;
    for (char c : box.text + "\n") {
        if (c == '\n') {
            std::printf("    %s\n", line.c_str());
            line.clear();
        } else {
            line += c;
        }
    }
}

std::wstring widen(const char* text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
    return wide;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vtlhost [--dll PATH] [--auto-ok] [--hwnd N | --window] EXPORT [TEXT...]\n"
                 "exports: CheckEnvironment, SetProductInfo DIR, VTLUnInstall, CheckResult,\n"
                 "         ClearProductInfo, IsVTLInstalled, SaveResult TEXT, SetDirAccess FOLDER ACCOUNT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dll = "VTLSetup.dll";
    bool auto_ok = false;
    bool own_window = false;
    HWND hwnd = nullptr;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--auto-ok") == 0) {
            auto_ok = true;
        } else if (std::strcmp(argv[i], "--window") == 0) {
            own_window = true;
        } else if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc) {
            dll = argv[++i];
        } else if (std::strcmp(argv[i], "--hwnd") == 0 && i + 1 < argc) {
            hwnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtol(argv[++i], nullptr, 0)));
        } else {
            return usage();
        }
    }
    if (i >= argc) return usage();
    const char* name = argv[i++];
    const Export* exp = nullptr;
    for (const Export& e : kExports) {
        if (std::strcmp(e.name, name) == 0) exp = &e;
    }
    if (exp == nullptr) return usage();
    std::vector<const char*> texts(argv + i, argv + argc);
    while (static_cast<int>(texts.size()) < exp->texts) texts.push_back("");

    HMODULE module = LoadLibraryA(dll);
    if (module == nullptr) {
        std::fprintf(stderr, "vtlhost: cannot load %s (error %lu)\n", dll, GetLastError());
        return 3;
    }
    FARPROC fn = GetProcAddress(module, name);
    if (fn == nullptr) {
        std::fprintf(stderr, "vtlhost: %s does not export %s\n", dll, name);
        return 3;
    }
    if (own_window) {
        hwnd = CreateWindowExA(0, "STATIC", "vtlhost", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    }
    if (auto_ok) boxhook_start(print_box);

    std::printf("%s(", name);
    int result = 0;
    switch (exp->form) {
        case kWindowFirst:
            std::printf("hwnd %p, 0, 0, 0, 0)\n", static_cast<void*>(hwnd));
            std::fflush(stdout);
            result = reinterpret_cast<Stdcall5>(fn)(reinterpret_cast<UINT_PTR>(hwnd), 0, 0, 0, 0);
            break;
        case kUnread5:
            std::printf("0, 0, 0, 0, 0)\n");
            std::fflush(stdout);
            result = reinterpret_cast<Stdcall5>(fn)(0, 0, 0, 0, 0);
            break;
        case kTextFourth:
            std::printf("0, 0, 0, \"%s\", 0)\n", texts[0]);
            std::fflush(stdout);
            result = reinterpret_cast<Stdcall5>(fn)(0, 0, 0, reinterpret_cast<UINT_PTR>(texts[0]), 0);
            break;
        case kText1:
            std::printf("\"%s\")\n", texts[0]);
            std::fflush(stdout);
            result = reinterpret_cast<Stdcall1>(fn)(reinterpret_cast<UINT_PTR>(texts[0]));
            break;
        case kUnread1:
            std::printf("0)\n");
            std::fflush(stdout);
            result = reinterpret_cast<Stdcall1>(fn)(0);
            break;
        case kWide2: {
            std::printf("L\"%s\", L\"%s\")\n", texts[0], texts[1]);
            std::fflush(stdout);
            const std::wstring folder = widen(texts[0]);
            const std::wstring account = widen(texts[1]);
            result = reinterpret_cast<Cdecl2>(fn)(folder.c_str(), account.c_str());
            break;
        }
    }
    if (auto_ok) boxhook_stop();
    std::printf("  returned %d\n", result);
    if (hwnd != nullptr && own_window) DestroyWindow(hwnd);
    FreeLibrary(module);
    return 0;
}
