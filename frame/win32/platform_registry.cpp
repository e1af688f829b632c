// The platform seam bound to Win32: registry, last error, code page and
// heap.
#include <windows.h>

#include "frame/platform.h"

namespace vtl {

static_assert(kKeyRead == KEY_READ && kKeyAllAccess == KEY_ALL_ACCESS, "access masks");
static_assert(kRegSz == REG_SZ, "value type");

namespace {
HKEY as_hkey(Key key) { return reinterpret_cast<HKEY>(key); }
}  // namespace

long reg_open_key(const char* path, unsigned long access, Key* key) {
    HKEY h = nullptr;
    const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, &h);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<Key>(h);
    return status;
}

long reg_create_key(const char* path, Key* key) {
    HKEY h = nullptr;
    const LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<Key>(h);
    return status;
}

long reg_query_value(Key key, const char* name, unsigned char* data, unsigned long* size) {
    DWORD cb = *size;
    const LONG status = RegQueryValueExA(as_hkey(key), name, nullptr, nullptr, data, &cb);
    *size = cb;
    return status;
}

long reg_set_value(Key key, const char* name, unsigned long type, const unsigned char* data,
                   unsigned long size) {
    return RegSetValueExA(as_hkey(key), name, 0, type, data, size);
}

long reg_delete_value(Key key, const char* name) { return RegDeleteValueA(as_hkey(key), name); }

long reg_delete_key(const char* path) { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path); }

void reg_close_key(Key key) { RegCloseKey(as_hkey(key)); }

unsigned long last_error() { return GetLastError(); }

bool is_lead_byte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

void* mem_alloc(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void mem_free(void* block) { HeapFree(GetProcessHeap(), 0, block); }

}  // namespace vtl
