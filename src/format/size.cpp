#include <iterator>
#include <GlobalFunc.h>

namespace {

constexpr ULONGLONG kKilo = 1024;
constexpr ULONGLONG kMega = kKilo * 1024;
constexpr ULONGLONG kGiga = kMega * 1024;

struct UnitFormats {
    const WCHAR* compact;
    const WCHAR* spaced;
};

// K, M, G, T; there is no byte unit and nothing beyond T.
constexpr UnitFormats kUnits[] = {
    {TEXT("%.02fK"), TEXT("%.0f KB")},
    {TEXT("%.02fM"), TEXT("%.0f MB")},
    {TEXT("%.02fG"), TEXT("%.02f GB")},
    {TEXT("%.02fT"), TEXT("%.02f TB")},
};

CString Scaled(ULONGLONG size, bool spaced) {
    double value = static_cast<double>(size) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    if (unit >= std::size(kUnits))
        return TEXT("unknown");
    // Narrowed to single precision before formatting; this can change the last digit.
    double narrowed = static_cast<float>(value);
    CString text;
    text.Format(spaced ? kUnits[unit].spaced : kUnits[unit].compact, narrowed);
    return text;
}

CString GroupThousands(int number) {
    CString digits;
    digits.Format(TEXT("%d"), number);
    for (int at = digits.GetLength() - 3; at > (digits[0] == TEXT('-') ? 1 : 0); at -= 3)
        digits.Insert(at, TEXT(','));
    return digits;
}

} // namespace

void CGlobalFunc::GetSizeFromStr(ULONGLONG size, CString& text) {
    text = Scaled(size, false);
}

void CGlobalFunc::GetSizeStrFromLONG(ULONGLONG size, CString& text) {
    text = Scaled(size, true);
}

CString CGlobalFunc::GetKBFromStr(ULONGLONG size) {
    if (size < kMega) {
        int kilobytes = static_cast<int>((size + kKilo - 1) / kKilo);
        return GroupThousands(kilobytes) + TEXT(" KB");
    }
    CString compact;
    GetSizeFromStr(size, compact);
    if (size < kGiga) {
        compact.Remove(TEXT('M'));
        return compact + TEXT(" MB");
    }
    // From 1 T on the compact form carries a T (or reads "unknown"); those read "x.xx TB".
    if (compact.Remove(TEXT('G')) > 0)
        return compact + TEXT(" GB");
    if (compact.Remove(TEXT('T')) > 0)
        return compact + TEXT(" TB");
    return compact;
}

int CGlobalFunc::CalcMBfromByte(ULONGLONG size) {
    return static_cast<int>(size / kMega + (size % kMega != 0 ? 1 : 0));
}
