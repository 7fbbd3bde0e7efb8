// Writes the tables that let the Linux platform convert code pages, change case and read digits
// as Windows does, by asking the running system for every answer:
//   nlsdump.exe FOLDER
// writes FOLDER\decode.inc, glyphs.inc, bestfit.inc, case.inc and digits.inc (rows of C++
// initialisers, sorted, each file headed by a comment saying what it holds).
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The code pages the Linux platform converts; those the running system lacks are left out.
constexpr UINT kPages[] = {437,   500,   737,   775,   850,   852,   855,   857,   860,   861,
                           862,   863,   864,   865,   866,   869,   874,   875,   932,   936,
                           949,   950,   1026,  1250,  1251,  1252,  1253,  1254,  1255,  1256,
                           1257,  1258,  1361,  10000, 10007, 20127, 20866, 20932, 21866, 28591,
                           28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};

class Table {
public:
    Table(const std::string& folder, const char* name, const char* header) {
        std::string path = folder + "\\" + name;
        m_file = std::fopen(path.c_str(), "w");
        if (m_file == nullptr) {
            std::fprintf(stderr, "nlsdump: cannot write %s\n", path.c_str());
            std::exit(1);
        }
        std::fprintf(m_file, "%s", header);
    }
    ~Table() { std::fclose(m_file); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    void Row(UINT page, unsigned from, unsigned to) {
        std::fprintf(m_file, "{%u, 0x%04X, 0x%04X},\n", page, from, to);
    }
    void Units(unsigned unit, unsigned upper, unsigned lower) {
        std::fprintf(m_file, "{0x%04X, 0x%04X, 0x%04X},\n", unit, upper, lower);
    }
    void Row(unsigned unit) { std::fprintf(m_file, "0x%04X,\n", unit); }
    void Page(UINT page) { std::fprintf(m_file, "%u,\n", page); }

private:
    std::FILE* m_file;
};

bool IsSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The bytes of one unit as a number (a lead byte in the high half), or -1 when the page holds
// no such character and `flags` leave no look-alike either.
long Encode(UINT page, DWORD flags, WCHAR unit) {
    char bytes[4];
    BOOL usedDefault = FALSE;
    int length =
        WideCharToMultiByte(page, flags, &unit, 1, bytes, sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 || length > 2 || usedDefault)
        return -1;
    long value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

WCHAR Decode(UINT page, DWORD flags, unsigned byte) {
    char narrow = static_cast<char>(byte);
    WCHAR unit = 0;
    return MultiByteToWideChar(page, flags, &narrow, 1, &unit, 1) == 1 ? unit : WCHAR(byte);
}

void DumpCodePages(const std::string& folder) {
    Table decode(folder, "decode.inc",
                 "// {code page, byte, unit}: MultiByteToWideChar(page, 0) of each byte of the\n"
                 "// single-byte pages, where the unit is not the byte's own value.\n");
    Table glyphs(folder, "glyphs.inc",
                 "// {code page, byte, unit}: the bytes MB_USEGLYPHCHARS reads as other units.\n");
    Table pages(folder, "pages.inc", "// The code pages that the other tables describe.\n");
    Table bestFit(folder, "bestfit.inc",
                  "// {code page, unit, bytes}: WideCharToMultiByte(page, 0) of each BMP unit\n"
                  "// the page holds no character for but replaces by a look-alike (double bytes\n"
                  "// with the lead byte high).\n");
    for (UINT page : kPages) {
        CPINFO info;
        if (!GetCPInfo(page, &info)) {
            std::fprintf(stderr, "nlsdump: code page %u left out\n", page);
            continue;
        }
        pages.Page(page);
        if (info.MaxCharSize == 1) {
            for (unsigned byte = 0; byte < 256; ++byte) {
                WCHAR unit = Decode(page, 0, byte);
                WCHAR glyph = Decode(page, MB_USEGLYPHCHARS, byte);
                if (unit != byte)
                    decode.Row(page, byte, unit);
                if (glyph != unit)
                    glyphs.Row(page, byte, glyph);
            }
        }
        for (unsigned unit = 0; unit < 0x10000; ++unit) {
            if (IsSurrogate(unit))
                continue;
            long fitted = Encode(page, 0, static_cast<WCHAR>(unit));
            if (fitted >= 0 && Encode(page, WC_NO_BEST_FIT_CHARS, static_cast<WCHAR>(unit)) < 0)
                bestFit.Row(page, unit, static_cast<unsigned>(fitted));
        }
    }
}

WCHAR Mapped(DWORD(WINAPI* map)(LPWSTR, DWORD), unsigned unit) {
    WCHAR text = static_cast<WCHAR>(unit);
    map(&text, 1);
    return text;
}

void DumpCase(const std::string& folder) {
    Table table(folder, "case.inc",
                "// {unit, upper, lower}: CharUpperBuffW and CharLowerBuffW of each BMP unit that\n"
                "// either changes.\n");
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        if (IsSurrogate(unit))
            continue;
        WCHAR upper = Mapped(CharUpperBuffW, unit);
        WCHAR lower = Mapped(CharLowerBuffW, unit);
        if (upper != unit || lower != unit)
            table.Units(unit, upper, lower);
    }
}

// The value _wtoi gives a unit as a digit, or -1 when it is none: "1" and the unit read
// together give 10 plus the digit.
int DigitValue(unsigned unit) {
    WCHAR text[] = {L'1', static_cast<WCHAR>(unit), 0};
    int value = _wtoi(text);
    return value >= 10 && value <= 19 ? value - 10 : -1;
}

void DumpDigits(const std::string& folder) {
    Table table(folder, "digits.inc",
                "// The zero of each run of ten units that _wtoi and wcstol read as the decimal\n"
                "// digits 0 to 9.\n");
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        if (DigitValue(unit) != 0)
            continue;
        bool run = unit + 9 < 0x10000;
        for (int digit = 1; run && digit <= 9; ++digit)
            run = DigitValue(unit + digit) == digit;
        if (!run) {
            std::fprintf(stderr, "nlsdump: U+%04X reads as 0 but starts no run of ten\n", unit);
            continue;
        }
        table.Row(unit);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nlsdump FOLDER\n");
        return 2;
    }
    DumpCodePages(argv[1]);
    DumpCase(argv[1]);
    DumpDigits(argv[1]);
    return 0;
}
