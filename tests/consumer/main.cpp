/*
 * Calls two CGlobalFunc functions and prints each result on its own line as UTF-8, returning 0
 * whatever the results are.
 */
#include <cstdio>
#include <windows.h>
#include <GlobalFunc.h>

namespace {

void Print(const CString& text) {
    char utf8[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
}

} // namespace

int main() {
    Print(CGlobalFunc::FindFilename(TEXT("C:\\Pictures\\beach.jpg"), 0));
    CString size;
    CGlobalFunc::GetSizeStrFromLONG(5000000000ULL, size);
    Print(size);
    return 0;
}
