// reg: the registry from the command line, with the syntax of Windows' reg.exe.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
#include "hostpath.h"
#include "keys.h"
#include "regfile.h"
#include "text.h"

using platform::FromUtf8;
using platform::ToUtf8;
using reg::KeyName;
using reg::ParseKey;
using reg::SameText;
using reg::Value;

namespace {

// Add, Delete, Import and Export end with this line on success; Query prints only what it found.
const char kDone[] = "The operation completed successfully.";
const char kNotFound[] =
    "ERROR: The system was unable to find the specified registry key or value.";

struct TypeName {
    DWORD type;
    const char* name;
};

// Read in both directions: TypeText turns a number into a name for printing, TypeFromName turns
// the argument of /t into a number. A type added here is accepted by Add at once, but DataFor
// encodes it as null-terminated text unless it also gets a case there.
const TypeName kTypes[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::string TypeText(DWORD type) {
    for (const TypeName& entry : kTypes)
        if (entry.type == type)
            return entry.name;
    // A type outside the table is shown as its number, so 8 prints as "0x8"; TypeFromName does not
    // read that form back. The longest result is "0x", eight digits and the terminator, 11 of the
    // 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", type);
    return text;
}

std::optional<DWORD> TypeFromName(const std::u16string& name) {
    for (const TypeName& entry : kTypes)
        if (SameText(name, FromUtf8(entry.name)))
            return entry.type;
    return std::nullopt;
}

// Hands `code` back so that a caller can report and leave in one statement. The commands return it
// to main, where it becomes the exit status of the process.
int Fail(const std::string& message, int code = 1) {
    std::cerr << message << "\n";
    return code;
}

int Syntax(const char* command) {
    std::cerr << "ERROR: Invalid syntax.\nType \"REG " << command << " /?\" for usage.\n";
    return 1;
}

// Words a failed registry call and gives the exit status. Callers rule out ERROR_SUCCESS first,
// since a code without its own wording, zero included, is reported here as a failure.
int Status(LSTATUS status) {
    if (status == ERROR_FILE_NOT_FOUND)
        return Fail(kNotFound);
    if (status == ERROR_ACCESS_DENIED)
        return Fail("ERROR: Access is denied.");
    return Fail("ERROR: The registry operation failed (error " + std::to_string(status) + ").");
}

// Only the first character of the answer counts, so "y", "Yes" and "yep" all agree. An empty line
// or the end of the input means no, so a script that gives no input and leaves out /f or /y
// cancels instead of overwriting or deleting.
bool Confirm(const std::string& question) {
    std::cout << question << " (Yes/No)? " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// The switches of a command: "/v NAME", "/ve", "/f" and the like, in any case.
struct Switches {
    // Holds the key and file names in the order given, and also arguments that look like switches
    // but are not known to the command.
    std::vector<std::u16string> positional;
    // The name as typed, without its slash or dash, and its argument; flags have nullopt there.
    std::vector<std::pair<std::u16string, std::optional<std::u16string>>> given;

    bool Has(std::u16string_view name) const {
        for (const auto& entry : given)
            if (SameText(entry.first, name))
                return true;
        return false;
    }
    // The first match wins when a switch is repeated. The result is nullopt both for a switch that
    // was not given and for a flag that was, so callers use Has where the difference matters.
    std::optional<std::u16string> Value(std::u16string_view name) const {
        for (const auto& entry : given)
            if (SameText(entry.first, name))
                return entry.second;
        return std::nullopt;
    }
};

// False when a switch lacks its argument.
bool ParseSwitches(int count, char** arguments, std::initializer_list<const char*> flags,
                   std::initializer_list<const char*> withValue, Switches& switches) {
    for (int i = 0; i < count; ++i) {
        std::u16string argument = FromUtf8(arguments[i]);
        // A lone "/" or "-" is too short to name a switch and counts as positional.
        if (argument.size() < 2 || (argument[0] != u'/' && argument[0] != u'-')) {
            switches.positional.push_back(argument);
            continue;
        }
        std::u16string name = argument.substr(1);
        // An unknown switch is not refused here but ends up among the positional arguments, where
        // the command's check of their number catches it: "query HKCU\A /z" has two instead of one
        // and gets the syntax message.
        bool known = false;
        for (const char* flag : flags)
            if (SameText(name, FromUtf8(flag))) {
                switches.given.emplace_back(name, std::nullopt);
                known = true;
            }
        for (const char* option : withValue)
            if (SameText(name, FromUtf8(option))) {
                // The next argument is taken as it stands, even if it looks like a switch: "/d -5"
                // gives the data "-5", and "/v /f" names a value "/f" without setting the flag.
                // The increment leaves `i` on the argument just used, so the outer loop goes on
                // after it.
                if (++i >= count)
                    return false;
                switches.given.emplace_back(name, FromUtf8(arguments[i]));
                known = true;
            }
        // Not a switch: on Linux a path may start with a slash.
        if (!known)
            switches.positional.push_back(argument);
    }
    return true;
}

// Joins bytes in pairs, low byte first, so 41 00 becomes U+0041. An odd byte at the end is
// dropped, because registry data is free to have any length whatever its type says.
std::u16string Units(const std::string& data) {
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                      static_cast<unsigned char>(data[i + 1]) << 8);
    return text;
}

// Gives the data as Query shows it. The type alone does not decide the form: a number whose data
// has the wrong size falls through to the plain hexadecimal bytes at the end, as do binary data
// and types without a case of their own.
std::string DataText(DWORD type, const std::string& data) {
    char buffer[32];
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The text stops at the first null, so the stored terminator and anything after it are not
        // printed. Without a null, find gives npos and substr keeps the whole text.
        std::u16string text = Units(data);
        return ToUtf8(text.substr(0, text.find(u'\0')));
    }
    if (type == REG_MULTI_SZ) {
        std::u16string text = Units(data), joined;
        // The nulls at the end close the last string and the list, so they go first; those left
        // separate strings and are shown as a backslash and a zero. The strings "a" and "b",
        // stored as a, null, b, null, null, print as a\0b, which Add reads back with its default
        // separator.
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        for (char16_t c : text)
            joined += c == 0 ? std::u16string(u"\\0") : std::u16string(1, c);
        return ToUtf8(joined);
    }
    if (type == REG_DWORD && data.size() == 4) {
        DWORD number;
        // Copied out because the bytes of a string carry no promise of alignment for a wider type.
        std::memcpy(&number, data.data(), 4);
        std::snprintf(buffer, sizeof buffer, "0x%x", number);
        return buffer;
    }
    if (type == REG_QWORD && data.size() == 8) {
        ULONGLONG number;
        std::memcpy(&number, data.data(), 8);
        std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(number));
        return buffer;
    }
    std::string hex;
    for (unsigned char byte : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        hex += buffer;
    }
    return hex;
}

// The default value is the one with an empty name, and is printed under a name of its own.
void PrintValue(const Value& value) {
    std::string name = value.name.empty() ? "(Default)" : ToUtf8(value.name);
    std::cout << "    " << name << "    " << TypeText(value.type) << "    "
              << DataText(value.type, value.data) << "\n";
}

// Reports why a walk over the registry stopped and gives the exit status.
int WalkFailed(const reg::WalkFailure& failure) {
    std::string key = ToUtf8(failure.key);
    // A text in `what` says more than a number, so the status is printed only when there is none.
    if (!failure.what.empty())
        return Fail("ERROR: " + key + ": " + failure.what + ".");
    return Fail("ERROR: " + key + " could not be read (error " + std::to_string(failure.status) +
                ").");
}

// One key's block; with `recursive` the blocks of every key below it follow.
int PrintKey(HKEY top, const std::u16string& topName, bool recursive) {
    reg::WalkFailure failure;
    // Walk calls this for the keys it visits and gets the status back; a failure to read the
    // values therefore ends the walk and reaches WalkFailed through `failure`.
    auto print = [recursive](HKEY key, const std::u16string& fullName,
                             const std::vector<std::u16string>& subKeys) {
        std::vector<Value> values;
        // The values are read before the key's name is printed, so a key that cannot be read
        // leaves no half-finished block in the output.
        if (LSTATUS status = reg::ReadValues(key, values); status != ERROR_SUCCESS)
            return status;
        std::cout << ToUtf8(fullName) << "\n";
        bool hasDefault = false;
        for (const Value& value : values)
            hasDefault = hasDefault || value.name.empty();
        // A default value that was never set is not among the values read, so its line is written
        // here.
        if (!hasDefault)
            std::cout << "    (Default)    REG_SZ    (value not set)\n";
        for (const Value& value : values)
            PrintValue(value);
        std::cout << "\n";
        // Without recursion the subkeys are only listed by full name. With it they get blocks of
        // their own, and listing them here too would show them twice.
        if (!recursive)
            for (const std::u16string& name : subKeys)
                std::cout << ToUtf8(fullName + u"\\" + name) << "\n";
        // The cast gives this return the same type as `return status` above; a lambda without a
        // declared return type needs them to agree.
        return LSTATUS(ERROR_SUCCESS);
    };
    return reg::Walk(top, topName, recursive, print, failure) ? 0 : WalkFailed(failure);
}

int Query(int count, char** arguments) {
    Switches switches;
    // /v and /ve both choose a single value, so giving them together is a syntax error.
    if (!ParseSwitches(count, arguments, {"ve", "s"}, {"v"}, switches) ||
        switches.positional.size() != 1 || (switches.Has(u"v") && switches.Has(u"ve")))
        return Syntax("QUERY");
    std::optional<KeyName> name = ParseKey(switches.positional[0]);
    if (!name)
        return Fail("ERROR: Invalid key name.");
    HKEY key = nullptr;
    if (LSTATUS status = RegOpenKeyExW(name->root->key, name->path.c_str(), 0, KEY_READ, &key);
        status != ERROR_SUCCESS)
        return Status(status);
    std::cout << "\n";
    int result = 0;
    if (switches.Has(u"v") || switches.Has(u"ve")) {
        // With /ve there is no /v argument, so the name becomes empty, which is how the registry
        // addresses the default value.
        std::u16string valueName = switches.Value(u"v").value_or(u"");
        DWORD type = 0, size = 0;
        // Asked twice: without a buffer the call reports only the type and the size in bytes, and
        // the second call fills a string of that size. If the first fails, the second is skipped
        // and its status is the one reported.
        LSTATUS status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
        std::string data(size, '\0');
        if (status == ERROR_SUCCESS)
            status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_SUCCESS) {
            std::cout << ToUtf8(name->Full()) << "\n";
            PrintValue({valueName, type, data});
            std::cout << "\n";
        } else {
            // Recorded instead of returned, so that the key is still closed below.
            result = Status(status);
        }
    } else {
        result = PrintKey(key, name->Full(), switches.Has(u"s"));
    }
    RegCloseKey(key);
    return result;
}

// Turns the text of /d into the bytes stored for `type`, or nullopt when it does not fit the type.
// A missing /d arrives as empty text: that is an error for the number types, no bytes at all for
// REG_BINARY, and just a terminator for the text types.
std::optional<std::string> DataFor(DWORD type, const std::u16string& text, char16_t separator) {
    auto number = [&](ULONGLONG limit) -> std::optional<ULONGLONG> {
        std::string digits = ToUtf8(text);
        char* end = nullptr;
        // Base 16 needs a digit after the prefix: "0x" alone is read in base 10, stops at the x
        // and is refused. Naming base 10 otherwise keeps a leading zero from meaning octal, so
        // "010" is ten.
        bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
        // strtoull sets errno when the number overflows but does not clear it on success, so an
        // older error would make a good number look bad.
        errno = 0;
        ULONGLONG value = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
        // The minus is refused because strtoull would wrap it: "-1" would turn into
        // 0xFFFFFFFFFFFFFFFF and pass the limit for REG_QWORD. The test of `end` refuses trailing
        // characters, as in "12x".
        if (digits.empty() || digits[0] == '-' || *end != 0 || errno != 0 || value > limit)
            return std::nullopt;
        return value;
    };
    // Low byte first, the order that Units reads back.
    auto bytes = [](std::u16string_view units) {
        std::string out;
        for (char16_t c : units) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    };
    switch (type) {
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        std::optional<ULONGLONG> value = number(0xFFFFFFFF);
        if (!value)
            return std::nullopt;
        DWORD word = static_cast<DWORD>(*value);
        // The bytes are taken from memory below, so on a little-endian machine the swap puts the
        // high byte first: 0x12345678 is stored as 12 34 56 78 instead of 78 56 34 12.
        if (type == REG_DWORD_BIG_ENDIAN)
            word = __builtin_bswap32(word);
        return std::string(reinterpret_cast<const char*>(&word), 4);
    }
    case REG_QWORD: {
        std::optional<ULONGLONG> value = number(~0ULL);
        if (!value)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(&*value), 8);
    }
    case REG_BINARY: {
        std::string digits = ToUtf8(text), out;
        // An odd number of digits gets a leading zero, so "ABC" is read as "0ABC" and gives the
        // bytes 0A BC.
        if (digits.size() % 2 != 0)
            digits = "0" + digits;
        for (size_t i = 0; i < digits.size(); i += 2) {
            char* end = nullptr;
            std::string pair = digits.substr(i, 2);
            long value = std::strtol(pair.c_str(), &end, 16);
            // strtol by itself would accept a space or a sign in front, as in "+5", so the first
            // character is checked to be a digit. A bad second character, as in "5g", shows in
            // `end`.
            if (*end != 0 || !std::isxdigit(static_cast<unsigned char>(pair[0])))
                return std::nullopt;
            out += static_cast<char>(value);
        }
        return out;
    }
    case REG_MULTI_SZ: {
        std::u16string joined;
        std::u16string_view rest(text);
        // Without /s the strings are separated by two typed characters, a backslash and a zero,
        // not by a real null, which a command line argument cannot hold.
        std::u16string mark = separator != 0 ? std::u16string(1, separator) : u"\\0";
        while (!rest.empty()) {
            size_t at = rest.find(mark);
            // Each string gets its own null and one more closes the list: a\0b becomes a, null, b,
            // null, null. When no separator is left, `at` is npos, so substr takes the rest and
            // the loop ends. A separator at the very end adds no empty string.
            joined += rest.substr(0, at);
            joined += u'\0';
            rest = at == std::u16string_view::npos ? std::u16string_view()
                                                   : rest.substr(at + mark.size());
        }
        return bytes(joined + u'\0');
    }
    // REG_SZ, REG_EXPAND_SZ and the remaining types of the table are stored as the text with its
    // terminator.
    default:
        return bytes(text + u'\0');
    }
}

int Add(int count, char** arguments) {
    Switches switches;
    if (!ParseSwitches(count, arguments, {"ve", "f"}, {"v", "t", "s", "d"}, switches) ||
        switches.positional.size() != 1 || (switches.Has(u"v") && switches.Has(u"ve")))
        return Syntax("ADD");
    std::optional<KeyName> name = ParseKey(switches.positional[0]);
    if (!name)
        return Fail("ERROR: Invalid key name.");
    DWORD type = REG_SZ;
    if (auto typeName = switches.Value(u"t")) {
        std::optional<DWORD> known = TypeFromName(*typeName);
        if (!known)
            return Fail("ERROR: Invalid type.");
        type = *known;
    }
    // Empty when /s is missing; it is passed on as 0, which makes DataFor use its default
    // separator.
    std::u16string separator = switches.Value(u"s").value_or(u"");
    if (separator.size() > 1)
        return Syntax("ADD");
    // Converted before the key is created, so that a bad type or bad data leaves no new key
    // behind.
    std::optional<std::string> data =
        DataFor(type, switches.Value(u"d").value_or(u""), separator.empty() ? 0 : separator[0]);
    if (!data)
        return Syntax("ADD");
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise. Without /v or /ve this is all the
    // command does to the registry: the data is still checked above but not stored.
    if (LSTATUS status = RegCreateKeyExW(name->root->key, name->path.c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
        status != ERROR_SUCCESS)
        return Status(status);
    LSTATUS status = ERROR_SUCCESS;
    if (switches.Has(u"v") || switches.Has(u"ve")) {
        std::u16string valueName = switches.Value(u"v").value_or(u"");
        bool exists = RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, nullptr,
                                       nullptr) == ERROR_SUCCESS;
        std::string shown = valueName.empty() ? "(Default)" : ToUtf8(valueName);
        // The question comes up only for a value that exists, and so for a key that was there
        // before; refusing it leaves the registry as it was.
        if (exists && !switches.Has(u"f") && !Confirm("Value " + shown + " exists, overwrite")) {
            RegCloseKey(key);
            return Fail("The operation was cancelled by the user.", 1);
        }
        status = RegSetValueExW(key, valueName.c_str(), 0, type,
                                reinterpret_cast<const BYTE*>(data->data()),
                                static_cast<DWORD>(data->size()));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return Status(status);
    std::cout << kDone << "\n";
    return 0;
}

int Delete(int count, char** arguments) {
    Switches switches;
    // The three tests add up as 0 or 1 each, so a sum above 1 means that more than one of /v, /ve
    // and /va was given.
    if (!ParseSwitches(count, arguments, {"ve", "va", "f"}, {"v"}, switches) ||
        switches.positional.size() != 1 ||
        switches.Has(u"v") + switches.Has(u"ve") + switches.Has(u"va") > 1)
        return Syntax("DELETE");
    std::optional<KeyName> name = ParseKey(switches.positional[0]);
    if (!name)
        return Fail("ERROR: Invalid key name.");
    HKEY key = nullptr;
    // Opened even when the whole key is to go, so that a missing key or missing access is reported
    // before the user is asked anything.
    if (LSTATUS status =
            RegOpenKeyExW(name->root->key, name->path.c_str(), 0, KEY_ALL_ACCESS, &key);
        status != ERROR_SUCCESS)
        return Status(status);
    bool force = switches.Has(u"f");
    LSTATUS status = ERROR_SUCCESS;
    std::string full = ToUtf8(name->Full());
    if (switches.Has(u"v") || switches.Has(u"ve")) {
        std::u16string valueName = switches.Value(u"v").value_or(u"");
        std::string shown = valueName.empty() ? "(Default)" : ToUtf8(valueName);
        // ERROR_CANCELLED marks a refusal by the user. It passes through the shared RegCloseKey
        // below and is told apart from registry errors only after that.
        if (!force && !Confirm("Delete the registry value " + shown))
            status = ERROR_CANCELLED;
        else
            status = RegDeleteValueW(key, valueName.c_str());
    } else if (switches.Has(u"va")) {
        if (!force && !Confirm("Delete all values under the registry key " + full))
            status = ERROR_CANCELLED;
        // All names are collected before the first deletion, so that deleting does not disturb the
        // enumeration. After a failure the remaining values are left alone, while those already
        // deleted stay deleted.
        std::vector<Value> values;
        if (status == ERROR_SUCCESS)
            status = reg::ReadValues(key, values);
        for (const Value& value : values)
            if (status == ERROR_SUCCESS)
                status = RegDeleteValueW(key, value.name.c_str());
    } else if (!force && !Confirm("Permanently delete the registry key " + full)) {
        status = ERROR_CANCELLED;
    } else {
        // Deletes by path from the root and not through `key`: given a subkey's name,
        // RegDeleteTreeW removes that subkey as well as what is below it, while a handle alone
        // would only be emptied.
        status = RegDeleteTreeW(name->root->key, name->path.c_str());
    }
    RegCloseKey(key);
    if (status == ERROR_CANCELLED)
        return Fail("The operation was cancelled by the user.");
    if (status != ERROR_SUCCESS)
        return Status(status);
    std::cout << kDone << "\n";
    return 0;
}

std::optional<std::string> HostFile(const std::u16string& name) {
    std::optional<platform::HostPath> path = platform::ToHostPath(name.c_str());
    return path ? std::optional<std::string>(path->host) : std::nullopt;
}

int Import(int count, char** arguments) {
    // Takes no switches, so the argument is used as a file name even if it starts with a slash or
    // a dash.
    if (count != 1)
        return Syntax("IMPORT");
    std::optional<std::string> host = HostFile(FromUtf8(arguments[0]));
    // Binary mode keeps the bytes as they are; the parser works out the encoding itself and needs
    // them unchanged.
    std::ifstream in(host.value_or(""), std::ios::binary);
    if (!host || !in)
        return Fail("ERROR: Error opening the file. There may be a disk or file system error.");
    // The parentheses around the first iterator keep this from being read as the declaration of a
    // function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<reg::Operation> operations;
    std::string where;
    // The whole file is parsed before anything is applied, so a syntax error on its last line
    // still leaves the registry untouched.
    if (!reg::Parse(bytes, operations, where))
        return Fail("ERROR: The specified file is not a registry file (" + where +
                    "). You can import only registry files.");
    // Applied in file order, since a value may depend on a key created earlier in the file. There
    // is no rollback: when one operation fails, those before it remain.
    for (const reg::Operation& operation : operations)
        if (LSTATUS status = reg::Apply(operation); status != ERROR_SUCCESS)
            return Status(status);
    std::cout << kDone << "\n";
    return 0;
}

bool HasLineBreak(std::u16string_view name) {
    return name.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// The file's text for `top` and every key below it. A name holding a line break cannot be
// written (the format has no escape for names), so the export stops rather than write a file
// that cannot be read back.
bool ExportTree(HKEY top, const std::u16string& topName, std::u16string& out,
                reg::WalkFailure& failure) {
    // Appends one block per key: its line, its values and a blank line. On failure `out` keeps the
    // blocks written so far, so the caller must discard it when ExportTree returns false.
    auto write = [&](HKEY key, const std::u16string& fullName,
                     const std::vector<std::u16string>&) -> LSTATUS {
        std::vector<Value> values;
        if (LSTATUS status = reg::ReadValues(key, values); status != ERROR_SUCCESS)
            return status;
        if (HasLineBreak(fullName))
            return ERROR_INVALID_DATA;
        out += reg::FormatKey(fullName);
        for (const Value& value : values) {
            if (HasLineBreak(value.name))
                return ERROR_INVALID_DATA;
            out += reg::FormatValue(value.name, value.type, value.data);
        }
        out += u"\r\n";
        return ERROR_SUCCESS;
    };
    if (reg::Walk(top, topName, true, write, failure))
        return true;
    // Replaces the bare error number with a text that WalkFailed can print. An explanation that is
    // already there is kept.
    if (failure.status == ERROR_INVALID_DATA && failure.what.empty())
        failure.what = "a key or value name holds a line break, which a registry file cannot hold";
    return false;
}

int Export(int count, char** arguments) {
    Switches switches;
    if (!ParseSwitches(count, arguments, {"y"}, {}, switches) || switches.positional.size() != 2)
        return Syntax("EXPORT");
    std::optional<KeyName> name = ParseKey(switches.positional[0]);
    if (!name)
        return Fail("ERROR: Invalid key name.");
    std::optional<std::string> host = HostFile(switches.positional[1]);
    if (!host)
        return Fail("ERROR: Error opening the file. There may be a disk or file system error.");
    HKEY key = nullptr;
    if (LSTATUS status = RegOpenKeyExW(name->root->key, name->path.c_str(), 0, KEY_READ, &key);
        status != ERROR_SUCCESS)
        return Status(status);
    // The text is built completely in memory and the key closed before the file is opened for
    // writing, so an export that fails halfway does not damage an existing file.
    std::u16string text = std::u16string(reg::kHeader) + u"\r\n\r\n";
    reg::WalkFailure failure;
    bool complete = ExportTree(key, name->Full(), text, failure);
    RegCloseKey(key);
    if (!complete)
        return WalkFailed(failure);
    // Being able to open the file for reading is the test for its existence. The question must
    // come before the next step, because opening with trunc empties the file.
    if (std::ifstream(*host) && !switches.Has(u"y") &&
        !Confirm("File " + ToUtf8(switches.positional[1]) + " already exists. Overwrite"))
        return Fail("The operation was cancelled by the user.");
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out << reg::ToFileBytes(text);
    // Flushing forces the buffered bytes out, so that a full disk, for example, is noticed here
    // and not after success has been reported.
    if (!out.flush())
        return Fail("ERROR: Error opening the file. There may be a disk or file system error.");
    std::cout << kDone << "\n";
    return 0;
}

struct Command {
    const char* name;
    const char* usage;
    // Gets the arguments after the verb and returns the exit status: 0 for success, 1 for failure.
    int (*run)(int count, char** arguments);
};

// main looks up the verb here and Usage prints the lines in this order, so a new command needs
// only its function and an entry.
const Command kCommands[] = {
    {"query", "REG QUERY KeyName [/v ValueName | /ve] [/s]", Query},
    {"add", "REG ADD KeyName [/v ValueName | /ve] [/t Type] [/s Separator] [/d Data] [/f]", Add},
    {"delete", "REG DELETE KeyName [/v ValueName | /ve | /va] [/f]", Delete},
    {"import", "REG IMPORT FileName", Import},
    {"export", "REG EXPORT KeyName FileName [/y]", Export},
};

int Usage() {
    std::cerr << "REG Operation [Parameter List]\n\n";
    for (const Command& command : kCommands)
        std::cerr << "  " << command.usage << "\n";
    std::cerr << "\nKeyName: HKLM, HKCU or HKCR (or their full names), then \\SubKey.\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::u16string verb = FromUtf8(argv[1]);
    for (const Command& command : kCommands) {
        if (!SameText(verb, FromUtf8(command.name)))
            continue;
        // Help is given only when the question mark is the sole argument. Otherwise it goes to the
        // command like any other argument.
        if (argc == 3 && (std::strcmp(argv[2], "/?") == 0 || std::strcmp(argv[2], "-?") == 0)) {
            std::cout << command.usage << "\n";
            return 0;
        }
        return command.run(argc - 2, argv + 2);
    }
    return Usage();
}
