/*
 * Checks the text helpers used around the installer session: some build a log line or escaped text
 * on the heap, others split, trim or test a path where it stands. Heap results belong to the
 * caller, so the tests pass them through take, which copies and releases them and keeps the
 * fixture's allocation count at zero. The path helpers work on wide text, and the trimming and
 * splitting ones change the caller's buffer.
 */
#include <string>

#include "msi/text/session_text.h"
#include "frame/text.h"
#include "tests/native/fixture.h"

namespace {

using SessionText = FakeTest;

// The copy is made before the release, after which the pointer is dead. A null records a failure
// and yields a plain text, because building a string from null would be undefined.
std::string take(char* text) {
    EXPECT_NE(text, nullptr);
    if (text == nullptr) return "(null)";
    std::string copy(text);
    vtl::text_release(text);
    return copy;
}

TEST_F(SessionText, MessageLineWritesLineBreaksAsBackslashN) {
    // The line break comes out as two characters, a backslash and an n, so the message stays on
    // one line.
    EXPECT_EQ(take(vtl::message_line("VTLUnInstall", "Tavrosen Vantelio",
                                     "Error :calling VTLDBConfig.exe failed. \nSystem error code: 2.")),
              "VTLSetup: VTLUnInstall showed \"Tavrosen Vantelio\": \"Error :calling VTLDBConfig.exe failed. "
              "\\nSystem error code: 2.\"");
    // The longest line: every byte of the text a line break.
    EXPECT_EQ(take(vtl::message_line("S", "C", "\n\n\n")), "VTLSetup: S showed \"C\": \"\\n\\n\\n\"");
    EXPECT_EQ(take(vtl::message_line("S", "C", "")), "VTLSetup: S showed \"C\": \"\"");
}

// A text from outside (an account, a folder) must never be resolved as a
// property, a record field or an environment variable.
TEST_F(SessionText, FormattedLiteralEscapesEveryBracketAndBrace) {
    // Each bracket or brace grows from one character to four, so the 5 characters of "{[1]}"
    // become 17. The escapes contain brackets themselves, so escaping a text twice would change it
    // again.
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {{"plain text", "plain text"},
                {"[ProductName]can not be found!", "[\\[]ProductName[\\]]can not be found!"},
                {"{[1]}", "[\\{][\\[]1[\\]][\\}]"},
                {"[[[[", "[\\[][\\[][\\[][\\[]"},
                {"", ""}};
    for (const Row& row : rows) EXPECT_EQ(take(vtl::formatted_literal(row.text)), row.expected) << row.text;
}

TEST_F(SessionText, RunningOutOfMemoryGivesNull) {
    fake::fail("HeapAlloc", 8);
    EXPECT_EQ(vtl::message_line("S", "C", "text"), nullptr);
    fake::fail("HeapAlloc", 8);
    EXPECT_EQ(vtl::formatted_literal("text"), nullptr);
}

TEST_F(SessionText, ActionDataSplitsAtTheFirstBar) {
    // The array is cut in place at the first bar, so it must be writable; a later bar stays part
    // of the account.
    char16_t data[] = u"C:\\Sites\\App_Data\\|Users|x";
    const char16_t* account = vtl::split_action_data(data);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(std::u16string(data), u"C:\\Sites\\App_Data\\");
    EXPECT_EQ(std::u16string(account), u"Users|x");
    char16_t none[] = u"C:\\Sites";
    EXPECT_EQ(vtl::split_action_data(none), nullptr);
    EXPECT_EQ(std::u16string(none), u"C:\\Sites");
    // A bar with nothing after it gives an empty account, not null, so it can be told from a
    // missing bar.
    char16_t empty_account[] = u"C:\\Sites|";
    ASSERT_NE(vtl::split_action_data(empty_account), nullptr);
}

TEST_F(SessionText, DirectoryLosesTrailingBackslashesButARootKeepsItsOwn) {
    // "C:\" keeps its backslash because "C:" alone means the drive's current directory. The
    // install directory lookup differs: there "D:\" becomes "D:".
    struct Row {
        std::u16string path;
        std::u16string expected;
    } rows[] = {{u"C:\\Program Files\\Tavrosen\\Vantelio\\", u"C:\\Program Files\\Tavrosen\\Vantelio"},
                {u"C:\\Sites\\\\", u"C:\\Sites"},
                {u"C:\\Sites", u"C:\\Sites"},
                {u"C:\\", u"C:\\"},
                {u"\\\\server\\share\\", u"\\\\server\\share"},
                {u"\\", u""},
                {u"", u""}};
    for (Row& row : rows) {
        std::u16string path = row.path;
        vtl::trim_directory(&path[0]);
        // Trimming moves the terminator but not the string's own length, so the comparison goes
        // through c_str().
        EXPECT_EQ(std::u16string(path.c_str()), row.expected);
    }
}

// The configurator's separator wherever it stands, in both text forms; a
// lone ';' and one at the very end are not it.
TEST_F(SessionText, FieldSeparatorIsFoundAnywhereInTheFolder) {
    struct Row {
        const char* text;
        bool holds;
    } rows[] = {{"C:\\Sites\\a;;b", true}, {";;C:\\Sites", true}, {"C:\\Sites;;", true}, {"C:\\a;;;b", true},
                {"C:\\a;b;c", false}, {"C:\\Sites;", false}, {";", false}, {"", false}};
    for (const Row& row : rows) {
        // Widening byte by byte is right here because the rows are plain ASCII.
        std::u16string wide(row.text, row.text + std::char_traits<char>::length(row.text));
        EXPECT_EQ(vtl::holds_field_separator(row.text), row.holds) << row.text;
        EXPECT_EQ(vtl::holds_field_separator(wide.c_str()), row.holds) << row.text;
    }
}

TEST_F(SessionText, FullPathNamesADriveOrAServer) {
    // "C:Sites" depends on the drive's current directory and "\Sites" on the current drive, so
    // neither is full. A drive must be a letter, and two backslashes need a server name after
    // them, which "\\\x" lacks.
    struct Row {
        std::u16string path;
        bool full;
    } rows[] = {{u"C:\\Sites", true},   {u"z:\\", true},        {u"\\\\server\\share", true},
                {u"C:Sites", false},      {u"C:", false},         {u"Sites\\Vantelio", false},
                {u"WEB_ACCOUNT=Users", false}, {u"\\Sites", false}, {u"\\\\", false},
                {u"\\\\\\x", false}, {u"1:\\x", false},       {u"", false},
                {u"1\\server", false}};
    for (const Row& row : rows) EXPECT_EQ(vtl::is_full_path(row.path.c_str()), row.full) << row.full;
}

}  // namespace
