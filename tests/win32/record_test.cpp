// The record's exports against Wine's real registry, in a scratch HKLM: no
// child process reads it, and the vendor key's own fate (deleted when the
// record was its last subkey) must not touch the machine's.
#include <optional>

#include "tests/win32/harness.h"

namespace {

class Record : public VtlTest {
protected:
    bool needs_machine() const override { return false; }
    void SetUp() override {
        VtlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scratch_.emplace();
        ASSERT_TRUE(scratch_->active);
    }
    void TearDown() override {
        scratch_.reset();
        VtlTest::TearDown();
    }
    std::optional<ScratchMachine> scratch_;
};

int set_product_info(const char* directory) {
    // The unread arguments hold values that are no valid pointers.
    return call_export("SetProductInfo", {0xdeadbeef, 1, 0xffffffff, arg(directory), 7}).result;
}
int save_result(const char* text) { return call_export("SaveResult", {arg(text)}).result; }
int check_result() { return call_export("CheckResult", {0xdeadbeef, 0, 1, 2, 3}).result; }
int clear_product_info() { return call_export("ClearProductInfo", {9, 8, 7, 6, 5}).result; }

TEST_F(Record, SetProductInfoStoresTheDirectoryAsGiven) {
    EXPECT_EQ(set_product_info("C:\\Sites\\App\\"), 1);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), "C:\\Sites\\App\\");
    EXPECT_EQ(set_product_info(""), 1);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), "");
    EXPECT_EQ(set_product_info(nullptr), 0);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), "");
}

TEST_F(Record, ResultRoundTripIsReadOnce) {
    EXPECT_EQ(save_result("1"), 0);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Result"), "1");
    EXPECT_EQ(check_result(), 1);
    EXPECT_FALSE(read_value(kProductKey, "VTL_Install_Result").has_value());
    EXPECT_EQ(check_result(), 0);
    for (const char* other : {"0", "11", "1 ", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(save_result(other), 0);
        EXPECT_EQ(check_result(), 0);
        EXPECT_FALSE(read_value(kProductKey, "VTL_Install_Result").has_value());
    }
    EXPECT_EQ(save_result(nullptr), 0);
    EXPECT_FALSE(read_value(kProductKey, "VTL_Install_Result").has_value());
}

TEST_F(Record, TooLongResultStaysAndReadsAsFailure) {
    put_text(kProductKey, "VTL_Install_Result", std::string(261, '1'));
    EXPECT_EQ(check_result(), 0);
    EXPECT_EQ(check_result(), 0);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Result"), std::string(261, '1'));
}

TEST_F(Record, ClearProductInfoRemovesTheVendorKeyOnlyWhenEmpty) {
    EXPECT_EQ(clear_product_info(), 1);
    EXPECT_EQ(set_product_info("C:\\App"), 1);
    put_text(kProductKey, "VTL_Version", "3.3.4");
    EXPECT_EQ(clear_product_info(), 1);
    EXPECT_FALSE(key_exists(kVendorKey));

    EXPECT_EQ(set_product_info("C:\\App"), 1);
    put_text("Software\\Tavrosen\\Other", "x", "y");
    EXPECT_EQ(clear_product_info(), 1);
    EXPECT_FALSE(key_exists(kProductKey));
    EXPECT_TRUE(key_exists("Software\\Tavrosen\\Other"));
}

TEST_F(Record, ReadOnlyRightsChangeNothing) {
    EXPECT_EQ(set_product_info("C:\\App\\"), 1);
    EXPECT_EQ(save_result("1"), 0);
    set_key_read_only(kProductKey, true);
    EXPECT_EQ(set_product_info("C:\\Other"), 0);
    EXPECT_EQ(save_result("0"), 0);
    EXPECT_EQ(check_result(), 0);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), "C:\\App\\");
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Result"), "1");
    // Wine does not check a key's DACL when the key is deleted, so whether
    // ClearProductInfo deletes anything is pinned by the native layer; its
    // result is 1 all the same.
    EXPECT_EQ(clear_product_info(), 1);
    if (key_exists(kProductKey)) set_key_read_only(kProductKey, false);
}

// Under ANSI code page 65001 (Windows' "Use Unicode UTF-8 for worldwide
// language support") an installer hands the directory as UTF-8: recorded as
// the very folder, in every script, and read back by the next install. This
// suite runs in a process of its own under a Georgian locale, for which
// Wine gives 65001 (cmake/win32.cmake, win32_utf8, which sets
// VTL_EXPECT_UTF8); elsewhere, as on a Windows machine without that
// option, it is skipped.
class CodePage65001 : public Record {
protected:
    void SetUp() override {
        if (GetACP() != CP_UTF8 && GetEnvironmentVariableA("VTL_EXPECT_UTF8", nullptr, 0) == 0) {
            GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 65001";
        }
        ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "Wine did not take code page 65001 from the locale";
        Record::SetUp();
    }
};

std::string to_utf8(const std::wstring& text) {
    std::string out(text.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A value of the record as the registry's UTF-16, "(none)" when missing.
std::wstring record_text(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tavrosen\\Vantelio", 0, KEY_READ, &key) != 0) return L"(none)";
    wchar_t value[1024];
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status =
        RegQueryValueExW(key, widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != 0 || type != REG_SZ) return L"(none)";
    return std::wstring(value, size / sizeof(wchar_t)).c_str();
}

TEST_F(CodePage65001, SetProductInfoRecordsFoldersInEveryScriptExactly) {
    const std::wstring folders[] = {
        L"C:\\Sites\\\u0412\u0430\u043d\u0442\u0435\u043b\u0438\u043e\\",                          // Cyrillic
        L"C:\\Sites\\\u0392\u03ac\u03c3\u03b7\\",                                                   // Greek
        L"C:\\\u30b5\u30a4\u30c8\\\u30bd\u8868\u793a\\",                                           // Japanese
        L"C:\\Sites\\\u0645\u0648\u0642\u0639\\",                                                  // Arabic
        L"C:\\Sites\\\u10d5\u10d0\u10dc\u10e2\u10d4\u10da\u10d8\u10dd\\",                          // Georgian
        L"C:\\Sites\\\U0001F600 \u00e9t\u00e9\\",                                                  // a surrogate pair
    };
    for (const std::wstring& folder : folders) {
        const std::string bytes = to_utf8(folder);
        SCOPED_TRACE(bytes);
        EXPECT_EQ(set_product_info(bytes.c_str()), 1);
        EXPECT_EQ(record_text("VTL_Install_Path"), folder);
        EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), bytes);
    }
    EXPECT_EQ(save_result("1"), 0);
    EXPECT_EQ(check_result(), 1);
    EXPECT_EQ(clear_product_info(), 1);
    EXPECT_EQ(record_text("VTL_Install_Path"), L"(none)");
}

}  // namespace
