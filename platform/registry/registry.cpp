// The Win32 registry functions: argument checks, handles and buffers over the store.
#include <cstring>
#include <memory>
#include <optional>
#include <windows.h>
#include "handles.h"
#include "registry.h"
#include "store.h"

using namespace platform::registry;

namespace {

// What a handle names: a key by its identity and path, and the access it was opened with.
// A predefined key has no identity of its own here; its path is looked up when needed.
struct OpenKey {
    KeyId id = 0;
    std::u16string path;
    REGSAM access = 0;
    bool predefined = false;
};

struct Predefined {
    HKEY key;
    const char16_t* path;
};

const Predefined kPredefined[] = {
    {HKEY_CLASSES_ROOT, u"HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
};

// An open key in the kernel's handle table, as on NT, so that no handle of another kind is
// ever taken for a key.
class KeyObject : public platform::KernelObjectOf<platform::HandleKind::Key> {
public:
    explicit KeyObject(OpenKey key) : name(std::move(key)) {}
    const OpenKey name;
};

HKEY AddKey(OpenKey key) {
    return static_cast<HKEY>(platform::AddHandle(std::make_shared<KeyObject>(std::move(key))));
}

std::optional<OpenKey> FindKey(HKEY handle) {
    for (const Predefined& predefined : kPredefined)
        if (handle == predefined.key)
            return OpenKey{0, predefined.path, KEY_ALL_ACCESS, true};
    std::shared_ptr<platform::KernelObject> object =
        platform::FindHandle(handle, platform::HandleKind::Key);
    if (!object)
        return std::nullopt;
    return static_cast<const KeyObject&>(*object).name;
}

REGSAM MapGeneric(REGSAM access) {
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED))
        access |= KEY_ALL_ACCESS;
    if (access & GENERIC_READ)
        access |= KEY_READ;
    if (access & GENERIC_WRITE)
        access |= KEY_WRITE;
    if (access & GENERIC_EXECUTE)
        access |= KEY_EXECUTE;
    return access;
}

// Splits a relative key path. Doubled and trailing backslashes are ignored; a leading one is
// refused, as by Windows.
LSTATUS SplitPath(LPCWSTR subKey, std::vector<std::u16string>& parts) {
    if (subKey == nullptr)
        return ERROR_SUCCESS;
    if (subKey[0] == u'\\')
        return ERROR_BAD_PATHNAME;
    std::u16string_view rest(subKey);
    while (!rest.empty()) {
        size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        if (!part.empty())
            parts.emplace_back(part);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    }
    return ERROR_SUCCESS;
}

std::u16string JoinPath(const std::u16string& base, const std::vector<std::u16string>& parts) {
    std::u16string path = base;
    for (const std::u16string& part : parts)
        path += u'\\' + Fold(part);
    return path;
}

LSTATUS IdOf(Store& store, const OpenKey& key, KeyId& id) {
    if (!key.predefined) {
        id = key.id;
        return ERROR_SUCCESS;
    }
    return store.FindKey(key.path, id);
}

// The common start of the functions that work on one open key: the handle, the access it
// needs, the store and the key's identity.
struct Target {
    LSTATUS status = ERROR_SUCCESS;
    OpenKey key;
    KeyId id = 0;
};

Target Resolve(Store& store, HKEY handle, REGSAM needed) {
    Target target;
    std::optional<OpenKey> key = FindKey(handle);
    if (!key)
        target.status = ERROR_INVALID_HANDLE;
    else if ((key->access & needed) != needed)
        target.status = ERROR_ACCESS_DENIED;
    else if (store.Status() != ERROR_SUCCESS)
        target.status = store.Status();
    else
        target.status = IdOf(store, *key, target.id);
    if (key)
        target.key = *key;
    return target;
}

void ToFileTime(ULONGLONG time, PFILETIME out) {
    if (out != nullptr) {
        out->dwLowDateTime = static_cast<DWORD>(time);
        out->dwHighDateTime = static_cast<DWORD>(time >> 32);
    }
}

std::u16string_view NameOf(LPCWSTR name) {
    return name != nullptr ? std::u16string_view(name) : std::u16string_view();
}

// Copies value data as RegQueryValueExW does: a size query without a buffer, ERROR_MORE_DATA
// with the size needed when the buffer is short (the buffer is left alone then).
LSTATUS CopyData(const std::string& data, LPBYTE buffer, LPDWORD size) {
    if (size == nullptr)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(data.size());
    if (buffer != nullptr && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (buffer != nullptr && needed != 0)
        std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of `*length` units; the terminator must fit too.
LSTATUS CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD length) {
    if (name.size() >= *length)
        return ERROR_MORE_DATA;
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

LSTATUS EmptyClass(LPWSTR keyClass, LPDWORD classLength) {
    if (keyClass != nullptr) {
        if (classLength == nullptr)
            return ERROR_INVALID_PARAMETER;
        if (*classLength == 0)
            return ERROR_MORE_DATA;
        keyClass[0] = 0;
    }
    if (classLength != nullptr)
        *classLength = 0;
    return ERROR_SUCCESS;
}

// The start of opening and of creating: the result cleared, the path split, the base known.
LSTATUS StartOpening(HKEY key, LPCWSTR subKey, PHKEY result, std::vector<std::u16string>& parts,
                     std::optional<OpenKey>& base) {
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (LSTATUS status = SplitPath(subKey, parts); status != ERROR_SUCCESS)
        return status;
    base = FindKey(key);
    return base ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    std::vector<std::u16string> parts;
    std::optional<OpenKey> base;
    if (LSTATUS status = StartOpening(key, subKey, result, parts, base); status != ERROR_SUCCESS)
        return status;
    if (base->predefined && parts.empty()) {
        *result = key;
        return ERROR_SUCCESS;
    }
    Store store;
    if (store.Status() != ERROR_SUCCESS)
        return store.Status();
    OpenKey opened{0, JoinPath(base->path, parts), MapGeneric(access), false};
    if (LSTATUS status = store.FindKey(opened.path, opened.id); status != ERROR_SUCCESS)
        return status == ERROR_FILE_NOT_FOUND && parts.empty() ? ERROR_KEY_DELETED : status;
    *result = AddKey(std::move(opened));
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                               const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    std::vector<std::u16string> parts;
    std::optional<OpenKey> base;
    if (LSTATUS status = StartOpening(key, subKey, result, parts, base); status != ERROR_SUCCESS)
        return status;
    Store store;
    if (store.Status() != ERROR_SUCCESS)
        return store.Status();
    OpenKey created{0, {}, MapGeneric(access), false};
    bool made = false;
    LSTATUS status = store.CreateKey(base->path, parts, (base->access & KEY_CREATE_SUB_KEY) != 0,
                                     created.id, created.path, made);
    if (status == ERROR_FILE_NOT_FOUND)
        status = ERROR_KEY_DELETED;
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition != nullptr)
        *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = AddKey(std::move(created));
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    for (const Predefined& predefined : kPredefined)
        if (key == predefined.key)
            return ERROR_SUCCESS;
    return platform::RemoveHandle(key, platform::HandleKind::Key) ? ERROR_SUCCESS
                                                                  : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
    if (reserved != nullptr || (data != nullptr && size == nullptr))
        return ERROR_INVALID_PARAMETER;
    Store store;
    Target target = Resolve(store, key, KEY_QUERY_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    DWORD valueType = REG_NONE;
    std::string bytes;
    if (LSTATUS status = store.GetValue(target.id, NameOf(name), valueType, bytes);
        status != ERROR_SUCCESS)
        return status;
    if (type != nullptr)
        *type = valueType;
    return CopyData(bytes, data, size);
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                              DWORD size) {
    if (data == nullptr && size != 0)
        return ERROR_NOACCESS;
    Store store;
    Target target = Resolve(store, key, KEY_SET_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    std::string_view bytes(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    return store.SetValue(target.id, NameOf(name), type, bytes);
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name) {
    Store store;
    Target target = Resolve(store, key, KEY_SET_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    return store.DeleteValue(target.id, NameOf(name));
}

namespace {

// The key that RegDeleteKeyW and RegDeleteTreeW remove: a subkey is opened for deletion
// afresh, so only the key itself needs DELETE access on the handle.
Target DeletionTarget(Store& store, HKEY key, LPCWSTR subKey) {
    std::vector<std::u16string> parts;
    Target target;
    if ((target.status = SplitPath(subKey, parts)) != ERROR_SUCCESS)
        return target;
    if (parts.empty())
        return Resolve(store, key, DELETE);
    target = Resolve(store, key, 0);
    if (target.status == ERROR_SUCCESS || target.status == ERROR_FILE_NOT_FOUND)
        target.status = store.FindKey(JoinPath(target.key.path, parts), target.id);
    return target;
}

} // namespace

LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    Store store;
    Target target = DeletionTarget(store, key, subKey);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    return store.DeleteKey(target.id, false);
}

LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    Store store;
    if (subKey != nullptr) {
        Target target = DeletionTarget(store, key, subKey);
        if (target.status != ERROR_SUCCESS)
            return target.status;
        return store.DeleteKey(target.id, true);
    }
    Target target = Resolve(store, key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    // Emptying a whole root would take the system's keys with it.
    if (target.key.predefined)
        return ERROR_ACCESS_DENIED;
    return store.DeleteContents(target.id);
}

LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength,
                             LPDWORD reserved, LPWSTR keyClass, LPDWORD classLength,
                             PFILETIME lastWriteTime) {
    if (name == nullptr || nameLength == nullptr || reserved != nullptr)
        return ERROR_INVALID_PARAMETER;
    Store store;
    Target target = Resolve(store, key, KEY_ENUMERATE_SUB_KEYS);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    std::u16string subKey;
    ULONGLONG written = 0;
    if (LSTATUS status = store.SubKeyAt(target.id, index, subKey, written); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = CopyName(subKey, name, nameLength); status != ERROR_SUCCESS)
        return status;
    ToFileTime(written, lastWriteTime);
    return EmptyClass(keyClass, classLength);
}

LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength,
                             LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (name == nullptr || nameLength == nullptr || reserved != nullptr ||
        (data != nullptr && size == nullptr))
        return ERROR_INVALID_PARAMETER;
    Store store;
    Target target = Resolve(store, key, KEY_QUERY_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    Value value;
    if (LSTATUS status = store.ValueAt(target.id, index, value); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = CopyName(value.name, name, nameLength); status != ERROR_SUCCESS) {
        if (size != nullptr)
            *size = static_cast<DWORD>(value.data.size());
        return status;
    }
    if (type != nullptr)
        *type = value.type;
    return CopyData(value.data, data, size);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                                LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                LPDWORD securityDescriptor, PFILETIME lastWriteTime) {
    if (reserved != nullptr)
        return ERROR_INVALID_PARAMETER;
    Store store;
    Target target = Resolve(store, key, KEY_QUERY_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    KeyInfo info;
    if (LSTATUS status = store.Info(target.id, info); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = EmptyClass(keyClass, classLength); status != ERROR_SUCCESS)
        return status;
    struct {
        LPDWORD out;
        DWORD value;
    } outputs[] = {
        {subKeys, info.subKeys},
        {maxSubKeyLength, info.maxSubKeyLength},
        {maxClassLength, 0},
        {values, info.values},
        {maxValueNameLength, info.maxValueNameLength},
        {maxValueLength, info.maxValueLength},
        {securityDescriptor, 0},
    };
    for (const auto& output : outputs)
        if (output.out != nullptr)
            *output.out = output.value;
    ToFileTime(info.written, lastWriteTime);
    return ERROR_SUCCESS;
}

namespace platform {

std::u16string ReadSetting(HKEY root, const char16_t* key, const char16_t* name, size_t limit) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::u16string();
    std::u16string text(limit + 1, u'\0');
    DWORD size = static_cast<DWORD>(limit * sizeof(char16_t));
    LSTATUS status = RegQueryValueExW(opened, name, nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS)
        return std::u16string();
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

} // namespace platform
