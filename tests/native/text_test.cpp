/*
 * Checks the shared text helpers: decimal output, appending to a fixed buffer, joining on the
 * heap, comparing raw data with a literal, and the system error box built from such text. Joined
 * text must be released by the caller, or the fixture reports it as a leak.
 */
#include <string>

#include "frame/services.h"
#include "frame/text.h"
#include "tests/native/fixture.h"

namespace {

using Text = FakeTest;

TEST_F(Text, DecimalIsSignedThirtyTwoBit) {
    // The value is printed from its low 32 bits as signed, so 0xFFFFFFFF gives "-1" even where
    // long is wider.
    struct Row {
        long value;
        const char* expected;
    } rows[] = {{0, "0"}, {657, "657"}, {-1, "-1"}, {2147483647L, "2147483647"},
                {-2147483647L - 1, "-2147483648"}, {static_cast<long>(0xFFFFFFFFul), "-1"}};
    for (const Row& row : rows) {
        char out[vtl::kDecimalCapacity];
        EXPECT_EQ(vtl::decimal_text(row.value, out), std::string(row.expected).size());
        EXPECT_STREQ(out, row.expected);
    }
}

TEST_F(Text, AppendRefusesWhatDoesNotFitAndLeavesTheBufferAsItWas) {
    // Six bytes hold five characters and the terminator: "ab" plus "cde" just fits, and one more
    // does not.
    char buffer[6] = "ab";
    std::size_t length = 2;
    EXPECT_TRUE(vtl::text_append(buffer, sizeof buffer, &length, "cde"));
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_FALSE(vtl::text_append(buffer, sizeof buffer, &length, "f"));
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(buffer, "abcde");
}

TEST_F(Text, JoinAllocatesAndReportsRunningOutOfMemory) {
    const char* parts[] = {"uninstall", ";;", "0"};
    char* joined = vtl::text_join(parts, 3);
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, "uninstall;;0");
    vtl::text_release(joined);
    fake::fail("HeapAlloc", 8);
    EXPECT_EQ(vtl::text_join(parts, 3), nullptr);
}

TEST_F(Text, LiteralComparisonPadsTheTextWithZeros) {
    // Bytes compare as unsigned text, not as numbers: "10.0" is below "2.6" because '1' is below
    // '2', and 0xE0 is above it. "2" is below since its missing second byte counts as zero against
    // '.'.
    struct Row {
        std::string text;
        const char* literal;
        int sign;
    } rows[] = {
        {"2.6", "2.6", 0},  {"2.60", "2.6", 1},   {"2", "2.6", -1}, {"", "2.6", -1},
        {"\xE0", "2.6", 1}, {"10.0", "2.6", -1}, {"1", "1", 0},    {std::string("1\0x", 3), "1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto* data = reinterpret_cast<const unsigned char*>(row.text.data());
        const int got = vtl::compare_with_literal(data, static_cast<unsigned long>(row.text.size()), row.literal);
        // Only the sign is compared, so the size of the result is not relied on.
        EXPECT_EQ((got > 0) - (got < 0), row.sign);
    }
}

TEST_F(Text, SystemErrorMessageHasTwoLinesAndTheSignedCode) {
    vtl::show_system_error(nullptr, "Error calling X.", 0xFFFFFFFEul);
    ASSERT_EQ(fake::boxes().size(), 1u);
    EXPECT_EQ(fake::boxes()[0].text, "Error calling X.\nSystem error code: -2.");
    EXPECT_EQ(fake::boxes()[0].owner, nullptr);
}

}  // namespace
