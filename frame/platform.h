// The one seam between the library's logic and Windows. The logic includes
// this header only, never windows.h: frame/win32/ binds each function to the
// Win32 call of the same purpose, and the native tests bind it to a fake.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vtl {

struct KeyTag;
struct WindowTag;
using Key = KeyTag*;        // an open registry key (HKEY)
using Window = WindowTag*;  // the installer host's window (HWND), may be null

// A 32-bit value the exports accept and hand on without reading it.
using Unread = std::uintptr_t;

constexpr unsigned long kKeyRead = 0x20019;       // KEY_READ
constexpr unsigned long kKeyAllAccess = 0xF003F;  // KEY_ALL_ACCESS
constexpr unsigned long kRegSz = 1;               // REG_SZ
constexpr unsigned long kMbOk = 0;                // MB_OK

// Registry, always under HKEY_LOCAL_MACHINE and in the registry's own view.
// Each returns the Win32 status (0 for success). *key is set only on success.
long reg_open_key(const char* path, unsigned long access, Key* key);
// Creates every missing key on the path: non-volatile, KEY_ALL_ACCESS,
// default security, no class.
long reg_create_key(const char* path, Key* key);
// *size holds the buffer's size on entry and the data's length on return.
long reg_query_value(Key key, const char* name, unsigned char* data, unsigned long* size);
long reg_set_value(Key key, const char* name, unsigned long type, const unsigned char* data,
                   unsigned long size);
long reg_delete_value(Key key, const char* name);
long reg_delete_key(const char* path);
void reg_close_key(Key key);

// A modal box; returns when the user has closed it.
void message_box(Window owner, const char* text, const char* caption, unsigned long type);

// The calling thread's last-error code.
unsigned long last_error();

// Whether the byte leads a double-byte character in the system's ANSI code page.
bool is_lead_byte(unsigned char byte);

// The process heap: null when memory runs out.
void* mem_alloc(std::size_t size);
void mem_free(void* block);

// Files.

// Whether a file or folder of that name exists; asks for no access right.
bool path_exists(const char* path);

}  // namespace vtl
