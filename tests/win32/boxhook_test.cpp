// The watcher the other tests rely on to see every box: it must see one.
#include "tests/win32/harness.h"

TEST(BoxHook, ReadsCaptionTextAndOwnerAndDismissesTheBox) {
    ASSERT_NE(test_window(), nullptr);
    ASSERT_TRUE(boxhook_start());
    EXPECT_EQ(MessageBoxA(test_window(), "line one\nline two", "Caption", MB_OK), IDOK);
    boxhook_stop();
    const std::vector<SeenBox> seen = boxhook_take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Caption");
    EXPECT_EQ(seen[0].text, "line one\nline two");
    EXPECT_EQ(seen[0].owner, test_window());
}
