// What 64-bit Windows adds: two registry views. The 32-bit DLL reads and
// writes the 32-bit one (Wow6432Node); whatever an installer writes through
// the 64-bit view it never sees. Only a WoW64 process can show it: on a
// 32-bit Windows (or prefix) there is one view, and these rows are skipped.
// They run under Wine only, in a scratch HKLM with a Wow6432Node of its own,
// which Wine redirects as it does HKLM\Software; Windows redirects by the
// key's path, so there only the machine's own keys could show it, and no
// test writes those.
#include "tests/win32/harness.h"

#include <cstring>

namespace {

bool under_wow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

LONG open_64(const char* path, REGSAM access, HKEY* key) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access | KEY_WOW64_64KEY, key);
}

class Wow64 : public VtlTest {
protected:
    void SetUp() override {
        VtlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!under_wow64()) GTEST_SKIP() << "a 32-bit Windows has one registry view";
        if (!on_wine()) GTEST_SKIP() << "under Wine only: Windows has both views only in the machine's own keys";
        scratch_.emplace(true);
        ASSERT_TRUE(scratch_->active);
    }
    void TearDown() override {
        scratch_.reset();
        VtlTest::TearDown();
    }
    std::optional<ScratchMachine> scratch_;
};

void put_64(const char* path, const char* name, const char* text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << path;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
}

TEST_F(Wow64, APrerequisiteOnlyInThe64BitViewCannotBeFound) {
    // A 64-bit .NET or MDAC setup writes its key where the 32-bit DLL never
    // reads: the machine lacks it as far as the installer can tell.
    struct Row {
        const char* key;
        const char* name;
        const char* data;
        const char* message;
    };
    const Row rows[] = {
        {"Software\\Microsoft\\.NETFramework\\policy\\v2.0", "50727", "50727-50727",
         "Microsoft.NET Framework 2.0 cannot be found. Please install first!"},
        {"Software\\Microsoft\\DataAccess", "FullInstallVer", "2.81.1117.0",
         "MDAC 2.6 or later cannot be found. Please install first!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        put_prerequisites();
        // The 32-bit view loses the value only: no key the machine had goes.
        HKEY key = nullptr;
        ASSERT_EQ(open_machine_key(row.key, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueA(key, row.name), ERROR_SUCCESS);
        RegCloseKey(key);
        put_64(row.key, row.name, row.data);
        EXPECT_EQ(call_export("CheckEnvironment", {0, 0, 0, 0, 0}).result, 0);
        expect_one_box(row.message, nullptr);
        HKEY key64 = nullptr;
        ASSERT_EQ(open_64(row.key, KEY_SET_VALUE, &key64), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteValueA(key64, row.name), ERROR_SUCCESS);
        RegCloseKey(key64);
    }
}

TEST_F(Wow64, RecordIsInThe32BitViewAndAVersionWrittenThrough64BitsIsUnreadable) {
    put_prerequisites();
    std::string dir(MAX_PATH, '\0');
    dir.resize(GetTempPathA(MAX_PATH, &dir[0]));
    dir += "Vantelio wow64";
    CreateDirectoryA(dir.c_str(), nullptr);
    make_file(dir + "\\DbConfigure");
    make_file(dir + "\\Web.config");

    // SetProductInfo writes the 32-bit view: Wow6432Node, seen from 64 bits.
    ASSERT_EQ(call_export("SetProductInfo", {0, 0, 0, arg(dir.c_str()), 0}).result, 1);
    HKEY key = nullptr;
    EXPECT_EQ(open_64(kProductKey, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << "the record leaked into the 64-bit view";
    ASSERT_EQ(open_64("Software\\Wow6432Node\\Tavrosen\\Vantelio", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // An installer in 64-bit mode (Inno's HKLM with ArchitecturesInstallIn64BitMode,
    // NSIS after SetRegView 64) writes the version where the DLL never looks:
    // an installation without a readable version, refused without a box.
    HKEY product = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, &product, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(product, "VTL_Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("3.3.4"), 5);
    RegCloseKey(product);
    EXPECT_EQ(call_export("CheckEnvironment", {0, 0, 0, 0, 0}).result, 0);
    EXPECT_TRUE(boxes().empty());

    // The same version in the 32-bit view is read, and the install may go on.
    put_text(kProductKey, "VTL_Version", "3.3.4");
    EXPECT_EQ(call_export("CheckEnvironment", {0, 0, 0, 0, 0}).result, 1);
    EXPECT_TRUE(boxes().empty());

    DeleteFileA((dir + "\\DbConfigure").c_str());
    DeleteFileA((dir + "\\Web.config").c_str());
    RemoveDirectoryA(dir.c_str());
}

}  // namespace
