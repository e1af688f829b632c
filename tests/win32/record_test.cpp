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

}  // namespace
