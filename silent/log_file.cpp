// The host's log file: lines appended as UTF-8, the file shared with readers
// and other writers, so a log an installer keeps open itself still works.
#include "silent/silent.h"

namespace vtls {
namespace {

bool write_all(HANDLE file, const char* bytes, int size) {
    DWORD done = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr) != FALSE && done == static_cast<DWORD>(size);
}

// In slices that never part a surrogate pair; up to three bytes each.
bool write_utf8(HANDLE file, const wchar_t* text, int length) {
    constexpr int kSlice = 512;
    static char bytes[kSlice * 3];
    for (int at = 0; at < length;) {
        int count = length - at < kSlice ? length - at : kSlice;
        if (count == kSlice && text[at + count - 1] >= 0xD800 && text[at + count - 1] <= 0xDBFF) --count;
        const int size = WideCharToMultiByte(CP_UTF8, 0, &text[at], count, bytes, sizeof bytes, nullptr, nullptr);
        if (size <= 0 || !write_all(file, bytes, size)) return false;
        at += count;
    }
    return true;
}

}  // namespace

bool log_append(const wchar_t* path, const wchar_t* lines, int length) {
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    for (int at = 0; at < length && written;) {
        int end = at;
        while (end < length && lines[end] != L'\n') ++end;
        written = write_utf8(file, &lines[at], end - at) && write_all(file, "\r\n", 2);
        at = end + 1;
    }
    return CloseHandle(file) != FALSE && written;
}

}  // namespace vtls
