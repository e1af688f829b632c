// VTLSetupCA.dll's own Win32 code, in a test program of its own under Wine:
// the configurator's install step leaves no handle open, and under code
// page 932 a directory needing more ANSI bytes than the record holds is
// refused with 122 and nothing written outside the buffer. Prints one line
// per check; non-zero when one fails.
// usage: msi_actions_test.exe <folder holding VTLDBConfig.exe> | --cp932
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/msi/configurator_step.h"
#include "frame/msi/session.h"
#include "tests/win32/handle_count.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

// A run first, so that what the first launch maps for good is not counted.
void configurator_step(const wchar_t* folder) {
    check(vtl::run_install_step(folder) == 0, "the configurator's install step runs");
    const long before = process_handle_count();
    for (int i = 0; i < 5; ++i) vtl::run_install_step(folder);
    const long after = process_handle_count();
    std::printf("handles before %ld, after five runs %ld\n", before, after);
    check(before > 0, "the process's handles can be counted");
    check(after == before, "the configurator's process and thread handles are closed");
}

// Katakana "so" (U+30BD) is 83 5C in code page 932: two bytes each.
void long_directory_under_cp932() {
    check(GetACP() == 932, "the ANSI code page is 932");
    struct {
        char before[16];
        char buffer[vtl::kAnsiDirectoryCapacity];
        char after[16];
    } guarded;
    const int fits = (vtl::kAnsiDirectoryCapacity - 1) / 2;  // 130 characters, 260 bytes and the terminator
    const struct {
        int characters;
        unsigned long expected;
        const char* what;
    } rows[] = {{fits, 0, "260 ANSI bytes fit, with the terminator"},
                {fits + 1, ERROR_INSUFFICIENT_BUFFER, "262 ANSI bytes are refused with 122"}};
    for (const auto& row : rows) {
        std::memset(&guarded, 0xAA, sizeof guarded);
        const std::u16string directory(static_cast<std::size_t>(row.characters), u'\u30BD');
        const unsigned long status = vtl::session_ansi_directory(directory.c_str(), guarded.buffer);
        std::printf("%d characters: %lu\n", row.characters, status);
        check(status == row.expected, row.what);
        bool untouched = true;
        for (char c : guarded.before) untouched = untouched && c == static_cast<char>(0xAA);
        for (char c : guarded.after) untouched = untouched && c == static_cast<char>(0xAA);
        check(untouched, "nothing written before or after the buffer");
        if (row.expected == 0) {
            check(static_cast<unsigned char>(guarded.buffer[0]) == 0x83 && guarded.buffer[2 * fits] == 0,
                  "the directory converted and terminated");
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::printf("usage: msi_actions_test.exe <folder holding VTLDBConfig.exe> | --cp932\n");
        return 2;
    }
    if (std::wcscmp(argv[1], L"--cp932") == 0) {
        long_directory_under_cp932();
    } else {
        configurator_step(argv[1]);
    }
    return failures == 0 ? 0 : 1;
}
