/*
 * Implements a reference-counted, copy-on-write string of UTF-16 units. Copies share one buffer; a
 * method that changes text in place first calls PrepareWrite, which makes the buffer private and
 * large enough, and then SetLength if the length changes. Methods whose input may overlap their
 * own buffer build a separate result and move it in. Empty strings normally point at one static
 * buffer that is neither counted, written nor freed.
 */
#include <afxstr.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

// The character buffer is preceded by this header; m_pszData points just past it, so a
// CString is one pointer and reads like a C string. The shared empty string is immortal.
struct CString::Data {
    std::atomic<int> refs;
    int length;
    int capacity;
    WCHAR* chars() noexcept { return reinterpret_cast<WCHAR*>(this + 1); }
};

namespace {

// PrepareWrite treats any count other than 1 as shared, so this value forces a copy before the
// static buffer could be written.
constexpr int kImmortal = -1;

// Constant-initialised so that strings built during static initialisation elsewhere work. Its
// count never reads 1, so that writing always copies it first.
struct NilString {
    std::atomic<int> refs{kImmortal};
    int length = 0;
    int capacity = 0;
    WCHAR zero[2] = {0, 0};
};
constinit NilString g_nil;

// The shared empty string is known by its address, not by its count: the optimiser then sees
// that no path frees or writes it.
bool IsNil(const WCHAR* chars) noexcept {
    return chars == g_nil.zero;
}

// Tests fixed code points, independent of locale: the no-break space 0xA0 counts as space, the
// zero-width space 0x200B does not.
bool IsSpace(WCHAR c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

int Length(const WCHAR* text) {
    if (text == nullptr)
        return 0;
    const WCHAR* end = text;
    while (*end != 0)
        ++end;
    return static_cast<int>(end - text);
}

// The terminator ends the search, so a zero character is never in the set.
bool InSet(WCHAR c, const WCHAR* set) {
    for (; *set != 0; ++set)
        if (*set == c)
            return true;
    return false;
}

WCHAR FoldCase(WCHAR c) {
    CharLowerBuffW(&c, 1);
    return c;
}

} // namespace

CString::Data* CString::GetData() const noexcept {
    // GetData steps back one header from the characters. For the static empty string this works
    // only while NilString's fields ahead of zero have the same layout as Data.
    static_assert(offsetof(NilString, zero) == sizeof(Data));
    return reinterpret_cast<Data*>(m_pszData) - 1;
}

static WCHAR* NilChars() noexcept {
    return g_nil.zero;
}

CString::CString() noexcept : m_pszData(NilChars()) {}

CString::CString(const CString& other) noexcept : m_pszData(other.m_pszData) {
    // Relaxed order is enough, as the source string already holds a reference that keeps the
    // buffer alive.
    if (!IsNil(m_pszData))
        GetData()->refs.fetch_add(1, std::memory_order_relaxed);
}

CString::CString(CString&& other) noexcept : m_pszData(other.m_pszData) {
    other.m_pszData = NilChars();
}

CString::CString(const WCHAR* text) : m_pszData(NilChars()) {
    Assign(text, Length(text));
}

// A null text or a negative count gives an empty string. Otherwise count units are read without
// looking for a terminator, so the text must be at least that long.
CString::CString(const WCHAR* text, int count) : m_pszData(NilChars()) {
    Assign(text, text == nullptr ? 0 : std::max(count, 0));
}

CString::CString(WCHAR c, int repeat) : m_pszData(NilChars()) {
    if (repeat <= 0)
        return;
    WCHAR* chars = PrepareWrite(repeat);
    std::fill(chars, chars + repeat, c);
    SetLength(repeat);
}

CString::CString(const char* text) : m_pszData(NilChars()) {
    if (text == nullptr || *text == 0)
        return;
    // The length -1 makes the result include the terminator: "abc" gives 4 units. A result of 0 is
    // a failure and 1 is empty text; both leave the string empty.
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1)
        return;
    WCHAR* chars = PrepareWrite(units - 1);
    // All units fit, because PrepareWrite allocates one more than the requested length for the
    // terminator.
    MultiByteToWideChar(CP_ACP, 0, text, -1, chars, units);
    SetLength(units - 1);
}

CString::~CString() {
    Release();
}

// Drops this string's reference and leaves it empty, so it is usable afterwards and a second call
// does nothing. The plain load of 1 spares a sole owner the costlier atomic decrement.
void CString::Release() noexcept {
    if (IsNil(m_pszData))
        return;
    Data* data = GetData();
    // Acquire: a last owner seen without a decrement must still see the other owners'
    // reads of the buffer finished before it frees it.
    if (data->refs.load(std::memory_order_acquire) == 1 ||
        data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The header was placed in raw memory by PrepareWrite, so it is destroyed by hand and the
        // block freed as raw memory.
        data->~Data();
        ::operator delete(data);
    }
    m_pszData = NilChars();
}

CString& CString::operator=(const CString& other) noexcept {
    // Equal pointers mean self-assignment or a buffer already shared; neither needs work.
    // Otherwise the old buffer goes away with copy after the swap.
    if (m_pszData != other.m_pszData) {
        CString copy(other);
        std::swap(m_pszData, copy.m_pszData);
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        Release();
        m_pszData = other.m_pszData;
        other.m_pszData = NilChars();
    }
    return *this;
}

CString& CString::operator=(const WCHAR* text) {
    Assign(text, Length(text));
    return *this;
}

CString& CString::operator=(WCHAR c) {
    Assign(&c, 1);
    return *this;
}

// The count must not be negative; callers clamp it. For zero the text is not touched, so it may be
// null.
void CString::Assign(const WCHAR* text, int count) {
    if (count == 0) {
        Empty();
        return;
    }
    // The text may lie inside this string's own buffer.
    CString result;
    WCHAR* chars = result.PrepareWrite(count);
    std::memcpy(chars, text, sizeof(WCHAR) * count);
    result.SetLength(count);
    *this = std::move(result);
}

// Returns a buffer that this string alone owns, with room for length units and a terminator. The
// recorded length is not raised, so callers that add text must call SetLength. Pointers from
// before the call may be stale afterwards. If allocation throws, the string is unchanged, because
// the old buffer is released last.
WCHAR* CString::PrepareWrite(int length) {
    Data* data = GetData();
    bool shared = data->refs.load(std::memory_order_acquire) != 1;
    if (!shared && data->capacity >= length)
        return m_pszData;
    int capacity = length;
    // A sole owner that outgrows its buffer doubles it, so repeated appends rarely reallocate:
    // capacity 10 with 11 needed becomes 20. A copy made to end sharing gets just the requested
    // size. The INT_MAX / 2 test keeps the doubling from overflowing.
    if (!shared && data->capacity > 0)
        capacity = std::max(length, data->capacity < INT_MAX / 2 ? data->capacity * 2 : INT_MAX);
    void* block =
        ::operator new(sizeof(Data) + sizeof(WCHAR) * (static_cast<size_t>(capacity) + 1));
    Data* fresh = new (block) Data{};
    fresh->refs.store(1, std::memory_order_relaxed);
    fresh->capacity = capacity;
    // A copy made for a shorter length cuts the text, while the early return above leaves it
    // whole.
    int keep = std::min(data->length, length);
    fresh->length = keep;
    std::memcpy(fresh->chars(), m_pszData, sizeof(WCHAR) * keep);
    fresh->chars()[keep] = 0;
    Release();
    m_pszData = fresh->chars();
    return m_pszData;
}

void CString::SetLength(int length) noexcept {
    // The static buffer must not be written, and its length is already 0.
    if (IsNil(m_pszData))
        return;
    GetData()->length = length;
    m_pszData[length] = 0;
}

int CString::GetLength() const noexcept {
    return GetData()->length;
}

void CString::Empty() noexcept {
    Release();
}

// An index out of range reads as 0; SetAt ignores one.
WCHAR CString::GetAt(int index) const {
    return index >= 0 && index < GetLength() ? m_pszData[index] : 0;
}

void CString::SetAt(int index, WCHAR c) {
    if (index < 0 || index >= GetLength())
        return;
    PrepareWrite(GetLength())[index] = c;
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    // When the whole string is asked for, the copy shares the buffer and no characters move. Right
    // and Mid do the same.
    return count == GetLength() ? *this : CString(m_pszData, count);
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return count == GetLength() ? *this : CString(m_pszData + GetLength() - count, count);
}

CString CString::Mid(int first) const {
    return Mid(first, INT_MAX);
}

CString CString::Mid(int first, int count) const {
    int length = GetLength();
    first = std::clamp(first, 0, length);
    // Relies on first being clamped already, so that length - first is not negative. The INT_MAX
    // from the one-argument Mid shrinks here to the rest of the string.
    count = std::clamp(count, 0, length - first);
    if (first == 0 && count == length)
        return *this;
    return CString(m_pszData + first, count);
}

int CString::Find(WCHAR c, int start) const noexcept {
    int length = GetLength();
    if (start < 0 || start >= length)
        return -1;
    for (int i = start; i < length; ++i)
        if (m_pszData[i] == c)
            return i;
    return -1;
}

int CString::Find(const WCHAR* part, int start) const noexcept {
    int length = GetLength();
    // A start equal to the length is allowed, so an empty part is found even at the very end. A
    // null part is not found.
    if (part == nullptr || start < 0 || start > length)
        return -1;
    int partLength = Length(part);
    for (int i = start; i + partLength <= length; ++i)
        if (std::memcmp(m_pszData + i, part, sizeof(WCHAR) * partLength) == 0)
            return i;
    return -1;
}

int CString::ReverseFind(WCHAR c) const noexcept {
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_pszData[i] == c)
            return i;
    return -1;
}

int CString::FindOneOf(const WCHAR* set) const noexcept {
    if (set == nullptr)
        return -1;
    for (int i = 0; i < GetLength(); ++i)
        if (InSet(m_pszData[i], set))
            return i;
    return -1;
}

int CString::Replace(WCHAR oldChar, WCHAR newChar) {
    int count = 0;
    if (oldChar == newChar)
        return 0;
    for (int i = 0; i < GetLength(); ++i) {
        if (m_pszData[i] == oldChar) {
            // Called only on a match, so a string without oldChar keeps sharing its buffer. After
            // the first match the buffer is private and further calls return it at once.
            PrepareWrite(GetLength())[i] = newChar;
            ++count;
        }
    }
    return count;
}

// Works from left to right and does not search the inserted text again: replacing "aa" by "a" in
// "aaa" gives "aa" and returns 1. This string stays unchanged until the end, so both arguments may
// point into it.
int CString::Replace(const WCHAR* oldText, const WCHAR* newText) {
    int oldLength = Length(oldText);
    if (oldLength == 0)
        return 0;
    int count = 0;
    CString result;
    int from = 0;
    for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, from)) {
        result.Append(m_pszData + from, at - from);
        result.Append(newText);
        from = at + oldLength;
        ++count;
    }
    if (count > 0) {
        result.Append(m_pszData + from, GetLength() - from);
        *this = std::move(result);
    }
    return count;
}

int CString::Remove(WCHAR c) {
    int length = GetLength();
    int kept = 0;
    if (Find(c) < 0)
        return 0;
    // Kept characters move down within the same buffer, which works because kept never passes i.
    // Removing 'a' from "banana" leaves "bnn" and returns 3.
    WCHAR* chars = PrepareWrite(length);
    for (int i = 0; i < length; ++i)
        if (chars[i] != c)
            chars[kept++] = chars[i];
    SetLength(kept);
    return length - kept;
}

int CString::Insert(int index, WCHAR c) {
    return Insert(index, CString(c).GetString());
}

int CString::Insert(int index, const WCHAR* text) {
    int length = GetLength();
    index = std::clamp(index, 0, length);
    int added = Length(text);
    if (added == 0)
        return length;
    CString result;
    // Reserves the full size once, so the three appends below do not reallocate.
    result.Preallocate(length + added);
    result.Append(m_pszData, index);
    result.Append(text, added);
    result.Append(m_pszData + index, length - index);
    *this = std::move(result);
    return GetLength();
}

int CString::Delete(int index, int count) {
    int length = GetLength();
    index = std::max(index, 0);
    count = std::max(count, 0);
    if (index >= length || count == 0)
        return length;
    // Limiting count to what follows index also keeps index + count from overflowing.
    count = std::min(count, length - index);
    WCHAR* chars = PrepareWrite(length);
    // The ranges can overlap, hence memmove. Delete(1, 2) on "abcdef" moves 3 units from offset 3
    // to 1 and leaves "adef".
    std::memmove(chars + index, chars + index + count, sizeof(WCHAR) * (length - index - count));
    SetLength(length - count);
    return length - count;
}

CString& CString::MakeLower() {
    // The test keeps an empty string from allocating a private buffer for nothing.
    if (!IsEmpty())
        CharLowerBuffW(PrepareWrite(GetLength()), static_cast<DWORD>(GetLength()));
    return *this;
}

CString& CString::MakeUpper() {
    if (!IsEmpty())
        CharUpperBuffW(PrepareWrite(GetLength()), static_cast<DWORD>(GetLength()));
    return *this;
}

CString& CString::MakeReverse() {
    if (!IsEmpty()) {
        WCHAR* chars = PrepareWrite(GetLength());
        std::reverse(chars, chars + GetLength());
    }
    return *this;
}

namespace {
// Finds both ends first and assigns only if something goes, so an untouched string keeps its
// buffer. "  ab " gives begin 2 and end 4, hence Mid(2, 2). If everything is dropped, begin meets
// end and the result is empty.
template <typename Drop> void TrimEnds(CString& text, bool left, bool right, Drop drop) {
    const WCHAR* chars = text.GetString();
    int begin = 0;
    int end = text.GetLength();
    if (left)
        while (begin < end && drop(chars[begin]))
            ++begin;
    if (right)
        while (end > begin && drop(chars[end - 1]))
            --end;
    if (begin != 0 || end != text.GetLength())
        text = text.Mid(begin, end - begin);
}
} // namespace

CString& CString::Trim() {
    TrimEnds(*this, true, true, IsSpace);
    return *this;
}
CString& CString::Trim(WCHAR c) {
    TrimEnds(*this, true, true, [c](WCHAR x) { return x == c; });
    return *this;
}
CString& CString::Trim(const WCHAR* set) {
    TrimEnds(*this, true, true, [set](WCHAR x) { return set != nullptr && InSet(x, set); });
    return *this;
}
CString& CString::TrimLeft() {
    TrimEnds(*this, true, false, IsSpace);
    return *this;
}
CString& CString::TrimLeft(WCHAR c) {
    TrimEnds(*this, true, false, [c](WCHAR x) { return x == c; });
    return *this;
}
CString& CString::TrimLeft(const WCHAR* set) {
    TrimEnds(*this, true, false, [set](WCHAR x) { return set != nullptr && InSet(x, set); });
    return *this;
}
CString& CString::TrimRight() {
    TrimEnds(*this, false, true, IsSpace);
    return *this;
}
CString& CString::TrimRight(WCHAR c) {
    TrimEnds(*this, false, true, [c](WCHAR x) { return x == c; });
    return *this;
}
CString& CString::TrimRight(const WCHAR* set) {
    TrimEnds(*this, false, true, [set](WCHAR x) { return set != nullptr && InSet(x, set); });
    return *this;
}

void CString::Append(const CString& text) {
    // Sharing the other buffer avoids a copy, but it replaces any buffer reserved with
    // Preallocate. The pointer overloads keep the reserved one.
    if (IsEmpty()) {
        *this = text;
        return;
    }
    Append(text.GetString(), text.GetLength());
}

void CString::Append(const WCHAR* text) {
    Append(text, Length(text));
}

void CString::Append(const WCHAR* text, int count) {
    if (text == nullptr || count <= 0)
        return;
    int length = GetLength();
    // The text may lie inside this string's own buffer, which PrepareWrite may move.
    if (text >= m_pszData && text <= m_pszData + length) {
        // The copy has its own buffer, so the nested call does not come back into this branch.
        CString copy(text, count);
        Append(copy.GetString(), count);
        return;
    }
    WCHAR* chars = PrepareWrite(length + count);
    std::memcpy(chars + length, text, sizeof(WCHAR) * count);
    SetLength(length + count);
}

void CString::AppendChar(WCHAR c) {
    Append(&c, 1);
}

// Compares code units, not by language rules, so "Z" sorts before "a". A null argument counts as
// empty. No lengths are needed: the terminator of the shorter string is lower than any other unit,
// so "ab" comes before "abc". An embedded zero ends the comparison.
int CString::Compare(const WCHAR* other) const noexcept {
    const WCHAR* a = m_pszData;
    const WCHAR* b = other == nullptr ? NilChars() : other;
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

int CString::CompareNoCase(const WCHAR* other) const noexcept {
    const WCHAR* a = m_pszData;
    const WCHAR* b = other == nullptr ? NilChars() : other;
    for (;; ++a, ++b) {
        // Both sides are folded to lower case before ordering, so "Z" sorts after "a" here, the
        // reverse of Compare.
        WCHAR x = FoldCase(*a);
        WCHAR y = FoldCase(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

CString& CString::operator+=(const CString& text) {
    Append(text);
    return *this;
}
CString& CString::operator+=(const WCHAR* text) {
    Append(text);
    return *this;
}
CString& CString::operator+=(WCHAR c) {
    AppendChar(c);
    return *this;
}

WCHAR* CString::GetBuffer() {
    return PrepareWrite(GetLength());
}

// The text is kept but the length does not change; after writing through the pointer, call
// ReleaseBuffer to record the new length.
WCHAR* CString::GetBuffer(int minLength) {
    return PrepareWrite(std::max(minLength, GetLength()));
}

// Units beyond the old text hold no defined value until the caller fills them.
WCHAR* CString::GetBufferSetLength(int length) {
    length = std::max(length, 0);
    WCHAR* chars = PrepareWrite(length);
    SetLength(length);
    return chars;
}

// Writes into the buffer without a check for sharing, so it belongs after GetBuffer with no copy
// of the string made in between. A negative length means search for the terminator, no further
// than the capacity, and a larger length is cut to the capacity.
void CString::ReleaseBuffer(int newLength) {
    Data* data = GetData();
    if (newLength < 0)
        newLength = static_cast<int>(std::find(m_pszData, m_pszData + data->capacity, WCHAR(0)) -
                                     m_pszData);
    SetLength(std::min(newLength, data->capacity));
    if (GetLength() == 0)
        Empty();
}

void CString::Preallocate(int length) {
    // A smaller request must not reach PrepareWrite, which would cut the text if it had to copy.
    if (length > GetLength())
        PrepareWrite(length);
}

void CString::Format(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CString::FormatV(const WCHAR* format, va_list args) {
    // An argument may point into this string, so it stays alive until the result is built.
    CString result;
    result.AppendFormatV(format, args);
    *this = std::move(result);
}

// The result first shares a's buffer; Append then moves it to a private one, so a stays unchanged.
// If a is empty, the result simply shares b's buffer.
CString operator+(const CString& a, const CString& b) {
    CString result(a);
    result.Append(b);
    return result;
}
CString operator+(const CString& a, const WCHAR* b) {
    CString result(a);
    result.Append(b);
    return result;
}
CString operator+(const WCHAR* a, const CString& b) {
    CString result(a);
    result.Append(b);
    return result;
}
CString operator+(const CString& a, WCHAR b) {
    CString result(a);
    result.AppendChar(b);
    return result;
}
CString operator+(WCHAR a, const CString& b) {
    CString result(a);
    result.Append(b);
    return result;
}
