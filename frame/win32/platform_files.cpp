// The platform seam bound to Win32: the file system.
#include <windows.h>

#include "frame/platform.h"

namespace vtl {

static_assert(kFileAttributeNormal == FILE_ATTRIBUTE_NORMAL, "attribute");

bool path_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool set_file_attributes(const char* path, unsigned long attributes) {
    return SetFileAttributesA(path, attributes) != FALSE;
}

bool delete_file(const char* path) { return DeleteFileA(path) != FALSE; }

}  // namespace vtl
