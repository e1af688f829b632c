// The host's log file: lines appended as UTF-8, the file shared with readers
// and other writers, so a log an installer keeps open itself still works.
// Opened for appending only, so each write lands whole at the end of the
// file: two installers sharing one log never interleave within a line.
#include "silent/silent.h"

namespace vtls {
namespace {

// A line's UTF-8 form and its CR LF, built whole, then written in one
// WriteFile. Up to three bytes per UTF-16 unit (a surrogate pair takes four
// for two, an unpaired surrogate becomes U+FFFD in three).
bool write_line(HANDLE file, const wchar_t* line, int length) {
    char bytes[kLineCapacity * 3 + 2];
    if (length >= kLineCapacity) return false;
    int size = 0;
    if (length > 0) {
        size = WideCharToMultiByte(CP_UTF8, 0, line, length, bytes, kLineCapacity * 3, nullptr, nullptr);
        if (size <= 0) return false;
    }
    bytes[size++] = '\r';
    bytes[size++] = '\n';
    DWORD done = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr) != FALSE &&
           done == static_cast<DWORD>(size);
}

}  // namespace

bool log_append(const wchar_t* path, const wchar_t* lines, int length) {
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    for (int at = 0; at < length && written;) {
        int end = at;
        while (end < length && lines[end] != L'\n') ++end;
        written = write_line(file, &lines[at], end - at);
        at = end + 1;
    }
    return CloseHandle(file) != FALSE && written;
}

}  // namespace vtls
