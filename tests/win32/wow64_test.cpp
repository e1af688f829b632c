// What 64-bit Windows adds: two registry views. The 32-bit DLL reads and
// writes the 32-bit one (Wow6432Node); whatever an installer writes through
// the 64-bit view it never sees. Only a WoW64 process can show it: on a
// 32-bit Windows (or prefix) there is one view, and these rows are skipped.
#include "tests/win32/harness.h"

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
        // The machine's own 64-bit vendor key is not among the saved ones.
        HKEY key = nullptr;
        if (open_64(kVendorKey, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            GTEST_SKIP() << "the 64-bit view has a Software\\Tavrosen of its own, left alone";
        }
        owns_64_ = true;
    }
    void TearDown() override {
        if (owns_64_) {
            HKEY vendor = nullptr;
            if (open_64(kVendorKey, KEY_ALL_ACCESS, &vendor) == ERROR_SUCCESS) {
                RegDeleteTreeA(vendor, nullptr);
                RegCloseKey(vendor);
                RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, KEY_WOW64_64KEY, 0);
            }
        }
        VtlTest::TearDown();
    }
    bool owns_64_ = false;
};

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
