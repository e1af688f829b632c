// What every Wine test shares: the loaded DLL, calls through the
// stack-counting thunk, the product key fixture and the box watcher.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tools/boxhook/boxhook.h"

extern "C" int call_counting(void* fn, int count, const unsigned* args, int* result);

constexpr char kProductKey[] = "Software\\Tavrosen\\Vantelio";
constexpr char kVendorKey[] = "Software\\Tavrosen";

HMODULE vtl_module();  // VTLSetup.dll, loaded once for the whole run
void* vtl_export(const char* name);

// Watches the DLL's calls to dll!function wherever the DLL binds it: the
// slot in its import address table, or the lookup by name through its own
// GetProcAddress (the uninstall's shell and COM calls). From now on the DLL
// gets spy in place of the function; the return is what it got before (the
// real function the first time, for the spy to forward to; null after a
// test failure). Watching with the real function again ends the watch.
void* watch_call(const char* dll, const char* function, void* spy);
// The same with the function's own pointer type.
template <typename Fn>
Fn watch_call(const char* dll, const char* function, Fn spy) {
    return reinterpret_cast<Fn>(watch_call(dll, function, reinterpret_cast<void*>(spy)));
}

struct Called {
    int result;
    int left;  // bytes of arguments left on the stack after the return
};
Called call_export(const char* name, std::initializer_list<unsigned> args);
inline unsigned arg(const void* p) { return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(p)); }

// Registry helpers on HKLM.
void delete_tree(const char* path);
void put_text(const char* path, const char* name, const std::string& data);
void put_dword(const char* path, const char* name, DWORD value);
std::optional<std::string> read_value(const char* path, const char* name);
bool key_exists(const char* path);
// IIS 6, .NET Framework 2.0 and MDAC 2.8 recorded: a machine that may
// install; and their keys gone again, which no fresh prefix has.
void put_prerequisites();
void delete_prerequisites();

// A new empty file; and ANSI text as UTF-16, in the process's code page.
void make_file(const std::string& path);
std::wstring widen(const std::string& text);

// Makes a key readable but not openable for full access, and back.
void set_key_read_only(const char* path, bool read_only);

// Every test starts and ends without the vendor key, watches message boxes
// on its own thread and checks it saw the ones it expected.
class VtlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::vector<SeenBox> boxes() { return boxhook_take(); }
    // Exactly one box since the last look: this text and owner, our caption.
    void expect_one_box(const std::string& text, HWND owner);
};

// A real, hidden top-level window of the test program.
HWND test_window();
