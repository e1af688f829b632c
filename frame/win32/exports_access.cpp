// Entry point of the folder permission grant. Unlike the other exports it
// is cdecl: the caller removes the two arguments. wchar_t is UTF-16 here, as
// the logic's char16_t is everywhere.
#include <windows.h>

#include "access/access.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 unit");

extern "C" int __cdecl SetDirAccess(const wchar_t* folder, const wchar_t* account) {
    return vtl::set_dir_access(reinterpret_cast<const char16_t*>(folder), reinterpret_cast<const char16_t*>(account));
}
