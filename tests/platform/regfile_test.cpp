// The ".reg" format of the reg tool: what an export writes, an import reads back unchanged.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#include "regfile.h"

namespace {

// The data of a text value: its UTF-16LE bytes, which a file carries after its mark.
std::string Utf16(const std::u16string& text) {
    return reg::ToFileBytes(text).substr(2);
}

TEST(RegFile, ValuesReadBackAsWritten) {
    struct {
        const char* what;
        std::u16string name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"plain text", u"Language", REG_SZ, Utf16(std::u16string(u"040D\0", 5))},
        {"quotes and backslashes", u"Pa\"th", REG_SZ, Utf16(std::u16string(u"C:\\\"x\"\0", 7))},
        {"a line break", u"Notes", REG_SZ, Utf16(std::u16string(u"one\r\ntwo\0", 9))},
        {"a bare line feed", u"Notes", REG_SZ, Utf16(std::u16string(u"one\ntwo\0", 8))},
        {"the default value", u"", REG_SZ, Utf16(std::u16string(u"x\0", 2))},
        {"a number", u"Flags", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {"bytes", u"Blob", REG_BINARY, std::string("\x00\x01\xFE", 3)},
        {"a list", u"Paths", REG_MULTI_SZ, Utf16(std::u16string(u"a\0b\0\0", 5))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text = std::u16string(reg::kHeader) + u"\r\n\r\n" +
                              reg::FormatKey(u"HKEY_CURRENT_USER\\T") +
                              reg::FormatValue(c.name, c.type, c.data);
        std::vector<reg::Operation> operations;
        std::string error;
        ASSERT_TRUE(reg::Parse(reg::ToFileBytes(text), operations, error)) << error;
        ASSERT_EQ(operations.size(), 2u);
        EXPECT_EQ(operations[1].kind, reg::Operation::SetValue);
        EXPECT_EQ(operations[1].name, c.name);
        EXPECT_EQ(operations[1].type, c.type);
        EXPECT_EQ(operations[1].data, c.data);
    }
}

} // namespace
