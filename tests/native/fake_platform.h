// The fake platform the native tests run the logic against: an in-memory
// HKEY_LOCAL_MACHINE with per-key rights, a message sink, a heap that counts
// what it hands out, and a switch to fail any single call with a chosen code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace fake {

void reset();
// Fakes of other platform calls register how they are reset, once, from a
// static initializer in their own file.
bool add_reset_hook(void (*hook)());

// What every export call must leave behind, checked after one: no key open,
// no memory, platform block or process handle held, COM as it was, and at
// most one message box since boxes_before. A broken rule is said on stderr
// and aborts, so that a fuzzer reports the input. Fakes of other calls add
// their rules the way they add reset hooks; a rule returns what it found
// broken, or null.
void check_call(std::size_t boxes_before);
bool add_check_hook(const char* (*hook)());

// Registry contents. Paths are relative to HKLM and compared without case.
void add_key(const std::string& path);
void set_read_only(const std::string& path, bool read_only = true);  // KEY_ALL_ACCESS opens give 5
void put_value(const std::string& path, const std::string& name, const std::string& data,
               unsigned long type = vtl::kRegSz);
bool has_key(const std::string& path);
std::optional<std::string> value(const std::string& path, const std::string& name);
std::vector<std::string> value_names(const std::string& path);
int open_keys();  // handles not yet closed

// The n-th call of the named platform function from now on fails once with
// code, which is also left as the last error. Names are the Win32 ones:
// RegOpenKeyExA, RegSetValueExA, HeapAlloc, ...
void fail(const std::string& call, long code, int nth = 1);
// The same, but leaving a last error that differs from the code returned.
void fail_with_last_error(const std::string& call, long code, unsigned long last_error, int nth = 1);
// For the fake's own functions: counts the call and tells whether it fails.
bool failing(const char* call, long* code);
int calls(const std::string& call);
std::vector<std::string> call_log();  // "RegOpenKeyExA(Software\\...)" etc.
void log_call(const std::string& entry);

// The last error, as the next last_error() reads it.
void set_last_error(unsigned long code);

// Code page 932 as the ANSI code page instead of a single-byte one, for the
// process and the calling thread: its lead bytes (0x81-0x9F, 0xE0-0xFC) and
// its conversions (fake_access.h).
void use_code_page_932(bool on);
bool code_page_932();
// The thread's code page alone (CP_THREAD_ACP), as when the user's formats
// locale differs from the system's, or after SetThreadLocale.
void use_thread_code_page_932(bool on);
bool thread_code_page_932();

int live_allocations();

struct Box {
    vtl::Window owner;
    std::string text;
    std::string caption;
    unsigned long type;
};
const std::vector<Box>& boxes();

}  // namespace fake
