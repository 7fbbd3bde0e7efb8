#include <algorithm>
#include <cstdint>
#include <vector>
#include <GlobalFunc.h>

namespace {

// The item of an identifier; unsigned identifiers of 2^31 and more come out negative.
CString Item(int identifier) {
    CString item;
    item.Format(TEXT("!%d?"), identifier);
    return item;
}

// A decimal number as Windows' runtime reads it: digits past 32 bits wrap around rather than
// saturate, so that both targets read over-long items alike.
int ReadDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

// An item's text is read through the ANSI code page, at most 255 bytes of it, as a decimal
// number; the closing "?" ends it.
int ReadItem(const CString& text) {
    char buffer[512] = {};
    WideCharToMultiByte(CP_ACP, 0, text.Left(255), -1, buffer, sizeof buffer - 1, nullptr, nullptr);
    buffer[255] = 0;
    return ReadDecimal(buffer);
}

// The values of a list from its last item to its first. Text in front of the first "!" is
// not an item and is passed over.
std::vector<int> ReadList(CString rest, bool dropMarks) {
    std::vector<int> values;
    for (int mark = rest.ReverseFind(TEXT('!')); mark >= 0; mark = rest.ReverseFind(TEXT('!'))) {
        CString item = rest.Mid(mark + 1);
        rest = rest.Left(mark);
        if (dropMarks) {
            item.Remove(TEXT('!'));
            item.Remove(TEXT('?'));
        }
        values.push_back(ReadItem(item));
    }
    return values;
}

} // namespace

int CGlobalFunc::CheckKeywordID(CUIntArray& identifiers, CString& list) {
    int removed = 0;
    INT_PTR count = identifiers.GetSize();
    for (INT_PTR i = 0; i < count && i < identifiers.GetSize(); ++i)
        if (list.Replace(Item(static_cast<int>(identifiers[i])), TEXT("")) > 0)
            removed = 1;
    return removed;
}

int CGlobalFunc::MakeKeywordIDAdd(CUIntArray& identifiers, CString& list) {
    int added = 0;
    for (INT_PTR i = 0; i < identifiers.GetSize(); ++i) {
        CString item = Item(static_cast<int>(identifiers[i]));
        if (list.Find(item) < 0) {
            list += item;
            added = 1;
        }
    }
    return added;
}

int CGlobalFunc::get_id_count_fromstr(CString list) {
    return static_cast<int>(ReadList(list, true).size());
}

CString CGlobalFunc::get_new_stringid_except(int identifier, CString list) {
    std::vector<int> values = ReadList(list, false);
    // The first match of the reversed values is the occurrence nearest the end of the list.
    auto found = std::find(values.begin(), values.end(), identifier);
    if (found != values.end())
        values.erase(found);
    CString rebuilt;
    for (int value : values)
        rebuilt += Item(value);
    return rebuilt;
}

int CGlobalFunc::is_exist_music_album_clsid(CStringArray& strings, CString key) {
    for (INT_PTR i = 0; i < strings.GetSize(); ++i)
        if (strings[i] == key)
            return 1;
    return 0;
}
