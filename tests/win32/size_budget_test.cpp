// The size budget of each shipped DLL, as README's table gives it: a change
// that crosses one says by how much, and the budget moves only by a choice
// written down there.
#include <windows.h>

#include <string>

#include "tests/win32/harness.h"

namespace {

struct Budget {
    const wchar_t* name;
    DWORD bytes;
};

const Budget kBudgets[] = {
    {L"VTLSetup.dll", 12 * 1024},    // the smallest installer plug-ins' class
    {L"VTLSilent.dll", 8 * 1024},    // loaded around each call of a silent run
    {L"VTLSetupCA.dll", 24 * 1024},  // streamed into every package's Binary table
};

std::wstring beside_tests(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.rfind(L'\\') + 1) + name;
}

// The file's size less an appended signature (its security directory holds
// a file offset and size), which counts for nothing here; 0 when unreadable.
DWORD built_size(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    BYTE head[4096] = {};
    DWORD got = 0;
    const BOOL read = ReadFile(file, head, sizeof head, &got, nullptr);
    CloseHandle(file);
    if (high != 0 || read == FALSE || got < sizeof(IMAGE_DOS_HEADER)) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head);
    if (dos->e_lfanew < 0 || static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > got) return 0;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(head + dos->e_lfanew);
    return size - nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size;
}

TEST(SizeBudget, EachShippedDllWithinItsBudget) {
    for (const Budget& budget : kBudgets) {
        const std::wstring path = beside_tests(budget.name);
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        // The tests zip carries only the DLLs its tests load; the build has
        // every one (win32_tests depends on them).
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
            continue;
        }
        const DWORD built = built_size(path);
        ASSERT_NE(built, 0u) << "not a readable DLL";
        const long left = static_cast<long>(budget.bytes) - static_cast<long>(built);
        EXPECT_GE(left, 0) << built << " bytes against a budget of " << budget.bytes << ": " << left
                           << " bytes left (README, \"Size budgets\")";
    }
}

}  // namespace
