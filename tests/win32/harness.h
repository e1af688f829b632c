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
#include "tools/machine/machine_keys.h"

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

// Under Wine (ntdll exports wine_get_version), not on Windows: where the two
// answer differently, a row carries both expectations and picks by this.
bool on_wine();
// A value Wine and Windows answer differently: both written down, this
// platform's taken.
template <typename T>
struct OnEach {
    T wine;
    T windows;
    T here() const { return on_wine() ? wine : windows; }
};
// Whether this process may write HKLM for real: always under Wine; on Windows
// only elevated (the manifest asks for no elevation, so an unelevated run
// skips the rows that need HKLM, and says so once).
bool machine_writable();
#define VTL_NEEDS_MACHINE() \
    if (!machine_writable()) GTEST_SKIP() << "not elevated: HKLM cannot be written"

// A built-in account's name as this system spells it (its language, its
// domain when qualified), from its SID text such as "S-1-5-32-545".
std::wstring account_name(const char* sid, bool qualified = false);

// Registry helpers on HKLM, in the 32-bit view the DLL reads.
void delete_tree(const char* path);
void put_text(const char* path, const char* name, const std::string& data);
void put_dword(const char* path, const char* name, DWORD value);
std::optional<std::string> read_value(const char* path, const char* name);
bool key_exists(const char* path);
// IIS 6, .NET Framework 2.0 and MDAC 2.8 recorded: a machine that may
// install; and their keys gone again, which no fresh prefix has.
void put_prerequisites();
void delete_prerequisites();

// The test program's own folder, with its backslash: in UTF-16, since the
// zip may be unpacked where the ANSI code page cannot spell the path.
std::wstring program_folder();

// A new empty file; and ANSI text as UTF-16, in the process's code page.
void make_file(const std::string& path);
std::wstring widen(const std::string& text);

// Makes a key readable but not openable for full access, and back to the
// access list it had before (Windows' delete of a read-only key fails).
void set_key_read_only(const char* path, bool read_only);

// This process's HKEY_LOCAL_MACHINE, the DLL's calls included, is a key of
// its own below HKLM\Software\VTLSetup tests (below run-tests.cmd's run key
// when VTL_SCRATCH_PARENT names it; HKCU's tests' key when HKLM cannot be
// written), made new with a unique name before the first test and deleted
// after the last; VTL_SCRATCH_MACHINE names it for the stand-in configurator.
// No test touches a key the machine has. false: none could be made.
bool begin_process_machine();
void end_process_machine();
bool machine_is_scratch();
// Every key of the process's HKLM gone: each test starts from an empty one.
void clear_process_machine();
// parent\<stem><pid>.<n>, made new (a name another run made is passed over).
LONG create_unique_key(HKEY parent, const std::wstring& stem, HKEY* key, std::wstring* name);

// An empty HKLM of its own below the process's, for a test's span; undone by
// the destructor. two_views: a Wow6432Node in it, which Wine (not Windows)
// takes for the 32-bit view of its Software, as of HKLM\Software.
struct ScratchMachine {
    explicit ScratchMachine(bool two_views = false);
    ~ScratchMachine();
    ScratchMachine(const ScratchMachine&) = delete;
    ScratchMachine& operator=(const ScratchMachine&) = delete;
    bool active = false;

private:
    HKEY key_ = nullptr;
    std::wstring name_;
    REGSAM view_ = KEY_WOW64_32KEY;
};

// folder and everything in it, read-only files too.
void remove_folder(const std::wstring& folder);

// run-tests.cmd's one run (win32_tests.exe --one-run SCRIPT [--pause]): see one_run.cpp.
int one_run(const wchar_t* script, bool pause);

// Every test starts with an empty HKLM (the process's scratch) and without
// the product record, watches message boxes on its own thread and checks it
// saw the ones it expected.
class VtlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // false for tests that touch no HKLM key: they run unelevated too.
    virtual bool needs_machine() const { return true; }
    std::vector<SeenBox> boxes() { return boxhook_take(); }
    // Exactly one box since the last look: this text and owner, our caption.
    void expect_one_box(const std::string& text, HWND owner);
};

// A real, hidden top-level window of the test program.
HWND test_window();

// process_handle_count(), for the tests that count handles.
#include "tests/win32/handle_count.h"

// The machine's own sentinels (tests/machine.sh places them with the
// program's --place-sentinels, checks them with --check-sentinels): in each
// shared key of each view this machine has, a subkey with a class name and
// a volatile subkey below it. A key deleted and recreated loses both.
// 0 when placed or found whole; otherwise 1, with what is wrong printed.
int place_sentinels();
int check_sentinels();
// Every key below each shared key of each view, with its last write time
// and class name, one line each (tests/machine.sh snapshot keeps them): a
// key rewritten or made again shows, though its export reads the same.
int print_key_times();
