// The platform seam bound to Win32: the file system.
#include <windows.h>

#include "frame/platform.h"

namespace vtl {

bool path_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace vtl
