#include <GlobalFunc.h>

namespace {

// Converts the whole zero-terminated input into a buffer sized for exactly that; when the
// conversion cannot size it, the output is left as it was.
void WideToNarrow(UINT codePage, const WCHAR* input, char* output) {
    int size = WideCharToMultiByte(codePage, 0, input, -1, nullptr, 0, nullptr, nullptr);
    if (size != 0)
        WideCharToMultiByte(codePage, 0, input, -1, output, size, nullptr, nullptr);
}

} // namespace

void CGlobalFunc::WCtoMB(const CString& text, char* output) {
    WideToNarrow(CP_ACP, text, output);
}

void CGlobalFunc::MBtoWC(const char* input, WCHAR* output) {
    if (input == nullptr) {
        output[0] = 0;
        return;
    }
    int units = MultiByteToWideChar(CP_ACP, 0, input, -1, nullptr, 0);
    if (units == 0) {
        output[0] = 0;
        return;
    }
    // The room announced is larger than needed; the conversion writes `units` units.
    MultiByteToWideChar(CP_ACP, 0, input, -1, output, 2 * units + 2);
}

void CGlobalFunc::UnicodeToUtf8(const WCHAR* input, char* output) {
    WideToNarrow(CP_UTF8, input, output);
}

void CGlobalFunc::Utf8ToUnicode(const char* input, WCHAR* output) {
    int units = MultiByteToWideChar(CP_UTF8, 0, input, -1, nullptr, 0);
    if (units == 0)
        return;
    MultiByteToWideChar(CP_UTF8, 0, input, -1, output, units);
    // Some systems let a lead byte just before the end swallow the terminator ("\xe0" then
    // the end): the result ends with one all the same, in the room a complete result takes.
    if (output[units - 1] != 0)
        output[units] = 0;
}

void CGlobalFunc::GetHanguleCount(const unsigned char* bytes, int length, int& count) {
    count = 0;
    for (int i = 0; i < length;) {
        if (bytes[i] <= 128) {
            ++i;
            continue;
        }
        if (i + 1 >= length)
            break; // a lead byte without its partner
        if (bytes[i + 1] > 128)
            ++count;
        i += 2;
    }
}

void CGlobalFunc::AssignStringToInt(CString& text, int* values) {
    if (values == nullptr || text.GetLength() != 4)
        return;
    for (int i = 0; i < 4; ++i) {
        WCHAR digit[2] = {text[i], 0};
        values[i] = _wtoi(digit);
    }
}

void CGlobalFunc::AssignIntToString(CString& text, int* values) {
    if (values == nullptr)
        return;
    text.Empty();
    for (int i = 0; i < 4; ++i)
        text.AppendFormat(TEXT("%d"), values[i]);
}
