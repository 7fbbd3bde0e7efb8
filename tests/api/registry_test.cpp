// Registry calls with Win32's results: short buffers, missing values, typed reads, the
// unnamed value.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"

namespace {

// The tests write values under one key in HKEY_CURRENT_USER, read them back through the
// enumerating, querying and getting calls, and compare result code, type, size and buffer
// contents. The fixture hands each test a fresh, empty key and removes the tree afterwards.
// Buffers and type variables start with marker values ('x', 'z', 1234), so an unchanged marker
// proves that a call wrote nothing. Data sizes are bytes with the terminator counted: "value" is 5
// + 1 characters of 2 bytes, so 12.
const WCHAR kKeyPath[] = TEXT("Software\\GlobalFunc Tests\\Registry");

class RegistryCallsTest : public testing::Test {
protected:
    // Deletes first, so that values left by an interrupted run cannot change an enumeration index
    // or make a missing value exist. That result is ignored because the key is normally absent; a
    // failed creation ends the test, which needs m_key.
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &m_key, nullptr),
                  ERROR_SUCCESS);
    }
    // Deleting the tree also removes subkeys a test has made, such as "sub\deeper".
    void TearDown() override {
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, kKeyPath);
    }
    // Stores exactly size bytes, so a caller can write text without its terminator. A failing
    // ASSERT here leaves this helper but not the calling test.
    void Set(const WCHAR* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    void SetText(const WCHAR* name, DWORD type, const WCHAR* text) {
        Set(name, type, text, static_cast<DWORD>((std::char_traits<WCHAR>::length(text) + 1) * 2));
    }

    // Opened with full access by SetUp and closed by TearDown; tests must not close it themselves.
    HKEY m_key = nullptr;
};

// A short name or data buffer gives ERROR_MORE_DATA with the type and the size needed; the
// data is never written then, the name only when it fits.
TEST_F(RegistryCallsTest, EnumeratingWithShortBuffersStillTellsTypeAndSize) {
    SetText(TEXT("name1"), REG_SZ, TEXT("value"));
    struct {
        // Counted in characters, while dataRoom is in bytes. "name1" needs 6 characters with its
        // terminator, so 3 is too short and 20 is enough.
        DWORD nameRoom;
        DWORD dataRoom;
        bool withData;
        DWORD nameLength; // after the call
        bool nameWritten;
    } cases[] = {
        {3, 20, true, 3, false},
        {3, 20, false, 3, false},
        {20, 2, true, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameRoom << " " << c.dataRoom << " " << c.withData);
        WCHAR name[20] = {TEXT('x'), 0};
        BYTE data[20];
        std::memset(data, 'x', sizeof data);
        // Both lengths go in as room and come back as results, so they are set anew for each case.
        DWORD length = c.nameRoom, size = c.dataRoom, type = 1234;
        EXPECT_EQ(RegEnumValueW(m_key, 0, name, &length, nullptr, &type,
                                c.withData ? data : nullptr, &size),
                  ERROR_MORE_DATA);
        // A name that does not fit leaves the length at 3; one that fits gives 5, without the
        // terminator.
        EXPECT_EQ(length, c.nameLength);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // The data size is reported even when the name was what did not fit, and also with a null
        // data pointer.
        EXPECT_EQ(size, 12u);
        EXPECT_EQ(name[0], c.nameWritten ? TEXT('n') : TEXT('x'));
        EXPECT_EQ(data[0], 'x');
    }
}

TEST_F(RegistryCallsTest, AValueThatIsNotThereLeavesTheOutputsAlone) {
    SetText(TEXT("name1"), REG_SZ, TEXT("value"));
    WCHAR name[20] = {TEXT('x'), 0};
    BYTE data[20] = {'x'};
    DWORD length = 20, size = 20, type = 1234;
    // The key holds one value, at index 0, so index 5 is past the end.
    EXPECT_EQ(RegEnumValueW(m_key, 5, name, &length, nullptr, &type, data, &size),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(type, 1234u);
    EXPECT_EQ(name[0], TEXT('x'));
    // The markers need no reset here, because the checks above showed that the enumeration left
    // them alone.
    EXPECT_EQ(RegQueryValueExW(m_key, TEXT("missing"), nullptr, &type, data, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(type, 1234u);
    EXPECT_EQ(data[0], 'x');
}

TEST_F(RegistryCallsTest, GetValueRestrictsTypesAndTerminatesStrings) {
    SetText(TEXT("text"), REG_SZ, TEXT("value"));
    // Six bytes are the three letters alone. Reading them back gives 8, since RegGetValueW adds
    // the missing terminator and counts it.
    Set(TEXT("unterminated"), REG_SZ, TEXT("abc"), 6);
    // RRF_RT_DWORD also admits binary data, but only of 4 bytes: four passes, and three is a
    // mismatch rather than an unsupported type.
    BYTE three[] = {1, 2, 3}, four[] = {1, 2, 3, 4};
    Set(TEXT("three"), REG_BINARY, three, 3);
    Set(TEXT("four"), REG_BINARY, four, 4);
    DWORD number = 7;
    Set(TEXT("number"), REG_DWORD, &number, 4);
    // A single percent sign names no variable, so expansion keeps the text and its 6 bytes.
    SetText(TEXT("expand"), REG_EXPAND_SZ, TEXT("a%"));
    struct {
        const WCHAR* value;
        // The set of types the caller accepts. Zero accepts none, so even plain text is refused.
        DWORD flags;
        LSTATUS result;
        DWORD type;
        // The stored size is reported even when the type is refused. 64 is the untouched buffer
        // size, expected where the call fails before finding a value.
        DWORD size;
    } cases[] = {
        {TEXT("text"), RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, 12},
        {TEXT("text"), RRF_RT_ANY, ERROR_SUCCESS, REG_SZ, 12},
        {TEXT("text"), RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, REG_SZ, 12},
        {TEXT("text"), 0, ERROR_UNSUPPORTED_TYPE, REG_SZ, 12},
        {TEXT("unterminated"), RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, 8},
        {TEXT("three"), RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, REG_BINARY, 3},
        {TEXT("three"), RRF_RT_REG_BINARY, ERROR_SUCCESS, REG_BINARY, 3},
        {TEXT("four"), RRF_RT_DWORD, ERROR_SUCCESS, REG_BINARY, 4},
        {TEXT("number"), RRF_RT_DWORD, ERROR_SUCCESS, REG_DWORD, 4},
        {TEXT("number"), RRF_RT_QWORD, ERROR_UNSUPPORTED_TYPE, REG_DWORD, 4},
        {TEXT("expand"), RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, 6},
        {TEXT("expand"), RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ, 6},
        {TEXT("expand"), RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 1234, 64},
        {TEXT("missing"), RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 1234, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ToUtf8(c.value) << " " << std::hex << c.flags);
        BYTE data[64];
        std::memset(data, 'x', sizeof data);
        DWORD type = 1234, size = sizeof data;
        EXPECT_EQ(RegGetValueW(m_key, nullptr, c.value, c.flags, &type, data, &size), c.result);
        if (c.result != ERROR_FILE_NOT_FOUND) { // Wine leaves the type undefined then
            EXPECT_EQ(type, c.type);
        }
        EXPECT_EQ(size, c.size);
        if (c.result == ERROR_SUCCESS && (c.type == REG_SZ || c.type == REG_EXPAND_SZ)) {
            // The last two bytes must form a zero WCHAR. For "unterminated" these are bytes 6 and
            // 7, and the 'x' fill proves that the call wrote them.
            EXPECT_EQ(data[size - 2], 0);
            EXPECT_EQ(data[size - 1], 0);
        }
    }
}

TEST_F(RegistryCallsTest, GetValueExpandsReadsSubkeysAndZeroesOnFailure) {
    ASSERT_TRUE(SetEnvironmentVariableW(TEXT("GlobalFuncTestVariable"), TEXT("expanded")));
    SetText(TEXT("expand"), REG_EXPAND_SZ, TEXT("<%GlobalFuncTestVariable%><%NoSuchVariable%>"));
    WCHAR text[64] = {};
    DWORD type = 0, size = sizeof text;
    // Asking for REG_SZ accepts an expandable string because it is expanded on the way, and the
    // type then comes back as REG_SZ. The unknown variable stays as written.
    EXPECT_EQ(RegGetValueW(m_key, nullptr, TEXT("expand"), RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(CString(text), TEXT("<expanded><%NoSuchVariable%>"));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    // Creates both levels of the path and sets the unnamed value of the deeper one. The length
    // argument is 0, yet the whole text is stored.
    ASSERT_EQ(RegSetValueW(m_key, TEXT("sub\\deeper"), REG_SZ, TEXT("hello"), 0), ERROR_SUCCESS);
    // The previous call replaced size with the length of the expanded text, so the room must be
    // stated again.
    size = sizeof text;
    EXPECT_EQ(RegGetValueW(m_key, TEXT("sub\\deeper"), nullptr, RRF_RT_REG_SZ, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(CString(text), TEXT("hello"));
    EXPECT_EQ(RegGetValueW(m_key, TEXT("no such key"), nullptr, RRF_RT_ANY, &type, text, &size),
              ERROR_FILE_NOT_FOUND);

    BYTE data[8];
    std::memset(data, 'x', sizeof data);
    // Offers 4 of the 8 bytes, so that zeroing on failure can be seen to stop at the stated size:
    // four zeros, then four untouched 'x'.
    size = 4;
    EXPECT_EQ(RegGetValueW(m_key, TEXT("sub\\deeper"), nullptr, RRF_RT_REG_SZ | RRF_ZEROONFAILURE,
                           &type, data, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), std::string("\0\0\0\0xxxx", 8));
    // A data pointer without a size pointer is refused, as the call could not know the room.
    EXPECT_EQ(RegGetValueW(m_key, nullptr, TEXT("expand"), RRF_RT_ANY, &type, data, nullptr),
              ERROR_INVALID_PARAMETER);
    // The variable belongs to the whole process, so it is removed before other tests run.
    SetEnvironmentVariableW(TEXT("GlobalFuncTestVariable"), nullptr);
}

TEST_F(RegistryCallsTest, TheUnnamedValueIsText) {
    WCHAR text[20] = {TEXT('z'), 0};
    LONG size = sizeof text;
    EXPECT_EQ(RegQueryValueW(m_key, nullptr, text, &size), ERROR_SUCCESS); // unset: ""
    // An unset unnamed value reads as a lone terminator of 2 bytes, whereas a missing subkey is an
    // error.
    EXPECT_EQ(size, 2);
    EXPECT_EQ(text[0], 0);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueW(m_key, TEXT("no such key"), text, &size), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegSetValueW(m_key, TEXT("sub\\deeper"), REG_SZ, TEXT("hello"), 0), ERROR_SUCCESS);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueW(m_key, TEXT("sub\\deeper"), text, &size), ERROR_SUCCESS);
    EXPECT_EQ(CString(text), TEXT("hello"));
    EXPECT_EQ(size, 12);
    // A null buffer asks for the size and succeeds, unlike the short buffer below, which reports
    // the same 12 bytes with ERROR_MORE_DATA.
    size = 0;
    EXPECT_EQ(RegQueryValueW(m_key, TEXT("sub\\deeper"), nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 12);
    size = 4;
    EXPECT_EQ(RegQueryValueW(m_key, TEXT("sub\\deeper"), text, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12);

    EXPECT_EQ(RegSetValueW(m_key, TEXT("s"), REG_DWORD, TEXT("x"), 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueW(m_key, TEXT("s"), REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
    // Shows that the two refused calls did not create the subkey as a side effect.
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyExW(m_key, TEXT("s"), 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryCallsTest, FlushingChecksTheHandle) {
    EXPECT_EQ(RegFlushKey(m_key), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // A second handle is opened to be made stale, so m_key stays valid for TearDown.
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &closed), ERROR_SUCCESS);
    RegCloseKey(closed);
    EXPECT_EQ(RegFlushKey(closed), ERROR_INVALID_HANDLE);
}

} // namespace
