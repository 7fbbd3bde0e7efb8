// CString: a UTF-16 string with value semantics. Copies share one reference-counted buffer
// until one of them is written (copy on write), so passing strings by value is cheap.
#pragma once

#include <cstdarg>
#include <windows.h>
#include "classlib_export.h"

class CLASSLIB_EXPORT CString {
public:
    CString() noexcept;
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept;
    CString(const WCHAR* text);
    CString(const WCHAR* text, int count);
    CString(WCHAR c, int repeat = 1);
    // Narrow text in the ANSI code page.
    explicit CString(const char* text);
    ~CString();

    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const WCHAR* text);
    CString& operator=(WCHAR c);

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    WCHAR GetAt(int index) const;
    void SetAt(int index, WCHAR c);
    WCHAR operator[](int index) const { return GetAt(index); }
    const WCHAR* GetString() const noexcept { return m_pszData; }
    operator const WCHAR*() const noexcept { return m_pszData; }

    // Substrings never fail: a negative start or count becomes 0 and the range is cut at the end.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(WCHAR c, int start = 0) const noexcept;
    int Find(const WCHAR* part, int start = 0) const noexcept;
    int ReverseFind(WCHAR c) const noexcept;
    int FindOneOf(const WCHAR* set) const noexcept;

    int Replace(WCHAR oldChar, WCHAR newChar);
    int Replace(const WCHAR* oldText, const WCHAR* newText);
    int Remove(WCHAR c);
    int Insert(int index, WCHAR c);
    int Insert(int index, const WCHAR* text);
    int Delete(int index, int count = 1);

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(WCHAR c);
    CString& Trim(const WCHAR* set);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR c);
    CString& TrimLeft(const WCHAR* set);
    CString& TrimRight();
    CString& TrimRight(WCHAR c);
    CString& TrimRight(const WCHAR* set);

    // printf syntax on UTF-16, the same on every target: %s takes const WCHAR*, %c a UTF-16
    // unit, %hs/%S narrow text; l means 32 bits and ll/I64 64 bits, as on Windows.
    void Format(const WCHAR* format, ...);
    void AppendFormat(const WCHAR* format, ...);
    void FormatV(const WCHAR* format, va_list args);
    void AppendFormatV(const WCHAR* format, va_list args);

    void Append(const CString& text);
    void Append(const WCHAR* text);
    void Append(const WCHAR* text, int count);
    void AppendChar(WCHAR c);

    // Code-unit order (unsigned 16-bit), independent of the locale.
    int Compare(const WCHAR* other) const noexcept;
    int CompareNoCase(const WCHAR* other) const noexcept;

    CString& operator+=(const CString& text);
    CString& operator+=(const WCHAR* text);
    CString& operator+=(WCHAR c);

    WCHAR* GetBuffer();
    WCHAR* GetBuffer(int minLength);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length);

private:
    struct Data;
    Data* GetData() const noexcept;
    void Assign(const WCHAR* text, int count);
    // Makes the buffer this string's own with room for `length` units; keeps the content.
    WCHAR* PrepareWrite(int length);
    void SetLength(int length) noexcept;
    void Release() noexcept;

    WCHAR* m_pszData;
};

CLASSLIB_EXPORT CString operator+(const CString& a, const CString& b);
CLASSLIB_EXPORT CString operator+(const CString& a, const WCHAR* b);
CLASSLIB_EXPORT CString operator+(const WCHAR* a, const CString& b);
CLASSLIB_EXPORT CString operator+(const CString& a, WCHAR b);
CLASSLIB_EXPORT CString operator+(WCHAR a, const CString& b);

inline bool operator==(const CString& a, const CString& b) noexcept {
    return a.GetLength() == b.GetLength() && a.Compare(b) == 0;
}
inline bool operator==(const CString& a, const WCHAR* b) noexcept {
    return a.Compare(b) == 0;
}
inline bool operator==(const WCHAR* a, const CString& b) noexcept {
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b) noexcept {
    return !(a == b);
}
inline bool operator!=(const CString& a, const WCHAR* b) noexcept {
    return !(a == b);
}
inline bool operator!=(const WCHAR* a, const CString& b) noexcept {
    return !(a == b);
}
inline bool operator<(const CString& a, const CString& b) noexcept {
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, const WCHAR* b) noexcept {
    return a.Compare(b) < 0;
}
inline bool operator<(const WCHAR* a, const CString& b) noexcept {
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b) noexcept {
    return b < a;
}
inline bool operator<=(const CString& a, const CString& b) noexcept {
    return !(b < a);
}
inline bool operator>=(const CString& a, const CString& b) noexcept {
    return !(a < b);
}
