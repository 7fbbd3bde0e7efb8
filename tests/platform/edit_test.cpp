// The edit control where Wine 8 departs from Windows (Linux only).
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// Wine's edit control reads a null text and faults; ours replaces the selection with nothing.
TEST(EditReplace, WithANullTextReplacesTheSelectionWithNothing) {
    HWND edit = CreateWindowExW(0, u"Edit", u"kept text", ES_MULTILINE, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    struct {
        int start, end;
        std::u16string expected;
    } cases[] = {{4, 4, u"kept text"}, {4, 9, u"kept"}, {0, -1, u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(SendMessageW(edit, EM_REPLACESEL, FALSE, 0), 0);
        char16_t buffer[32] = {};
        SendMessageW(edit, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
    DestroyWindow(edit);
}

// A control starts unmodified, whatever text it is made with; Wine 8 counts that text as typed.
TEST(EditModify, IsClearWithTheTextMadeWith) {
    HWND edit = CreateWindowExW(0, u"Edit", u"start", ES_MULTILINE, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), FALSE);
    DestroyWindow(edit);
}

} // namespace
