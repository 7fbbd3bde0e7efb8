/*
 * Turns a language number stored in the machine-wide registry into short text codes, and loads the
 * resource library whose name carries such a code. The lookups start from GetResourceLcid, whose
 * number is searched for in one of two tables that share a single default. The registry is read
 * again for each lookup, but the reading direction is worked out once and then kept.
 */
#include <GlobalFunc.h>

namespace {

const WCHAR kSuiteKey[] = TEXT("SOFTWARE\\ZORVAN\\Teloria 5");
const WCHAR kDefaultCode[] = TEXT("EUK");

// Pairs a Windows locale number with a code: 0x0407 gives DEU in the first table and Ger in the
// second.
struct LanguageCode {
    ULONG lcid;
    const WCHAR* code;
};

// English of either kind has no resource library of its own and takes the default.
const LanguageCode kResourceLanguages[] = {
    {0x0401, TEXT("ARA")}, {0x0404, TEXT("CHT")}, {0x0405, TEXT("CSY")}, {0x0406, TEXT("DAN")},
    {0x0407, TEXT("DEU")}, {0x0408, TEXT("ELL")}, {0x040B, TEXT("FIN")}, {0x040C, TEXT("FRA")},
    {0x040D, TEXT("HEB")}, {0x040E, TEXT("HUN")}, {0x0410, TEXT("ITA")}, {0x0411, TEXT("JPN")},
    {0x0412, TEXT("KOR")}, {0x0413, TEXT("NLD")}, {0x0414, TEXT("NOR")}, {0x0415, TEXT("PLK")},
    {0x0416, TEXT("PTB")}, {0x0419, TEXT("RUS")}, {0x041A, TEXT("HRV")}, {0x041B, TEXT("SKY")},
    {0x041D, TEXT("SVE")}, {0x041E, TEXT("TAI")}, {0x041F, TEXT("TRK")}, {0x0421, TEXT("IDN")},
    {0x0422, TEXT("UKR")}, {0x042A, TEXT("VIT")}, {0x0439, TEXT("HIN")}, {0x0804, TEXT("CHS")},
    {0x0816, TEXT("PTG")}, {0x0C0A, TEXT("ESN")}, {0x0C0C, TEXT("CAN")},
};

// Coverage differs from the table above: both kinds of English have rows here, while 0x0412 has
// none and so gets the default, EUK.
const LanguageCode kHelpLanguages[] = {
    {0x0401, TEXT("Ara")},    {0x0404, TEXT("Chi-tc")}, {0x0405, TEXT("Cze")},
    {0x0406, TEXT("Dan")},    {0x0407, TEXT("Ger")},    {0x0408, TEXT("Gre")},
    {0x0409, TEXT("Eng-us")}, {0x040B, TEXT("Fin")},    {0x040C, TEXT("Fre")},
    {0x040D, TEXT("Heb")},    {0x040E, TEXT("Hun")},    {0x0410, TEXT("Ita")},
    {0x0411, TEXT("Jpn")},    {0x0413, TEXT("Dut")},    {0x0414, TEXT("Nor")},
    {0x0415, TEXT("Pol")},    {0x0416, TEXT("Por-br")}, {0x0419, TEXT("Rus")},
    {0x041A, TEXT("Cro")},    {0x041B, TEXT("Slk")},    {0x041D, TEXT("Swe")},
    {0x041F, TEXT("Tur")},    {0x0422, TEXT("UKR")},    {0x0804, TEXT("Chi-sc")},
    {0x0809, TEXT("Eng")},    {0x0816, TEXT("Por")},    {0x0C0A, TEXT("Spa")},
    {0x0C0C, TEXT("CAN")},
};

template <size_t N> CString Lookup(const LanguageCode (&table)[N], ULONG lcid) {
    for (const LanguageCode& entry : table)
        if (entry.lcid == lcid)
            return entry.code;
    return kDefaultCode;
}

// Not yet known (-1) until the first IsRTLReading, then kept for the life of the library.
int s_rightToLeft = -1;

} // namespace

ULONG CGlobalFunc::GetResourceLcid() {
    WCHAR text[16] = {};
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // The size counts bytes, so at most 8 of the 16 units are filled and the zeroed rest ends
        // the text even when the stored value has no terminator.
        DWORD size = 16;
        // A value too long for the limit is no setting: what a refused read leaves in the
        // buffer is not ours to parse.
        if (RegQueryValueExW(key, TEXT("Language"), nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &size) != ERROR_SUCCESS)
            text[0] = 0;
        RegCloseKey(key);
    }
    // A missing key, a refused read and an empty value all become 0x0409 here. The text is read as
    // hexadecimal without a prefix, so "0412" gives 0x0412.
    const WCHAR* setting = text[0] != 0 ? text : TEXT("0409");
    return static_cast<ULONG>(wcstol(setting, nullptr, 16));
}

CString CGlobalFunc::GetResourceLang() {
    return Lookup(kResourceLanguages, GetResourceLcid());
}

CString CGlobalFunc::GetHelpLangOnlyUseKVX7() {
    return Lookup(kHelpLanguages, GetResourceLcid());
}

// With the prefix "Main" and the setting 0407 the name is Lang\Main_DEU.dll. The result is null
// when the library cannot be loaded.
HINSTANCE CGlobalFunc::LoadLangResource(CString prefix) {
    CString name;
    name.Format(TEXT("Lang\\%s_%s.dll"), prefix.GetString(), GetResourceLang().GetString());
    return LoadLibraryW(name);
}

int CGlobalFunc::IsRTLReading() {
    if (s_rightToLeft != -1)
        return s_rightToLeft;
    // Only HEB and ARA count as right to left. A setting changed after the first call has no
    // effect on this answer.
    s_rightToLeft =
        GetResourceLang() == TEXT("HEB") ? 1 : (GetResourceLang() == TEXT("ARA") ? 1 : 0);
    return s_rightToLeft;
}
