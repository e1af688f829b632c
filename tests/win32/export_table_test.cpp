// What an installer host sees of the DLL file: its export table, its imports
// and its header flags.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "tests/win32/harness.h"

namespace {

struct Entry {
    const char* name;
    WORD ordinal;
};

// In name order, as the export table must list them.
const Entry kExports[] = {
    {"CheckEnvironment", 1},
    {"CheckResult", 5},
    {"ClearProductInfo", 6},
    {"IsVTLInstalled", 7},
    {"SaveResult", 8},
    {"SetDirAccess", 9},
    {"SetProductInfo", 2},
    {"VTLUnInstall", 4},
};

const BYTE* image() { return reinterpret_cast<const BYTE*>(vtl_module()); }

const IMAGE_NT_HEADERS32* nt_headers() {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image());
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(image() + dos->e_lfanew);
}

const IMAGE_DATA_DIRECTORY& directory(int index) { return nt_headers()->OptionalHeader.DataDirectory[index]; }

TEST(ExportTable, EachNameAndItsOrdinalFindTheSameFunction) {
    for (const Entry& e : kExports) {
        SCOPED_TRACE(e.name);
        FARPROC by_name = GetProcAddress(vtl_module(), e.name);
        ASSERT_NE(by_name, nullptr);
        EXPECT_EQ(by_name, GetProcAddress(vtl_module(), MAKEINTRESOURCEA(e.ordinal)));
    }
}

TEST(ExportTable, TheEmptySlotAndDecoratedNamesFindNothing) {
    // The hole at 3: Wine finds nothing there (127); what Windows hands out
    // for an empty slot is its own affair. The slot itself must be empty,
    // which NamesAreSortedAndEveryOtherSlotIsEmpty reads in the table.
    SetLastError(0xdeadbeef);
    const FARPROC third = GetProcAddress(vtl_module(), MAKEINTRESOURCEA(3));
    if (on_wine()) {
        EXPECT_EQ(third, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    for (const char* name : {"_SetProductInfo@20", "SetProductInfo@20", "_SaveResult@4", "SaveResult@4",
                             "_CheckResult@20", "ClearProductInfo@20", "_CheckEnvironment@20", "CheckEnvironment@20",
                             "_IsVTLInstalled@4", "IsVTLInstalled@4", "_VTLUnInstall@20", "VTLUnInstall@20",
                             "_SetDirAccess", "SetDirAccess@8", "DllMain", "DllMain@12"}) {
        EXPECT_EQ(GetProcAddress(vtl_module(), name), nullptr) << name;
    }
}

TEST(ExportTable, NamesAreSortedAndEveryOtherSlotIsEmpty) {
    const IMAGE_DATA_DIRECTORY& dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(image() + dir.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(image() + exp->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(image() + exp->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(image() + exp->AddressOfNameOrdinals);

    EXPECT_EQ(exp->Base, 1u);
    ASSERT_EQ(exp->NumberOfFunctions, 9u);
    EXPECT_EQ(functions[3 - exp->Base], 0u) << "ordinal 3 must stay empty";
    ASSERT_EQ(exp->NumberOfNames, sizeof kExports / sizeof kExports[0]);
    std::set<DWORD> named;
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
        const char* name = reinterpret_cast<const char*>(image() + names[i]);
        EXPECT_STREQ(name, kExports[i].name);
        EXPECT_EQ(exp->Base + ordinals[i], kExports[i].ordinal) << name;
        if (i > 0) EXPECT_LT(std::strcmp(reinterpret_cast<const char*>(image() + names[i - 1]), name), 0);
        named.insert(ordinals[i]);
    }
    for (DWORD slot = 0; slot < exp->NumberOfFunctions; ++slot) {
        if (named.count(slot) == 0) EXPECT_EQ(functions[slot], 0u) << "ordinal " << exp->Base + slot;
    }
}

TEST(ExportTable, ImportsOnlyWhatLoadingCostsLittleAndCarriesNoResources) {
    // shell32 and ole32 are bound by the uninstall when it needs them, never
    // at load: not imported, not even delay-imported.
    const std::set<std::string> expected = {"KERNEL32.DLL", "ADVAPI32.DLL", "USER32.DLL"};
    const IMAGE_DATA_DIRECTORY& dir = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    const auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image() + dir.VirtualAddress);
    std::set<std::string> imported;
    for (; desc->Name != 0; ++desc) {
        std::string name = reinterpret_cast<const char*>(image() + desc->Name);
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        imported.insert(name);
    }
    EXPECT_EQ(imported, expected);
    EXPECT_EQ(directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
    EXPECT_EQ(directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).VirtualAddress, 0u);
}

// Its size budget is with the other shipped DLLs' (size_budget_test.cpp).
TEST(ExportTable, HeaderFlags) {
    // Relocatable, no-execute data, and no exception handler at all (so no
    // SafeSEH table is missing).
    EXPECT_EQ(nt_headers()->OptionalHeader.DllCharacteristics,
              IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
                  IMAGE_DLLCHARACTERISTICS_NO_SEH);
}

TEST(ExportTable, StdcallExportsRemoveTheirOwnArguments) {
    // SaveResult must have a text; the others read nothing and leave the
    // record as it is (none is there): in a scratch HKLM.
    ScratchMachine scratch;
    ASSERT_TRUE(scratch.active);
    const char* text = "0";
    EXPECT_EQ(call_export("SaveResult", {arg(text)}).left, 0);
    EXPECT_EQ(call_export("CheckResult", {1, 2, 3, 4, 5}).left, 0);
    EXPECT_EQ(call_export("ClearProductInfo", {0xdeadbeef, 0, 0, 0, 0}).left, 0);
    EXPECT_EQ(call_export("SetProductInfo", {1, 2, 3, arg("C:\\x"), 5}).left, 0);
}

}  // namespace
