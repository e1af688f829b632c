#include <ostream>
#include <string>
#include <vector>

#include "access/access.h"
#include "tests/native/fake_access.h"
#include "tests/native/fixture.h"

namespace {

using fake::Ace;
using fake::AceList;
using Log = std::vector<std::string>;

const std::string kFolder = "C:\\Sites\\Vantelio";
const char16_t kFolderWide[] = u"C:\\Sites\\Vantelio";
const std::string kNotFound = "can not be found! Granting permissions on local folders Failed.";

const std::string kRead = "GetNamedSecurityInfoA(" + kFolder + ")";
const std::string kMerge = "SetEntriesInAclA(Users)";
const std::string kWrite = "SetNamedSecurityInfoA(" + kFolder + ")";
const std::string kFreeDescriptor = "LocalFree(descriptor)";
const std::string kFreeNewList = "LocalFree(new list)";
std::string box(const std::string& text) { return "MessageBoxA(" + text + ")"; }

const Ace kUsersGrant{"Users", true, 0x10000000, 0x3};
const AceList kStartList = {
    {"Users", false, 0x1f01ff, 0x3},  // the account's own entries, denying and allowing
    {"Users", true, 0x1200a9, 0x0},
    {"Administrators", true, 0x1f01ff, 0x3},
};

// Every path ends with the descriptor and the new list given back, on top
// of the fixture's own checks.
class Access : public FakeTest {
protected:
    void TearDown() override {
        EXPECT_EQ(fake::live_local_blocks(), 0) << "platform memory was not released";
        FakeTest::TearDown();
    }
};

TEST_F(Access, GrantReplacesTheAccountsEntriesWithOneInheritedFullAccessEntry) {
    fake::add_folder(kFolder, kStartList);
    EXPECT_EQ(vtl::set_dir_access(kFolderWide, u"Users"), 0);
    EXPECT_TRUE(fake::boxes().empty());
    EXPECT_EQ(fake::call_log(), (Log{kRead, kMerge, kWrite, kFreeDescriptor, kFreeNewList}));
    EXPECT_EQ(fake::access_list(kFolder), (AceList{kStartList[2], kUsersGrant}));

    ASSERT_EQ(fake::conversions().size(), 4u);  // size, then text, for each argument
    EXPECT_EQ(fake::conversions()[1].text, kFolderWide);
    EXPECT_EQ(fake::conversions()[3].text, u"Users");
    for (const fake::Conversion& c : fake::conversions()) {
        EXPECT_EQ(c.code_page, 3u);  // CP_THREAD_ACP
        EXPECT_EQ(c.flags, 0u);
    }
    // Each text is read back as the platform's ANSI calls read it.
    ASSERT_EQ(fake::back_conversions().size(), 4u);
    EXPECT_EQ(fake::back_conversions()[1].text, kFolder);
    EXPECT_EQ(fake::back_conversions()[3].text, "Users");
    for (const fake::BackConversion& c : fake::back_conversions()) {
        EXPECT_EQ(c.code_page, 0u);  // CP_ACP
        EXPECT_EQ(c.flags, 0u);
    }

    ASSERT_EQ(fake::reads().size(), 1u);
    ASSERT_EQ(fake::merges().size(), 1u);
    ASSERT_EQ(fake::writes().size(), 1u);
    const fake::SecurityCall& read = fake::reads()[0];
    const fake::Merge& merge = fake::merges()[0];
    const fake::SecurityCall& write = fake::writes()[0];
    EXPECT_EQ(read.type, vtl::kSeFileObject);
    EXPECT_EQ(read.info, 4u);  // DACL_SECURITY_INFORMATION alone
    EXPECT_EQ(merge.old_list, read.list);
    EXPECT_EQ(merge.entry.access_permissions, 0x10000000u);
    EXPECT_EQ(merge.entry.access_mode, vtl::kSetAccess);
    EXPECT_EQ(merge.entry.inheritance, 0x3u);
    EXPECT_EQ(merge.entry.multiple_trustee, nullptr);
    EXPECT_EQ(merge.entry.multiple_trustee_operation, vtl::kNoMultipleTrustee);
    EXPECT_EQ(merge.entry.trustee_form, vtl::kTrusteeIsName);
    EXPECT_EQ(merge.entry.trustee_type, vtl::kTrusteeIsUnknown);
    EXPECT_EQ(merge.trustee, "Users");
    EXPECT_EQ(write.name, kFolder);
    EXPECT_EQ(write.type, vtl::kSeFileObject);
    EXPECT_EQ(write.info, 4u);
    EXPECT_EQ(write.list, merge.new_list);
}

TEST_F(Access, AFolderWithoutListGetsOneHoldingOnlyTheNewEntry) {
    fake::add_folder(kFolder, std::nullopt);
    EXPECT_EQ(vtl::set_dir_access(kFolderWide, u"Users"), 0);
    ASSERT_EQ(fake::merges().size(), 1u);
    EXPECT_EQ(fake::merges()[0].old_list, nullptr);
    EXPECT_EQ(fake::access_list(kFolder), AceList{kUsersGrant});
    EXPECT_EQ(fake::call_log(), (Log{kRead, kMerge, kWrite, kFreeDescriptor, kFreeNewList}));
    EXPECT_TRUE(fake::boxes().empty());
}

// One step fails: its message, carrying the last error and not the code
// returned, the call's own code as the result, and the releases after the box.
struct FailingStep {
    const char* call;
    long code;
    unsigned long last_error;
    std::string message;
    Log log;
};
void PrintTo(const FailingStep& s, std::ostream* os) {
    *os << s.call << " returning " << s.code << ", last error " << s.last_error;
}

const std::string kGetError = "Error calling GetNamedSecurityInfo.\nSystem error code: ";
const std::string kMergeError = "Error calling SetEntriesInAcl.\nSystem error code: ";
const std::string kSetError = "Error calling SetNamedSecurityInfo.\nSystem error code: ";

Log after_read(const std::string& message) { return {kRead, box(message)}; }
Log after_merge(const std::string& message) { return {kRead, kMerge, box(message), kFreeDescriptor}; }
Log after_write(const std::string& message) {
    return {kRead, kMerge, kWrite, box(message), kFreeDescriptor, kFreeNewList};
}

const FailingStep kFailingSteps[] = {
    {"GetNamedSecurityInfoA", 3, 3, kGetError + "3.", after_read(kGetError + "3.")},
    {"GetNamedSecurityInfoA", 5, 1234, kGetError + "1234.", after_read(kGetError + "1234.")},
    {"SetEntriesInAclA", 1332, 1332, "Users" + kNotFound, after_merge("Users" + kNotFound)},
    // Wine's answer to an unknown name: 87 returned, 1332 left as the last error.
    {"SetEntriesInAclA", 87, 1332, "Users" + kNotFound, after_merge("Users" + kNotFound)},
    {"SetEntriesInAclA", 1332, 0, kMergeError + "0.", after_merge(kMergeError + "0.")},
    {"SetEntriesInAclA", 8, 8, kMergeError + "8.", after_merge(kMergeError + "8.")},
    {"SetNamedSecurityInfoA", 5, 5, kSetError + "5.", after_write(kSetError + "5.")},
    {"SetNamedSecurityInfoA", 1307, 0xFFFFFFFF, kSetError + "-1.", after_write(kSetError + "-1.")},
};

class FailingGrant : public Access, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailingGrant, ShowsItsMessageReturnsTheCallsCodeAndReleasesWhatWasHandedOut) {
    const FailingStep& step = GetParam();
    fake::add_folder(kFolder, kStartList);
    fake::fail_with_last_error(step.call, step.code, step.last_error);
    EXPECT_EQ(vtl::set_dir_access(kFolderWide, u"Users"), step.code);
    expect_one_box(step.message, nullptr);
    EXPECT_EQ(fake::call_log(), step.log);
    EXPECT_EQ(fake::access_list(kFolder), kStartList);
}

INSTANTIATE_TEST_SUITE_P(Access, FailingGrant, ::testing::ValuesIn(kFailingSteps));

TEST_F(Access, AnUnknownAccountIsNamedVerbatimWithTheFixedTextAttached) {
    struct Case {
        const char16_t* account;
        std::string reaches;  // the account name as the platform gets it
    };
    const Case cases[] = {
        {u"NoSuchAccount", "NoSuchAccount"},
        {u"%s%n%x%n%s%n", "%s%n%x%n%s%n"},   // never a format
        {u"J\u00f6rg", "J\xf6rg"},           // in the code page
        {u"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaches);
        fake::reset();
        fake::add_folder(kFolder, kStartList);
        EXPECT_EQ(vtl::set_dir_access(kFolderWide, c.account), 1332);
        expect_one_box(c.reaches + kNotFound, nullptr);
        ASSERT_EQ(fake::merges().size(), 1u);
        EXPECT_EQ(fake::merges()[0].trustee, c.reaches);
        EXPECT_EQ(fake::calls("SetNamedSecurityInfoA"), 0);
        EXPECT_EQ(fake::call_log().back(), kFreeDescriptor);
        EXPECT_EQ(fake::access_list(kFolder), kStartList);
        EXPECT_EQ(fake::live_local_blocks(), 0);
        EXPECT_EQ(fake::live_allocations(), 0);
    }
}

TEST_F(Access, ANullOrEmptyFolderReachesThePlatformAsTheEmptyText) {
    struct Case {
        const char16_t* folder;
        std::string reaches;
    };
    const Case cases[] = {{nullptr, ""}, {u"", ""}, {u"C:\\Caf\u00e9", "C:\\Caf\xe9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaches);
        fake::reset();
        fake::add_folder(kFolder, kStartList);
        // The read of a missing path returns 3 and leaves the last error as it was.
        fake::set_last_error(183);
        EXPECT_EQ(vtl::set_dir_access(c.folder, u"Users"), 3);
        expect_one_box(kGetError + "183.", nullptr);
        EXPECT_EQ(fake::call_log(), (Log{"GetNamedSecurityInfoA(" + c.reaches + ")", box(kGetError + "183.")}));
        EXPECT_EQ(fake::live_allocations(), 0);
    }
}

TEST_F(Access, TheHelperRefusesANullObjectNameSilently) {
    EXPECT_EQ(vtl::grant_access(nullptr, vtl::kSeFileObject, "Users", vtl::kTrusteeIsName, vtl::kGenericAll,
                                vtl::kSetAccess, 3),
              87u);
    EXPECT_TRUE(fake::call_log().empty());
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Access, TextsThatCannotBeMadeStopBeforeTheFolderIsRead) {
    struct Case {
        const char* call;
        int nth;
        unsigned long last_error;
        int result;
    };
    const Case cases[] = {
        {"HeapAlloc", 1, 8, 8},                  // the folder's text
        {"HeapAlloc", 2, 8, 8},                  // its way back, the text released
        {"HeapAlloc", 3, 8, 8},                  // the account's text, the folder's released
        {"HeapAlloc", 4, 8, 8},                  // its way back
        {"WideCharToMultiByte", 1, 122, 122},    // the conversion's own last error
        {"WideCharToMultiByte", 4, 0, 1113},     // none left: ERROR_NO_UNICODE_TRANSLATION
        {"MultiByteToWideChar", 1, 87, 87},
        {"MultiByteToWideChar", 4, 0, 1113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
        fake::reset();
        fake::add_folder(kFolder, kStartList);
        fake::fail_with_last_error(c.call, 0, c.last_error, c.nth);
        EXPECT_EQ(vtl::set_dir_access(kFolderWide, u"Users"), c.result);
        EXPECT_TRUE(fake::call_log().empty());
        EXPECT_TRUE(fake::boxes().empty());
        EXPECT_EQ(fake::live_allocations(), 0);
    }
}

// Which of the fake's code pages the thread and the process use.
enum CodePages { kSingleByte, k932, kThread932 };
void use(CodePages pages) {
    fake::use_code_page_932(pages == k932);
    fake::use_thread_code_page_932(pages != kSingleByte);
}

// A look-alike or the default character would send the grant to another
// folder or account, an existing one as like as not: such a text is refused
// before any security call.
TEST_F(Access, ATextThatDoesNotConvertBackExactlyIsRefusedSilently) {
    struct Case {
        CodePages pages;
        const char16_t* folder;
        const char16_t* account;
    };
    const Case cases[] = {
        {kSingleByte, kFolderWide, u"\uff35sers"},                // fullwidth U: Users
        {kSingleByte, u"C:\\Sites\\\uff36antelio", u"Users"},  // fullwidth V: the folder itself
        {kSingleByte, u"C:\\Sites\\\u0100", u"Users"},         // best fit: A
        {kSingleByte, u"C:\\Sites\\\u4e2d", u"Users"},         // the default character
        {kSingleByte, u"C:\\Sites\\\xd800", u"Users"},         // half a surrogate pair
        {k932, u"C:\\Sites\u00a5Vantelio", u"Users"},           // the yen sign: a backslash in 932
        {k932, kFolderWide, u"Us\u00e9rs"},
        // Exact in the thread's code page, but the platform reads 83 5C as
        // two characters of its own, the second a backslash.
        {kThread932, u"C:\\Sites\\\u30bd", u"Users"},
    };
    for (const Case& c : cases) {
        fake::reset();
        use(c.pages);
        SCOPED_TRACE(fake::to_code_page(c.folder) + " / " + fake::to_code_page(c.account));
        fake::add_folder(kFolder, kStartList);
        fake::add_folder("C:\\Sites\\A", kStartList);
        EXPECT_EQ(vtl::set_dir_access(c.folder, c.account), 1113);
        EXPECT_TRUE(fake::call_log().empty());
        EXPECT_TRUE(fake::boxes().empty());
        EXPECT_EQ(fake::access_list(kFolder), kStartList);
        EXPECT_EQ(fake::live_allocations(), 0);
    }
}

TEST_F(Access, TextsThatConvertExactlyReachThePlatformAsConverted) {
    struct Case {
        CodePages pages;
        const char16_t* folder;
        const char16_t* account;
        std::string folder_seen, account_seen;
        int result;
    };
    const Case cases[] = {
        {kSingleByte, u"C:\\Sites?", u"Users", "C:\\Sites?", "Users", 0},  // a '?' of the caller's own
        {kSingleByte, u"C:\\Caf\u00e9", u"J\u00f6rg", "C:\\Caf\xe9", "J\xf6rg", 1332},
        {k932, u"C:\\\u30bd", u"Users", "C:\\\x83\x5c", "Users", 0},  // a trail byte 0x5C
        {k932, kFolderWide, u"\uff35sers", kFolder, "\x82\x74sers", 1332},  // 932's own fullwidth U
        {kThread932, kFolderWide, u"Users", kFolder, "Users", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder_seen + " / " + c.account_seen);
        fake::reset();
        use(c.pages);
        fake::add_folder(c.folder_seen, kStartList);
        EXPECT_EQ(vtl::set_dir_access(c.folder, c.account), c.result);
        ASSERT_EQ(fake::merges().size(), 1u);
        EXPECT_EQ(fake::reads()[0].name, c.folder_seen);
        EXPECT_EQ(fake::merges()[0].trustee, c.account_seen);
        EXPECT_EQ(fake::live_allocations(), 0);
        EXPECT_EQ(fake::live_local_blocks(), 0);
    }
}

TEST_F(Access, WithoutMemoryForTheNotFoundTextTheGenericMessageStillShows) {
    fake::add_folder(kFolder, kStartList);
    fake::fail("HeapAlloc", 0, 5);  // after both texts and their ways back
    EXPECT_EQ(vtl::set_dir_access(kFolderWide, u"NoSuchAccount"), 1332);
    expect_one_box(kMergeError + "1332.", nullptr);
    EXPECT_EQ(fake::call_log().back(), kFreeDescriptor);
}

}  // namespace
