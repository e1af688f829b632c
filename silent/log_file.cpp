// The host's log file: lines appended as UTF-8, the file shared with readers
// and other writers, so a log an installer keeps open itself still works.
// Opened for appending (FILE_APPEND_DATA, never FILE_WRITE_DATA), so each
// write lands whole at the end of the file: two installers sharing one log
// never interleave within a line.
//
// Wine (8) does not append atomically: it takes the file's end and writes
// there, so two writers can land on one place and one line is lost. So the
// writes of one call also hold a lock on one byte far past any log's end
// (locks on Windows are mandatory, but nothing is ever written there): the
// companions sharing a log wait for each other, and one call's lines stay
// together. The lock needs read access; where the file cannot be opened
// with it, or the lock is refused, the appends go on without it.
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
    // At the end of the file, whatever this handle's position.
    OVERLAPPED end = {};
    end.Offset = 0xFFFFFFFF;
    end.OffsetHigh = 0xFFFFFFFF;
    DWORD done = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(size), &done, &end) != FALSE &&
           done == static_cast<DWORD>(size);
}

HANDLE open_log(const wchar_t* path, DWORD access) {
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool log_append(const wchar_t* path, const wchar_t* lines, int length) {
    HANDLE file = open_log(path, FILE_APPEND_DATA | FILE_READ_DATA);
    if (file == INVALID_HANDLE_VALUE) file = open_log(path, FILE_APPEND_DATA);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED lock_at = {};
    lock_at.Offset = 0xFFFFFFFE;
    lock_at.OffsetHigh = 0x7FFFFFFF;
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock_at) != FALSE;
    bool written = true;
    for (int at = 0; at < length && written;) {
        int end = at;
        while (end < length && lines[end] != L'\n') ++end;
        written = write_line(file, &lines[at], end - at);
        at = end + 1;
    }
    if (locked) UnlockFileEx(file, 0, 1, 0, &lock_at);
    return CloseHandle(file) != FALSE && written;
}

}  // namespace vtls
