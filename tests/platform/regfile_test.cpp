// The ".reg" format of the reg tool: what an export writes, an import reads back unchanged.
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>
#include "regfile.h"

namespace {

// The data of a text value: its UTF-16LE bytes, which a file carries after its mark.
std::string Utf16(const std::u16string& text) {
    // The mark takes two bytes, so a text of one unit becomes four bytes in a file, of which the
    // last two are kept. No terminator is added: callers include it in the string's length.
    return reg::ToFileBytes(text).substr(2);
}

TEST(RegFile, ValuesReadBackAsWritten) {
    // The lengths count the terminating NUL, which the literal alone would lose: u"040D\0" with
    // length 5 is ten bytes of data. A list has one NUL after each entry and one more at its end,
    // so "a" and "b" take five units.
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
        // Builds a complete file, since Parse wants the header first and a value belongs to the
        // key line above it.
        std::u16string text = std::u16string(reg::kHeader) + u"\r\n\r\n" +
                              reg::FormatKey(u"HKEY_CURRENT_USER\\T") +
                              reg::FormatValue(c.name, c.type, c.data);
        std::vector<reg::Operation> operations;
        std::string error;
        ASSERT_TRUE(reg::Parse(reg::ToFileBytes(text), operations, error)) << error;
        // The key gives one operation and the value one more, even where the text contains a line
        // break. The check also guards the use of operations[1] below.
        ASSERT_EQ(operations.size(), 2u);
        EXPECT_EQ(operations[1].kind, reg::Operation::SetValue);
        EXPECT_EQ(operations[1].name, c.name);
        EXPECT_EQ(operations[1].type, c.type);
        EXPECT_EQ(operations[1].data, c.data);
    }
}

// Older installers write REGEDIT4 files: text in the ANSI code page (1252 here), whose
// strings, quoted or in hexadecimal bytes, become UTF-16 as the registry stores them.
TEST(RegFile, ReadsRegedit4FilesInTheAnsiCodePage) {
    ASSERT_EQ(GetACP(), 1252u);
    // The text has one byte for each character and no mark at its start. The hex(1), hex(2) and
    // hex(7) data are ANSI bytes too, unlike in the newer format, where they are UTF-16 already.
    std::string file = "REGEDIT4\r\n\r\n"
                       "[HKEY_CURRENT_USER\\T\xe9]\r\n"
                       "\"Name\"=\"caf\xe9 \\\"1\\\"\"\r\n"
                       "\"Expand\"=hex(2):25,41,e9,25,00\r\n"
                       "\"List\"=hex(7):61,00,e9,80,00,00\r\n"
                       "\"Text\"=hex(1):e9,00\r\n"
                       "\"Number\"=dword:00000010\r\n"
                       "\"Bytes\"=hex:e9,01\r\n"
                       "@=\"x\"\r\n";
    // Text types double in size: the five bytes of "Expand" become five units, or ten bytes. The
    // dword 00000010 is stored with its low byte first, as 10 00 00 00.
    struct {
        std::u16string name;
        DWORD type;
        std::string data;
    } cases[] = {
        {u"Name", REG_SZ, Utf16(std::u16string(u"caf\u00e9 \"1\"\0", 9))},
        {u"Expand", REG_EXPAND_SZ, Utf16(std::u16string(u"%A\u00e9%\0", 5))},
        {u"List", REG_MULTI_SZ, Utf16(std::u16string(u"a\0\u00e9\u20ac\0\0", 6))},
        {u"Text", REG_SZ, Utf16(std::u16string(u"\u00e9\0", 2))},
        {u"Number", REG_DWORD, std::string("\x10\0\0\0", 4)},
        {u"Bytes", REG_BINARY, std::string("\xe9\x01", 2)}, // bytes stay bytes
        {u"", REG_SZ, Utf16(std::u16string(u"x\0", 2))},
    };
    std::vector<reg::Operation> operations;
    std::string error;
    ASSERT_TRUE(reg::Parse(file, operations, error)) << error;
    // One more than the values, for the key line that comes first. Value i is therefore operation
    // i + 1, in the order of the file.
    ASSERT_EQ(operations.size(), std::size(cases) + 1);
    EXPECT_EQ(operations[0].key, u"HKEY_CURRENT_USER\\T\u00e9");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(operations[i + 1].name, cases[i].name);
        EXPECT_EQ(operations[i + 1].type, cases[i].type);
        EXPECT_EQ(operations[i + 1].data, cases[i].data);
    }
    // Only the two headers name a format.
    ASSERT_FALSE(reg::Parse("REGEDIT5\r\n", operations, error));
}

} // namespace
