// The handles this process holds (see handle_count.h).
#include "tests/win32/handle_count.h"

#include <windows.h>

#include <vector>

namespace {

// Wine 8 answers GetProcessHandleCount with 0: the system's handle list,
// which it keeps, is counted then.
struct HandleEntry {
    ULONG process;
    BYTE type;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
using QuerySystemFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

}  // namespace

long process_handle_count() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return static_cast<long>(count);
    const auto query = reinterpret_cast<QuerySystemFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    std::vector<BYTE> list(1 << 16);
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    LONG status;
    while ((status = query(kSystemHandleInformation, list.data(), static_cast<ULONG>(list.size()), nullptr)) ==
           kInfoLengthMismatch) {
        list.resize(list.size() * 2);
    }
    if (status != 0) return -1;
    const ULONG entries = *reinterpret_cast<const ULONG*>(list.data());
    const auto* entry = reinterpret_cast<const HandleEntry*>(list.data() + sizeof(ULONG_PTR));
    long mine = 0;
    for (ULONG i = 0; i < entries; ++i) mine += entry[i].process == GetCurrentProcessId() ? 1 : 0;
    return mine;
}
