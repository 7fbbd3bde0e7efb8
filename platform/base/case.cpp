#include <clocale>
#include <cwctype>
#include <windows.h>

namespace {

// One fixed locale, so that case mapping does not follow the process's locale.
locale_t CaseLocale() {
    static locale_t locale = [] {
        locale_t fixed = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return fixed != static_cast<locale_t>(0) ? fixed : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return locale;
}

template <typename Map> DWORD MapUnits(LPWSTR text, DWORD length, Map map) {
    if (text == nullptr)
        return 0;
    locale_t locale = CaseLocale();
    for (DWORD i = 0; i < length; ++i) {
        WCHAR c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // surrogate halves have no case
        wint_t mapped = map(static_cast<wint_t>(c), locale);
        if (mapped <= 0xFFFF && !(mapped >= 0xD800 && mapped <= 0xDFFF))
            text[i] = static_cast<WCHAR>(mapped);
    }
    return length;
}

} // namespace

DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length) {
    return MapUnits(text, length, [](wint_t c, locale_t l) { return towlower_l(c, l); });
}

DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length) {
    return MapUnits(text, length, [](wint_t c, locale_t l) { return towupper_l(c, l); });
}
