// Keys as the reg tool names, reads, walks and writes them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
#include "regfile.h"

namespace reg {

struct Root {
    const char16_t* shortName;
    const char16_t* longName;
    HKEY key;
};

// ASCII letters compare without case, as Windows' command-line tools take them.
bool SameText(std::u16string_view a, std::u16string_view b);

// A key name on the command line or in a file: a root, short or long, and a path below it.
struct KeyName {
    const Root* root = nullptr;
    std::u16string path;
    std::u16string Full() const;
};

std::optional<KeyName> ParseKey(std::u16string text);

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::string data;
    bool operator==(const Value&) const = default;
};

// A key's values in their order and its subkeys' names; ERROR_SUCCESS, or the error that
// stopped the listing (an error is never taken for the end of the list).
LSTATUS ReadValues(HKEY key, std::vector<Value>& values);
LSTATUS ReadSubKeys(HKEY key, std::vector<std::u16string>& names);

// Windows' limit of levels in a key's name, the root's among them.
constexpr size_t kMaxLevels = 512;

// Why a walk stopped: the error, the key it met it at and, for errors of the walk itself (a
// subkey without a name, one nested too deep), a description.
struct WalkFailure {
    LSTATUS status = ERROR_SUCCESS;
    std::u16string key;
    std::string what;
};

// Calls `visit` for the key `top` and, when `recursive`, for every key below it, each before
// its subkeys and those in their listed order, with the key's subkey names. The walk keeps its
// own stack, so no depth reaches the call stack's limit. A nameless subkey (opening "" opens
// the key itself) is an error, never a way back into the key the walk came from.
using Visitor = std::function<LSTATUS(HKEY key, const std::u16string& fullName,
                                      const std::vector<std::u16string>& subKeys)>;
bool Walk(HKEY top, const std::u16string& topName, bool recursive, const Visitor& visit,
          WalkFailure& failure);

// Carries out one operation of an imported file.
LSTATUS Apply(const Operation& operation);

} // namespace reg
