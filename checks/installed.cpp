// IsVTLInstalled: an installation is a recorded directory that holds the
// DbConfigure marker and the web application's Web.config.
#include "checks/checks.h"
#include "frame/services.h"
#include "frame/text.h"
#include "record/record.h"

namespace vtl {

namespace {

constexpr std::size_t kPathBufferSize = 260;

// The directory as read, with entry appended; false when the whole path and
// its terminator do not fit in the path buffer.
bool build_path(char (&path)[kPathBufferSize], const unsigned char* directory, std::size_t length,
                const char* entry) {
    std::size_t n = 0;
    path[0] = '\0';
    return text_append(path, sizeof path, &n, reinterpret_cast<const char*>(directory), length) &&
           text_append(path, sizeof path, &n, entry);
}

}  // namespace

int is_vtl_installed(Unread) {
    // The key stays open across both tests.
    KeyHold key = hold_key(nullptr);
    ValueBuffer buffer;
    unsigned long size = 0;
    if (read_product_value(kInstallPathValue, key, buffer, &size) != 0) return 0;
    const std::size_t length = value_text_length(buffer, size);
    // The directory is used as stored: a trailing backslash stays.
    char path[kPathBufferSize];
    if (!build_path(path, buffer, length, "\\DbConfigure") || !path_exists(path)) return 0;
    if (!build_path(path, buffer, length, "\\Web.config") || !path_exists(path)) return 0;
    return 1;
}

}  // namespace vtl
