// Windows' simple case mappings, one unit to one unit, from Windows' own answers
// (platform/nls/case.inc, written by tools/nlsdump). Unlike Unicode's full mappings they all
// round-trip: characters such as U+00B5, U+0131, U+017F and U+212A stay as they are.
#include <algorithm>
#include <iterator>
#include <windows.h>

namespace {

struct CaseRow {
    char16_t unit;
    char16_t upper;
    char16_t lower;
};

constexpr CaseRow kCaseRows[] = {
#include "../nls/case.inc"
};

template <typename Pick> DWORD MapUnits(LPWSTR text, DWORD length, Pick pick) {
    if (text == nullptr)
        return 0;
    for (DWORD i = 0; i < length; ++i) {
        const CaseRow* row = std::lower_bound(std::begin(kCaseRows), std::end(kCaseRows), text[i],
                                              [](const CaseRow& r, WCHAR c) { return r.unit < c; });
        if (row != std::end(kCaseRows) && row->unit == text[i])
            text[i] = pick(*row);
    }
    return length;
}

} // namespace

DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length) {
    return MapUnits(text, length, [](const CaseRow& row) { return row.lower; });
}

DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length) {
    return MapUnits(text, length, [](const CaseRow& row) { return row.upper; });
}
