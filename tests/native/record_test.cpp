/*
 * Checks the install record in the registry: storing the directory, saving and consuming the
 * result, looking the directory up and clearing the keys. The record is a product key below a
 * vendor key, with path and result as separate values, so several tests check that work on one
 * leaves the other alone. A test plants values or a failing registry call, runs the record
 * functions, then compares what is left in the fake, the boxes shown or the calls logged. The
 * fixture empties the fake machine around each test.
 */
#include <string>

#include "record/record.h"
#include "tests/native/fixture.h"

namespace {

const std::string kProduct = "Software\\Tavrosen\\Vantelio";
const std::string kVendor = "Software\\Tavrosen";
constexpr char kLookupMessage[] = "Installation directory cannot be found, the uninstall will be canceled.";

using Record = FakeTest;

// Only the directory varies; the other arguments are fixed numbers that no expectation here
// depends on.
int set_dir(const char* directory) { return vtl::set_product_info(11, 12, 13, directory, 15); }
int check() { return vtl::check_result(1, 2, 3, 4, 5); }
int clear() { return vtl::clear_product_info(1, 2, 3, 4, 5); }

TEST_F(Record, SetProductInfoCreatesTheKeysAndStoresTheTextWithoutTerminator) {
    EXPECT_EQ(set_dir("C:\\Sites\\App\\"), 1);
    // The stored bytes are compared whole, so a terminator written along with the text would make
    // the value one byte too long.
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\Sites\\App\\");
    EXPECT_TRUE(fake::has_key(kVendor));
    // An empty directory is stored like any other text, unlike null, which is refused.
    EXPECT_EQ(set_dir(""), 1);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "");
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Record, SetProductInfoKeepsAPendingResult) {
    fake::put_value(kProduct, "VTL_Install_Result", "1");
    EXPECT_EQ(set_dir("D:\\"), 1);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), "1");
}

TEST_F(Record, StoreFailureAfterOpenDeletesTheWholeRecord) {
    fake::put_value(kProduct, "VTL_Version", "3.3.4");
    fake::put_value(kProduct, "VTL_Install_Result", "1");
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\Old");
    // The open works and the write fails. The call then removes the record, version value
    // included, instead of leaving the old path behind, and the vendor key goes as well because
    // nothing else is in it.
    fake::fail("RegSetValueExA", 1021);
    EXPECT_EQ(set_dir("C:\\New"), 0);
    EXPECT_FALSE(fake::has_key(kProduct));
    EXPECT_FALSE(fake::has_key(kVendor));
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Record, CreateFailureChangesNothing) {
    fake::fail("RegCreateKeyExA", 5);
    EXPECT_EQ(set_dir("C:\\App"), 0);
    EXPECT_FALSE(fake::has_key(kVendor));
    // Without an open key there must be no cleanup; deleting here would wipe an existing record
    // that merely could not be opened.
    EXPECT_EQ(fake::calls("RegDeleteKeyA"), 0);

    fake::fail("RegCreateKeyExA", 5);
    EXPECT_EQ(vtl::save_result("1"), 0);
    EXPECT_FALSE(fake::has_key(kVendor));
}

TEST_F(Record, NullTextsStoreNothingAndClearNothing) {
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
    fake::put_value(kProduct, "VTL_Install_Result", "0");
    EXPECT_EQ(set_dir(nullptr), 0);
    EXPECT_EQ(vtl::save_result(nullptr), 0);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App");
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), "0");
    // The empty log shows that null is turned away before any registry call.
    EXPECT_TRUE(fake::call_log().empty());
}

TEST_F(Record, ReadOnlyRightsChangeNothingButTheLookupStillReads) {
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\App\\");
    fake::put_value(kProduct, "VTL_Install_Result", "1");
    fake::set_read_only(kProduct);
    fake::set_read_only(kVendor);
    EXPECT_EQ(set_dir("C:\\Other"), 0);
    EXPECT_EQ(vtl::save_result("0"), 0);
    EXPECT_EQ(check(), 0);
    // Clearing answers 1 although both values stay, so its result does not tell whether anything
    // was removed.
    EXPECT_EQ(clear(), 1);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App\\");
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), "1");
    char dir[vtl::kInstallDirCapacity];
    // Seven characters are stored and the trailing backslash goes, which leaves 6; the length
    // excludes the terminator.
    EXPECT_EQ(vtl::find_install_dir(nullptr, dir), 6u);
    EXPECT_STREQ(dir, "C:\\App");
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Record, SaveResultCreatesTheKeyAndAlwaysReturnsZero) {
    EXPECT_EQ(vtl::save_result("1"), 0);
    EXPECT_EQ(fake::value_names(kProduct), std::vector<std::string>{"VTL_Install_Result"});
    fake::fail("RegSetValueExA", 5);
    EXPECT_EQ(vtl::save_result("0"), 0);
    // The failed write also returned 0, so the caller cannot tell it from success; the older "1"
    // is still there.
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), "1");
}

TEST_F(Record, CheckResultIsOneOnlyForExactlyOneAndConsumesEveryReadResult) {
    // The text ends at its first zero byte, so "1\0garbage" counts as "1", while "11" and "1 " do
    // not. The 260 ones are the longest data that can still be read, so they are removed like the
    // others although they answer 0.
    struct Row {
        std::string stored;
        int expected;
    } rows[] = {
        {"1", 1}, {std::string("1\0garbage", 9), 1}, {"0", 0}, {"11", 0}, {"1 ", 0}, {"", 0}, {" 1", 0},
        {std::string(260, '1'), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("stored \"" + row.stored + "\"");
        fake::put_value(kProduct, "VTL_Install_Result", row.stored);
        EXPECT_EQ(check(), row.expected);
        EXPECT_FALSE(fake::value(kProduct, "VTL_Install_Result").has_value());
        // The first check consumed the value, so a stored "1" is honoured once.
        EXPECT_EQ(check(), 0);
    }
}

TEST_F(Record, CheckResultWithNothingToReadCreatesNothingAndKeepsTooLongData) {
    EXPECT_EQ(check(), 0);
    // Checking must not create the key as a side effect.
    EXPECT_FALSE(fake::has_key(kProduct));
    fake::add_key(kProduct);
    EXPECT_EQ(check(), 0);
    // One byte more than can be read. The read fails, so the value is kept, and a second check
    // finds it again with the same answer.
    fake::put_value(kProduct, "VTL_Install_Result", std::string(261, '1'));
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), std::string(261, '1'));
}

TEST_F(Record, ClearProductInfoKeepsAVendorKeyWithAnotherProduct) {
    // Clearing a record that does not exist counts as done.
    EXPECT_EQ(clear(), 1);
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
    // A sibling below the vendor key; deleting the vendor key as well would take another product's
    // data with it.
    fake::add_key(kVendor + "\\Other");
    EXPECT_EQ(clear(), 1);
    EXPECT_FALSE(fake::has_key(kProduct));
    EXPECT_TRUE(fake::has_key(kVendor + "\\Other"));
    fake::fail("RegDeleteKeyA", 5);
    EXPECT_EQ(clear(), 1);
}

TEST_F(Record, LookupRemovesOnlyTheTrailingBackslashes) {
    // Trimming walks back from the end and stops at the first other character, so
    // "\\server\share\\\" loses three backslashes and keeps its leading two. The last row fills
    // all 260 bytes and comes back as 259.
    struct Row {
        std::string stored;
        std::string expected;
        bool cp932;
    } rows[] = {
        {"C:\\Sites\\App\\", "C:\\Sites\\App", false},
        {"C:\\Sites\\App", "C:\\Sites\\App", false},
        {"D:\\", "D:", false},
        {"\\\\server\\share\\\\\\", "\\\\server\\share", false},
        {"", "", false},
        {"\\\\\\", "", false},
        // "C:\" followed by katakana SO (83 5C): its trail byte is no backslash.
        {"C:\\\x83\x5C", "C:\\\x83\x5C", true},
        {"C:\\\x83\x5C\\\\", "C:\\\x83\x5C", true},
        // Without the code page's rule the same bytes end in a backslash.
        {"C:\\\x83\x5C", "C:\\\x83", false},
        // A lead byte as the last byte stands alone.
        {"C:\\\\\x83", "C:\\\\\x83", true},
        {std::string(259, 'a') + "\\", std::string(259, 'a'), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("stored \"" + row.stored + "\"");
        // SetUp runs once per test, not per row, so each row clears the values and boxes of the
        // one before.
        fake::reset();
        fake::use_code_page_932(row.cp932);
        fake::put_value(kProduct, "VTL_Install_Path", row.stored);
        char dir[vtl::kInstallDirCapacity];
        EXPECT_EQ(vtl::find_install_dir(window(7), dir), row.expected.size());
        EXPECT_EQ(std::string(dir), row.expected);
        // A path that trims to nothing returns 0, just as a failed lookup does; the missing box is
        // what tells them apart.
        EXPECT_TRUE(fake::boxes().empty());
        EXPECT_EQ(fake::open_keys(), 0);
    }
}

TEST_F(Record, LookupReadsAValueOfExactly260BytesWhole) {
    // 3 + 257 = 260 bytes of text, so the buffer needs a 261st byte for the terminator.
    const std::string stored = "C:\\" + std::string(257, 'x');
    fake::put_value(kProduct, "VTL_Install_Path", stored);
    char dir[vtl::kInstallDirCapacity];
    EXPECT_EQ(vtl::find_install_dir(nullptr, dir), 260u);
    EXPECT_EQ(std::string(dir), stored);
}

TEST_F(Record, LookupShowsOneMessageOwnedByTheWindowWhenTheRecordCannotBeRead) {
    struct Row {
        const char* what;
        void (*arrange)();
    } rows[] = {
        {"no key", [] {}},
        {"no value", [] { fake::add_key(kProduct); }},
        {"261 bytes", [] { fake::put_value(kProduct, "VTL_Install_Path", std::string(261, 'x')); }},
        {"no read access",
         [] {
             fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
             // The value is present, so the box can only come from the refused open.
             fake::fail("RegOpenKeyExA", 5);
         }},
        {"read fails",
         [] {
             fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
             fake::fail("RegQueryValueExA", 1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fake::reset();
        row.arrange();
        char dir[vtl::kInstallDirCapacity];
        // Seeded so that the empty string below proves the lookup writes the buffer on failure
        // too.
        dir[0] = 'x';
        EXPECT_EQ(vtl::find_install_dir(window(657), dir), 0u);
        EXPECT_STREQ(dir, "");
        expect_one_box(kLookupMessage, window(657));
        EXPECT_EQ(fake::open_keys(), 0);
    }
}

TEST_F(Record, LookupAsksForReadAccessAlone) {
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
    // An open that also asked for write access would be refused on this key, and the lookup would
    // fail.
    fake::set_read_only(kProduct);
    char dir[vtl::kInstallDirCapacity];
    EXPECT_EQ(vtl::find_install_dir(nullptr, dir), 6u);
}

}  // namespace
