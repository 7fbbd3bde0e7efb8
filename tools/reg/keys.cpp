/*
 * Turns key names into a root and a path, lists the values and subkeys of open keys, walks key
 * trees and applies single changes to the registry. ParseKey is the way in from text, and Apply
 * uses it to find the key to change. Walk calls ReadSubKeys for each key it enters and hands the
 * result to the visitor, which gets the open handle and can read the values with it. Errors come
 * back as registry status codes, which Walk puts in a WalkFailure together with the key concerned.
 */
#include "keys.h"

#include <algorithm>
#include <memory>

namespace reg {
namespace {

// ParseKey returns pointers into this table, which stay valid because it is static.
const Root kRoots[] = {
    {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
};

// Another process may grow a name or value between the size query and the read; the sizes
// are then asked again, so nothing is dropped from the listing.
constexpr DWORD kRetries = 8;

// The root counts as a level: "HKEY_CURRENT_USER\A\B" has two separators and so three levels.
size_t Levels(const std::u16string& fullName) {
    return static_cast<size_t>(std::count(fullName.begin(), fullName.end(), u'\\')) + 1;
}

} // namespace

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded; other letters, accented ones among them, must match exactly.
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::u16string KeyName::Full() const {
    // The parentheses build a string first, as two bare character pointers can't be added. An
    // empty path gives the root's name without a trailing backslash.
    return path.empty() ? std::u16string(root->longName) : root->longName + (u"\\" + path);
}

std::optional<KeyName> ParseKey(std::u16string text) {
    // With trailing backslashes gone, "hkcu\Software\" gives the root HKCU and the path
    // "Software", and "HKCU\" gives an empty path. Whether the key exists isn't checked.
    while (!text.empty() && text.back() == u'\\')
        text.pop_back();
    size_t slash = text.find(u'\\');
    std::u16string rootName = text.substr(0, slash);
    for (const Root& root : kRoots)
        if (SameText(rootName, root.shortName) || SameText(rootName, root.longName))
            return KeyName{&root, slash == std::u16string::npos ? u"" : text.substr(slash + 1)};
    return std::nullopt;
}

LSTATUS ReadValues(HKEY key, std::vector<Value>& values) {
    // The name length is in characters without the terminator, hence the + 1 below; the data
    // length is in bytes.
    DWORD maxName = 0, maxData = 0;
    if (LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, &maxName, &maxData, nullptr, nullptr);
        status != ERROR_SUCCESS)
        return status;
    // The index moves on only after a value has been stored, so a retry asks for the same one.
    // Values read before an error stay in `values`.
    for (DWORD i = 0, retries = 0;;) {
        std::u16string name(maxName + 1, u'\0');
        std::string data(maxData, '\0');
        DWORD nameLength = maxName + 1, size = maxData, type = 0;
        LSTATUS status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data.data()), &size);
        // Seven failures in a row for one value are retried; the eighth falls through and is
        // returned as ERROR_MORE_DATA.
        if (status == ERROR_MORE_DATA && ++retries < kRetries) {
            RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &maxName, &maxData, nullptr, nullptr);
            // The new maximum may already be out of date, so the buffers never become smaller than
            // the sizes the failed call reported.
            maxName = std::max(maxName, nameLength);
            maxData = std::max(maxData, size);
            continue;
        }
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        // On success the lengths are the real ones, the name's without its terminator. The data
        // stays raw bytes: "ab" stored as REG_SZ with its terminator is 6 bytes.
        name.resize(nameLength);
        data.resize(size);
        values.push_back({name, type, data});
        ++i, retries = 0;
    }
}

LSTATUS ReadSubKeys(HKEY key, std::vector<std::u16string>& names) {
    DWORD maxName = 0;
    if (LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxName,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        status != ERROR_SUCCESS)
        return status;
    // Works as in ReadValues: the same index is tried again with a larger buffer, and the count of
    // retries starts afresh for each name.
    for (DWORD i = 0, retries = 0;;) {
        std::u16string name(maxName + 1, u'\0');
        DWORD length = maxName + 1;
        LSTATUS status =
            RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA && ++retries < kRetries) {
            RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxName, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
            maxName = std::max(maxName, length);
            continue;
        }
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        name.resize(length);
        names.push_back(name);
        ++i, retries = 0;
    }
}

bool Walk(HKEY top, const std::u16string& topName, bool recursive, const Visitor& visit,
          WalkFailure& failure) {
    // One key on the path from `top` to the current key; `next` is the index of the subkey to
    // enter next.
    struct Frame {
        HKEY key;
        std::u16string name;
        std::vector<std::u16string> subKeys;
        size_t next = 0;
    };
    // The handle of `top` belongs to the caller and stays open; the others were opened by the
    // walk.
    auto closeKey = [top](HKEY key) {
        if (key != top)
            RegCloseKey(key);
    };
    std::vector<Frame> stack;
    // Closes what is on the stack, so a handle not yet pushed has to be closed before calling
    // this.
    auto fail = [&](LSTATUS status, std::u16string key, std::string what = std::string()) {
        failure = {status, std::move(key), std::move(what)};
        for (Frame& frame : stack)
            closeKey(frame.key);
        return false;
    };
    auto enter = [&](HKEY key, std::u16string name) {
        Frame frame{key, std::move(name), {}, 0};
        LSTATUS status = ReadSubKeys(key, frame.subKeys);
        // The subkeys are listed before the visit because the visitor receives them. Any status
        // from it but ERROR_SUCCESS stops the whole walk.
        if (status == ERROR_SUCCESS)
            status = visit(key, frame.name, frame.subKeys);
        if (status != ERROR_SUCCESS) {
            closeKey(key);
            return fail(status, frame.name);
        }
        stack.push_back(std::move(frame));
        return true;
    };
    if (!enter(top, topName))
        return false;
    while (recursive && !stack.empty()) {
        Frame& frame = stack.back();
        // All subkeys are done, so the key is closed here; only keys on the current path are open
        // at one time.
        if (frame.next == frame.subKeys.size()) {
            closeKey(frame.key);
            stack.pop_back();
            continue;
        }
        const std::u16string& child = frame.subKeys[frame.next++];
        std::u16string childName = frame.name + u"\\" + child;
        if (child.empty())
            return fail(ERROR_BADKEY, frame.name, "a subkey has no name");
        // Levels of `topName` count too: a name of 512 levels passes and one of 513 stops the
        // walk.
        if (Levels(childName) > kMaxLevels)
            return fail(ERROR_BADKEY, childName, "the key is nested deeper than 512 levels");
        HKEY sub = nullptr;
        if (LSTATUS status = RegOpenKeyExW(frame.key, child.c_str(), 0, KEY_READ, &sub);
            status != ERROR_SUCCESS)
            return fail(status, childName);
        // Pushing a frame may move the stack's storage, so `frame` and `child` must not be used
        // after this call.
        if (!enter(sub, std::move(childName)))
            return false;
    }
    // Without `recursive` the loop never ran and only `top` is left here, which closeKey leaves
    // open.
    for (Frame& frame : stack)
        closeKey(frame.key);
    return true;
}

LSTATUS Apply(const Operation& operation) {
    std::optional<KeyName> name = ParseKey(operation.key);
    if (!name)
        return ERROR_BADKEY;
    // Comes before RegCreateKeyExW, which would otherwise create the very key to be deleted. A key
    // that is already absent counts as deleted.
    if (operation.kind == Operation::DeleteKey) {
        LSTATUS status = RegDeleteTreeW(name->root->key, name->path.c_str());
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    HKEY key = nullptr;
    // Opens the key or creates it, with missing parents. An operation that neither sets nor
    // deletes a value does no more than this.
    LSTATUS status = RegCreateKeyExW(name->root->key, name->path.c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    if (operation.kind == Operation::SetValue)
        status = RegSetValueExW(key, operation.name.c_str(), 0, operation.type,
                                reinterpret_cast<const BYTE*>(operation.data.data()),
                                static_cast<DWORD>(operation.data.size()));
    else if (operation.kind == Operation::DeleteValue &&
             (status = RegDeleteValueW(key, operation.name.c_str())) == ERROR_FILE_NOT_FOUND)
        status = ERROR_SUCCESS;
    RegCloseKey(key);
    return status;
}

} // namespace reg
