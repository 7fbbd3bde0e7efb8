// globalfunc: the library's functions from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <GlobalFunc.h>
#include "commands.h"
#include "console.h"

namespace {

// Accepts a text only if it is a decimal number to its last character: "12a" leaves end at the "a"
// and fails. The empty text and a leading minus are refused separately, because strtoull would
// read them as 0 and as a wrapped huge value.
bool ParseNumber(const char* text, ULONGLONG& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text != 0 && *text != '-' && end != nullptr && *end == 0;
}

int Size(int count, char** arguments) {
    ULONGLONG size = 0;
    if (count != 1 || !ParseNumber(arguments[0], size))
        return 2;
    CString compact, spaced, megabytes;
    CGlobalFunc::GetSizeFromStr(size, compact);
    CGlobalFunc::GetSizeStrFromLONG(size, spaced);
    megabytes.Format(TEXT("%d"), CGlobalFunc::CalcMBfromByte(size));
    Print(TEXT("compact"), compact);
    Print(TEXT("spaced"), spaced);
    Print(TEXT("kilobytes"), CGlobalFunc::GetKBFromStr(size));
    Print(TEXT("megabytes"), megabytes);
    return 0;
}

// The second argument of FindFilename chooses between the two forms printed as file and name.
int Path(int count, char** arguments) {
    if (count != 1)
        return 2;
    CString path = FromArgument(arguments[0]);
    CString parent;
    CGlobalFunc::GetParentPath(path, parent, 0);
    Print(TEXT("file"), CGlobalFunc::FindFilename(path, 1));
    Print(TEXT("name"), CGlobalFunc::FindFilename(path, 0));
    Print(TEXT("extension"), CGlobalFunc::FindExtension(path));
    Print(TEXT("folder"), CGlobalFunc::FindFilesPath(path, 1));
    Print(TEXT("parent"), parent);
    return 0;
}

// Uses strtol, not ParseNumber, so that a negative time is let through. The same time is then
// printed once in each of the styles 0, 1 and 2.
int Date(int count, char** arguments) {
    if (count != 1)
        return 2;
    LONG time = static_cast<LONG>(std::strtol(arguments[0], nullptr, 10));
    for (int style = 0; style <= 2; ++style) {
        CString label;
        label.Format(TEXT("style %d"), style);
        Print(label, CGlobalFunc::SetLongTimeToString(time, style));
    }
    return 0;
}

// One hour is 36,000,000,000 units.
int Duration(int count, char** arguments) {
    ULONGLONG units = 0;
    if (count != 1 || !ParseNumber(arguments[0], units))
        return 2;
    CString text;
    CGlobalFunc::SetLongTimeToString(text, TEXT(":"), units);
    Print(text);
    return 0;
}

// The reverse of Duration. In spite of the name the result is in 100-ns units, so ninety seconds
// is 900,000,000.
int Seconds(int count, char** arguments) {
    if (count != 1)
        return 2;
    CString text;
    text.Format(TEXT("%llu"),
                CGlobalFunc::SetStringToLongTime(FromArgument(arguments[0]), TEXT(":")));
    Print(text);
    return 0;
}

// The first argument is the verb, the second the list, and the rest are identifiers. Each verb
// leaves its result in list, which is why one Print at the end serves them all.
int Identifiers(int count, char** arguments) {
    if (count < 2)
        return 2;
    CString verb = FromArgument(arguments[0]);
    CString list = FromArgument(arguments[1]);
    CUIntArray identifiers;
    for (int i = 2; i < count; ++i)
        identifiers.Add(static_cast<UINT>(std::strtoul(arguments[i], nullptr, 10)));
    if (verb == TEXT("add")) {
        CGlobalFunc::MakeKeywordIDAdd(identifiers, list);
    } else if (verb == TEXT("remove")) {
        CGlobalFunc::CheckKeywordID(identifiers, list);
    } else if (verb == TEXT("except") && count == 3) {
        // The test for exactly three arguments guarantees that identifiers has an element 0.
        list = CGlobalFunc::get_new_stringid_except(static_cast<int>(identifiers[0]), list);
    } else if (verb == TEXT("count") && count == 2) {
        // The count is taken before Format puts its text in place of the list.
        list.Format(TEXT("%d"), CGlobalFunc::get_id_count_fromstr(list));
    } else {
        return 2;
    }
    Print(list);
    return 0;
}

// Without arguments it prints nothing and still succeeds.
int Sort(int count, char** arguments) {
    CStringArray values;
    for (int i = 0; i < count; ++i)
        values.Add(FromArgument(arguments[i]));
    CGlobalFunc::sort_CStringArray(values);
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        Print(values[i]);
    return 0;
}

int Language(int count, char**) {
    if (count != 0)
        return 2;
    CString lcid;
    lcid.Format(TEXT("%lu"), CGlobalFunc::GetResourceLcid());
    Print(TEXT("lcid"), lcid);
    Print(TEXT("resource"), CGlobalFunc::GetResourceLang());
    Print(TEXT("help"), CGlobalFunc::GetHelpLangOnlyUseKVX7());
    Print(TEXT("rtl"), CGlobalFunc::IsRTLReading() ? TEXT("yes") : TEXT("no"));
    return 0;
}

// With a file it prints the two version numbers from that file's resource, and returns 1 if there
// is none; without one it prints the suite's versions and the system number.
int Version(int count, char** arguments) {
    if (count > 1)
        return 2;
    if (count == 1) {
        CString path = FromArgument(arguments[0]);
        VS_FIXEDFILEINFO record;
        // record starts uninitialised and is read only after this call succeeds.
        if (!CGlobalFunc::GetFileVersion(path.GetBuffer(), &record)) {
            std::fputs("no version resource\n", stderr);
            return 1;
        }
        CString file, product;
        // Each DWORD packs two 16-bit parts, the high one first: 0x00020005 in dwFileVersionMS
        // begins the text with "2.5".
        file.Format(TEXT("%u.%u.%u.%u"), HIWORD(record.dwFileVersionMS),
                    LOWORD(record.dwFileVersionMS), HIWORD(record.dwFileVersionLS),
                    LOWORD(record.dwFileVersionLS));
        product.Format(TEXT("%u.%u.%u.%u"), HIWORD(record.dwProductVersionMS),
                       LOWORD(record.dwProductVersionMS), HIWORD(record.dwProductVersionLS),
                       LOWORD(record.dwProductVersionLS));
        Print(TEXT("file"), file);
        Print(TEXT("product"), product);
        return 0;
    }
    CString package, program, system;
    CGlobalFunc::GetProgramVersion(package, program);
    system.Format(TEXT("%d"), CGlobalFunc::GetOperationSystemEnv());
    Print(TEXT("package"), package);
    Print(TEXT("program"), program);
    Print(TEXT("system"), system);
    return 0;
}

// run gets the arguments after the command's name and returns the exit status. The value 2 is
// reserved for bad usage, since main answers it with the usage line.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(int count, char** arguments);
};

// Each usage text begins with the command's own name, because main and Usage print it as it
// stands. Names must differ, as main runs the first match.
constexpr Command kCommands[] = {
    {"size", "size BYTES              the three size texts and the megabyte count", Size},
    {"path", "path PATH               the parts of a Windows path", Path},
    {"date", "date SECONDS            a calendar time in the three date styles", Date},
    {"duration", "duration UNITS          a play length of 100-ns units as h:mm:ss", Duration},
    {"seconds", "seconds TEXT            a play length text read back, in 100-ns units", Seconds},
    {"ids", "ids add|remove LIST N.. | ids except LIST N | ids count LIST", Identifiers},
    {"sort", "sort TEXT...            texts in ascending code-unit order", Sort},
    {"lang", "lang                    the suite's language and its codes", Language},
    {"version", "version [FILE]          the suite's versions and the system, or a file's",
     Version},
    {"import", "import SOURCE... [--into FOLDER] [--dry-run] [--json]  (see import --help)",
     Import},
    {"info", "info FILE... [--json]   type, sizes, streams and tags of media files", Info},
};

// Returns 2 so that main can pass the result straight on as its exit status.
int Usage() {
    std::fputs("usage: globalfunc COMMAND ARGUMENTS\n", stderr);
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    for (const Command& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0) {
            // argc is at least 2 here, so the count cannot be negative. For "globalfunc size 1024"
            // the command gets a count of 1 and "1024" as its first argument.
            int result = command.run(argc - 2, argv + 2);
            if (result == 2)
                std::fprintf(stderr, "usage: globalfunc %s\n", command.usage);
            return result;
        }
    }
    // Reached only when no name in the table matches.
    return Usage();
}
