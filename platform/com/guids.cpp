// The system's interface identifiers and the text form of identifiers.
#include <objbase.h>
#include <strmif.h>
#include <windows.h>
#include "text.h"

// Defines identifier constants and converts identifiers between their binary form and the
// 38-character braced text. StringFromGUID2 takes the bytes from TextOrder and writes them as
// digits; CLSIDFromString goes back through ParseBraced, or through LookUpProgId for text without
// an opening brace, and the registry value found there passes through ParseBraced too. Writer and
// parser share kGuidLength and IsDashPosition, so a change to either shifts both alike.
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMediaFilter = {
    0x56A86899, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IBaseFilter = {
    0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IFileSourceFilter = {
    0x56A868A6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

namespace {

// Two braces, four dashes and 32 hexadecimal digits.
constexpr int kGuidLength = 38; // without the terminating zero

// The identifier's 16 bytes in the order the text shows them.
void TextOrder(const GUID& guid, BYTE bytes[16]) {
    // The integer fields go out highest byte first whatever the machine's byte order: a Data1 of
    // 0x56A86899 becomes 56 A8 68 99.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(guid.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<BYTE>(guid.Data2 >> 8);
    bytes[5] = static_cast<BYTE>(guid.Data2);
    bytes[6] = static_cast<BYTE>(guid.Data3 >> 8);
    bytes[7] = static_cast<BYTE>(guid.Data3);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.Data4[i];
}

// Positions of the dashes inside the braces, counted from the opening brace.
bool IsDashPosition(int i) {
    return i == 9 || i == 14 || i == 19 || i == 24;
}

// Writes guid only once the whole text has matched, so a failed parse leaves it alone.
bool ParseBraced(LPCOLESTR text, GUID& guid) {
    if (text[0] != u'{')
        return false;
    BYTE bytes[16];
    int byte = 0;
    for (int i = 1; i < kGuidLength - 1; ++i) {
        if (IsDashPosition(i)) {
            if (text[i] != u'-')
                return false;
            continue;
        }
        int high = platform::HexDigitValue(text[i]);
        // A zero is no digit, so the second unit is read only when the first did not end the text.
        int low = high < 0 ? -1 : platform::HexDigitValue(text[i + 1]);
        if (low < 0)
            return false;
        bytes[byte++] = static_cast<BYTE>(high << 4 | low);
        ++i;
    }
    if (text[kGuidLength - 1] != u'}' || text[kGuidLength] != 0)
        return false;
    guid.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    guid.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

// The class a ProgID names: the default value of HKEY_CLASSES_ROOT\<ProgID>\CLSID.
bool LookUpProgId(LPCOLESTR progId, GUID& guid) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, progId, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    WCHAR text[kGuidLength + 2] = {}; // room for a value stored without its zero
    DWORD type = REG_NONE;
    // The last unit is kept from the query and stays zero. That offers 78 bytes, just enough for
    // 38 characters and their zero; a longer value fails the query.
    DWORD size = sizeof text - sizeof(WCHAR);
    HKEY classKey;
    bool found = false;
    if (RegOpenKeyExW(key, u"CLSID", 0, KEY_QUERY_VALUE, &classKey) == ERROR_SUCCESS) {
        found = RegQueryValueExW(classKey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text),
                                 &size) == ERROR_SUCCESS &&
                type == REG_SZ && ParseBraced(text, guid);
        RegCloseKey(classKey);
    }
    RegCloseKey(key);
    return found;
}

} // namespace

int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
    if (buffer == nullptr || size <= kGuidLength)
        return 0;
    static const char digits[] = "0123456789ABCDEF";
    BYTE bytes[16];
    TextOrder(guid, bytes);
    int byte = 0;
    buffer[0] = u'{';
    for (int i = 1; i < kGuidLength - 1; ++i) {
        if (IsDashPosition(i)) {
            buffer[i] = u'-';
            continue;
        }
        // The index moves here and again in the loop header, two characters for each byte.
        buffer[i++] = static_cast<WCHAR>(digits[bytes[byte] >> 4]);
        buffer[i] = static_cast<WCHAR>(digits[bytes[byte++] & 0xF]);
    }
    buffer[kGuidLength - 1] = u'}';
    buffer[kGuidLength] = 0;
    return kGuidLength + 1;
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (clsid == nullptr)
        return E_INVALIDARG;
    if (text == nullptr) {
        *clsid = GUID_NULL;
        return S_OK;
    }
    // Parsed into a local so that *clsid keeps its value when the text is refused.
    GUID parsed;
    bool braced = true;
    // Ends up false when the text stops within its first 38 units. A longer ProgID passes this
    // test, fails ParseBraced at its first character and still reaches the registry; text that
    // opens with a brace is never looked up there.
    for (int i = 0; i < kGuidLength && braced; ++i)
        braced = text[i] != 0;
    if ((braced && ParseBraced(text, parsed)) || (text[0] != u'{' && LookUpProgId(text, parsed))) {
        *clsid = parsed;
        return S_OK;
    }
    return CO_E_CLASSSTRING;
}
