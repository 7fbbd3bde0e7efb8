// The Win32 registry functions: argument checks, handles and buffers over the store.
#include <cstring>
#include <iterator>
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
    // Identities in the store start at 1, so 0 stands for one not looked up.
    KeyId id = 0;
    // The full path from the root's name down, already folded, so that it can be matched byte for
    // byte and extended by JoinPath.
    std::u16string path;
    // Holds specific rights: MapGeneric has added them for generic ones before the key is stored,
    // and Resolve tests these bits.
    REGSAM access = 0;
    bool predefined = false;
};

struct Predefined {
    HKEY key;
    const char16_t* path;
};

// Paths are written folded, as the store compares them exactly. HKEY_CLASSES_ROOT is an alias: its
// path lies inside HKEY_LOCAL_MACHINE, so both roots reach the same rows.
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
    // Constant after construction, so threads that share a handle can copy it without a lock.
    const OpenKey name;
};

// The handle table takes ownership of the object; the handle lasts until RegCloseKey removes it.
HKEY AddKey(OpenKey key) {
    return static_cast<HKEY>(platform::AddHandle(std::make_shared<KeyObject>(std::move(key))));
}

// Returns a copy, so the result stays usable if another thread closes the handle meanwhile.
// Predefined keys are matched first, since they are fixed values that are not added to the handle
// table, and they carry full access.
std::optional<OpenKey> FindKey(HKEY handle) {
    for (const Predefined& predefined : kPredefined)
        if (handle == predefined.key)
            return OpenKey{0, predefined.path, KEY_ALL_ACCESS, true};
    std::shared_ptr<platform::KernelObject> object =
        platform::FindHandle(handle, platform::HandleKind::Key);
    if (!object)
        return std::nullopt;
    // The cast relies on the lookup above having asked for the Key kind.
    return static_cast<const KeyObject&>(*object).name;
}

// Adds the specific rights that a generic one implies, so that later checks need not know generic
// rights. GENERIC_READ, for example, brings in KEY_QUERY_VALUE through KEY_READ. MAXIMUM_ALLOWED
// is granted as full access.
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
    // No subkey leaves `parts` empty, which the callers take to mean the key itself.
    if (subKey == nullptr)
        return ERROR_SUCCESS;
    if (subKey[0] == u'\\')
        return ERROR_BAD_PATHNAME;
    std::u16string_view rest(subKey);
    // Takes one component per round: "A\\B\" with a doubled and a trailing backslash gives "A", an
    // empty part that is dropped, and "B".
    while (!rest.empty()) {
        size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        if (!part.empty())
            parts.emplace_back(part);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    }
    return ERROR_SUCCESS;
}

// Folds the parts but not the base, which must be folded already: HKEY_LOCAL_MACHINE with
// "Software" and "Foo" gives HKEY_LOCAL_MACHINE\SOFTWARE\FOO. Store::CreateKey builds its paths by
// the same rule, and the two must agree or created keys would not be found.
std::u16string JoinPath(const std::u16string& base, const std::vector<std::u16string>& parts) {
    std::u16string path = base;
    for (const std::u16string& part : parts)
        path += u'\\' + Fold(part);
    return path;
}

// An ordinary key's identity is passed on without checking that the key still exists; the store's
// methods report ERROR_KEY_DELETED when it does not.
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

// The order of the tests decides which error wins: a bad handle, then missing access, then a
// database that could not be opened, then a failed lookup. All bits of `needed` must be present,
// so 0 asks for a valid handle alone.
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
    // Filled in on failure too, because DeletionTarget goes on from the path when the base key
    // itself was not found.
    if (key)
        target.key = *key;
    return target;
}

// Splits the 64-bit time into its two halves; a null pointer means that the caller does not want
// it.
void ToFileTime(ULONGLONG time, PFILETIME out) {
    if (out != nullptr) {
        out->dwLowDateTime = static_cast<DWORD>(time);
        out->dwHighDateTime = static_cast<DWORD>(time >> 32);
    }
}

// A null name and an empty one both mean the key's unnamed value.
std::u16string_view NameOf(LPCWSTR name) {
    return name != nullptr ? std::u16string_view(name) : std::u16string_view();
}

// Copies value data as RegQueryValueExW does: a size query without a buffer, ERROR_MORE_DATA
// with the size needed when the buffer is short (the buffer is left alone then).
LSTATUS CopyData(const std::string& data, LPBYTE buffer, LPDWORD size) {
    // The callers have already refused a buffer without a size, so here there is no buffer either
    // and nothing to report.
    if (size == nullptr)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(data.size());
    // With a 4-byte buffer and 10 bytes of data, `*size` becomes 10 and the caller can retry with
    // that much room.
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
    // Equality fails as well, to leave room for the terminator: a name of 3 units needs `*length`
    // to be at least 4, and 3 is what comes back. On failure the buffer and the length are
    // unchanged.
    if (name.size() >= *length)
        return ERROR_MORE_DATA;
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The store keeps no class for a key, so callers get an empty text. A class buffer must come with
// its length and have room for the terminator.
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
    // The result is already null here, so a caller who ignores a failure does not keep a stale
    // handle.
    if (LSTATUS status = SplitPath(subKey, parts); status != ERROR_SUCCESS)
        return status;
    base = FindKey(key);
    return base ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace

// The path and the base handle are checked before the Store is made, because a Store holds the
// connection's mutex for as long as it lives.
LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    std::vector<std::u16string> parts;
    std::optional<OpenKey> base;
    if (LSTATUS status = StartOpening(key, subKey, result, parts, base); status != ERROR_SUCCESS)
        return status;
    // A root key opens only when its hive can be read, as on Windows.
    Store store;
    if (store.Status() != ERROR_SUCCESS)
        return store.Status();
    // The predefined handle is handed back as it is, without an entry in the handle table;
    // RegCloseKey accepts it in the same way.
    if (base->predefined && parts.empty()) {
        *result = key;
        return ERROR_SUCCESS;
    }
    // The new handle's rights come from this call's `access`, not from those of the base handle.
    OpenKey opened{0, JoinPath(base->path, parts), MapGeneric(access), false};
    // The lookup goes by path even when an open key is merely reopened. With no parts, a missing
    // path means that the base key has been deleted, hence the different error.
    if (LSTATUS status = store.FindKey(opened.path, opened.id); status != ERROR_SUCCESS)
        return status == ERROR_FILE_NOT_FOUND && parts.empty() ? ERROR_KEY_DELETED : status;
    *result = AddKey(std::move(opened));
    return ERROR_SUCCESS;
}

// Creates the missing keys along the whole path, or opens the key if it exists. Unlike
// RegOpenKeyExW, it adds a new handle even for a predefined key without a subkey.
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                               const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    std::vector<std::u16string> parts;
    std::optional<OpenKey> base;
    if (LSTATUS status = StartOpening(key, subKey, result, parts, base); status != ERROR_SUCCESS)
        return status;
    Store store;
    if (store.Status() != ERROR_SUCCESS)
        return store.Status();
    // The store fills in the identity and the folded path.
    OpenKey created{0, {}, MapGeneric(access), false};
    bool made = false;
    // The right to create is passed as a flag rather than tested here, because it matters only
    // when the key turns out to be missing; opening an existing one does not need it.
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

// Closing a predefined key succeeds and changes nothing, so the handle stays usable.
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
    // Read into locals first, so a failed lookup leaves the caller's type and size untouched.
    DWORD valueType = REG_NONE;
    std::string bytes;
    if (LSTATUS status = store.GetValue(target.id, NameOf(name), valueType, bytes);
        status != ERROR_SUCCESS)
        return status;
    // The type is set before the data is copied, so a size query or a buffer that is too short
    // still learns it.
    if (type != nullptr)
        *type = valueType;
    return CopyData(bytes, data, size);
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                              DWORD size) {
    // Null data with size 0 is allowed and stores an empty value.
    if (data == nullptr && size != 0)
        return ERROR_NOACCESS;
    Store store;
    Target target = Resolve(store, key, KEY_SET_VALUE);
    if (target.status != ERROR_SUCCESS)
        return target.status;
    // The bytes are stored as given, without adding a terminator to text or checking the size
    // against the type. Code that reads text must therefore allow for a missing terminator, as
    // RegGetValueW and ReadSetting do.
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
    // A null or empty subkey means the handle's own key, and then the handle must have DELETE
    // access.
    if (parts.empty())
        return Resolve(store, key, DELETE);
    target = Resolve(store, key, 0);
    // A missing base is let through, so that the lookup of the longer path gives the final status.
    // On success `id` names the subkey while `key` still describes the base.
    if (target.status == ERROR_SUCCESS || target.status == ERROR_FILE_NOT_FOUND)
        target.status = store.FindKey(JoinPath(target.key.path, parts), target.id);
    return target;
}

} // namespace

// Removes a key that has no subkeys; the store answers ERROR_ACCESS_DENIED when there are some. A
// null subkey is refused, but an empty one means the key itself.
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
    // A given subkey is deleted together with everything below it. A null one empties the key
    // behind the handle and keeps the key, which needs more rights on that handle.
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
    // The index is a position in the order of folded paths at this moment. If the key at index 0
    // is deleted, the former index 1 becomes 0, so a caller that deletes while counting upwards
    // skips keys.
    if (LSTATUS status = store.SubKeyAt(target.id, index, subKey, written); status != ERROR_SUCCESS)
        return status;
    if (LSTATUS status = CopyName(subKey, name, nameLength); status != ERROR_SUCCESS)
        return status;
    ToFileTime(written, lastWriteTime);
    return EmptyClass(keyClass, classLength);
}

// Values come in the order they were added, and ERROR_NO_MORE_ITEMS marks the end.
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
    if (type != nullptr)
        *type = value.type;
    // A name that does not fit still tells the type and the size of the data, not the data.
    if (LSTATUS status = CopyName(value.name, name, nameLength); status != ERROR_SUCCESS) {
        if (size != nullptr)
            *size = static_cast<DWORD>(value.data.size());
        return status;
    }
    // The name has been copied by now, so ERROR_MORE_DATA from here concerns the data buffer.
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
    // Done before the outputs are written, so a bad class buffer leaves the counts untouched.
    if (LSTATUS status = EmptyClass(keyClass, classLength); status != ERROR_SUCCESS)
        return status;
    // Name lengths are in UTF-16 units without the terminator, so a buffer for RegEnumKeyExW or
    // RegEnumValueW needs one more; maxValueLength is in bytes. Class and security descriptor are
    // reported as 0.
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

namespace {

// The first call returns the room needed with the terminator, or 0 for an unset variable; the
// second returns the length without it. A value of 4 units gives 5, then is cut to 4.
std::optional<std::u16string> Variable(const std::u16string& name) {
    DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::u16string value(size, u'\0');
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
    return value;
}

// %NAME% becomes the variable's value; an unknown name and a lone % stay as they are.
std::u16string Expand(std::u16string_view text) {
    std::u16string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find(u'%', at);
        size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
        // Without a second % no name can follow, so the rest is copied unchanged.
        if (close == std::u16string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        std::optional<std::u16string> value =
            Variable(std::u16string(text.substr(open + 1, close - open - 1)));
        if (value) {
            // The inserted value is not scanned again, so a %NAME% inside it stays as text.
            out += *value;
            at = close + 1;
        } else {
            // The closing % is left for the next round, as it may open another name: in
            // "50%x%PATH%" with x unset, "%x" is copied and %PATH% is still expanded.
            out += text.substr(open, close - open);
            at = close;
        }
    }
    return out;
}

// An odd last byte is dropped: 5 bytes give 2 units. Copying avoids reading the bytes through a
// pointer that may not be aligned for UTF-16.
std::u16string AsText(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

std::string AsBytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// ERROR_SUCCESS when `flags` allow the type; a REG_BINARY asked for as RRF_RT_DWORD or
// RRF_RT_QWORD must be that wide.
LSTATUS CheckType(DWORD type, size_t size, DWORD flags) {
    // Indexed by the registry type's number, so the order is fixed: REG_SZ is 1 and REG_QWORD is
    // 11. Types with a 0 here pass only under RRF_RT_ANY.
    static constexpr DWORD kTypeFlags[] = {
        RRF_RT_REG_NONE,
        RRF_RT_REG_SZ,
        RRF_RT_REG_EXPAND_SZ,
        RRF_RT_REG_BINARY,
        RRF_RT_REG_DWORD,
        0,
        0,
        RRF_RT_REG_MULTI_SZ,
        0,
        0,
        0,
        RRF_RT_REG_QWORD,
    };
    DWORD allowed = flags & RRF_RT_ANY;
    if (allowed == RRF_RT_ANY)
        return ERROR_SUCCESS;
    if (type >= std::size(kTypeFlags) || (allowed & kTypeFlags[type]) == 0)
        return ERROR_UNSUPPORTED_TYPE;
    // RRF_RT_DWORD is the binary and DWORD flags together, so 3 bytes of REG_BINARY pass the type
    // test above and fail here. With a wider set of flags the width is not tested.
    if (type == REG_BINARY && allowed == RRF_RT_DWORD && size != 4)
        return ERROR_DATATYPE_MISMATCH;
    if (type == REG_BINARY && allowed == RRF_RT_QWORD && size != 8)
        return ERROR_DATATYPE_MISMATCH;
    return ERROR_SUCCESS;
}

// Opens `subKey` of `key` for reading, or takes `key` itself when none is named.
class SubKey {
public:
    SubKey(HKEY key, LPCWSTR subKey) : m_key(key) {
        if (subKey != nullptr && *subKey != 0)
            m_status = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &m_opened);
    }
    ~SubKey() {
        if (m_opened != nullptr)
            RegCloseKey(m_opened);
    }
    SubKey(const SubKey&) = delete;
    SubKey& operator=(const SubKey&) = delete;
    LSTATUS Status() const { return m_status; }
    // After a failed open this returns the parent key, so Status() must be checked first.
    HKEY Key() const { return m_opened != nullptr ? m_opened : m_key; }

private:
    HKEY m_key;
    HKEY m_opened = nullptr;
    LSTATUS m_status = ERROR_SUCCESS;
};

// Asks for the size, then reads. The store is unlocked between the two calls, so the value can
// change in between.
LSTATUS ReadValue(HKEY key, LPCWSTR name, DWORD& type, std::string& bytes) {
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    while (status == ERROR_SUCCESS) {
        bytes.resize(size);
        // If 10 bytes have become 14 since, the call returns ERROR_MORE_DATA with `size` at 14,
        // and the loop tries again with that.
        status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                                  &size);
        if (status != ERROR_MORE_DATA) {
            // The value may also have shrunk, so the string is cut to what was read.
            bytes.resize(size);
            return status;
        }
        status = ERROR_SUCCESS; // it grew meanwhile
    }
    return status;
}

} // namespace

// Works through the other registry functions, each of which makes its own Store. It must not hold
// one itself, as the mutex inside is not recursive.
LSTATUS WINAPI RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type,
                            PVOID data, LPDWORD size) {
    // An expanded value is REG_SZ, so asking for REG_EXPAND_SZ alone makes sense only with
    // RRF_NOEXPAND; RRF_RT_ANY asks for any type.
    bool anyType = (flags & RRF_RT_ANY) == RRF_RT_ANY;
    if ((data != nullptr && size == nullptr) ||
        ((flags & RRF_RT_REG_EXPAND_SZ) && !(flags & RRF_NOEXPAND) && !anyType))
        return ERROR_INVALID_PARAMETER;
    // Kept because `*size` is overwritten later: when a 20-byte value does not fit an 8-byte
    // buffer, `*size` becomes 20, but just 8 bytes may be zeroed.
    DWORD room = size != nullptr ? *size : 0;
    SubKey opened(key, subKey);
    DWORD valueType = REG_NONE;
    std::string bytes;
    LSTATUS status = opened.Status();
    if (status == ERROR_SUCCESS)
        status = ReadValue(opened.Key(), value, valueType, bytes);
    if (status == ERROR_SUCCESS) {
        if (valueType == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
            std::u16string text = AsText(bytes);
            // Expansion stops at the first terminator, and a new one of two bytes is added below.
            // This precedes the type check, so a caller who asks for REG_SZ also gets expanded
            // values.
            bytes = AsBytes(Expand(text.substr(0, text.find(u'\0'))));
            bytes.append(2, '\0');
            valueType = REG_SZ;
        }
        if (IsText(valueType)) {
            // Makes the text whole units with a terminator: 5 stored bytes are cut to 4, and if
            // those do not end in a zero unit they grow to 6.
            bytes.resize(bytes.size() / 2 * 2);
            if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, std::string(2, '\0')) != 0)
                bytes.append(2, '\0');
        }
        if (type != nullptr)
            *type = valueType;
        // Type and size are tested and reported as they stand after expansion and termination, not
        // as stored.
        status = CheckType(valueType, bytes.size(), flags);
        if (status == ERROR_SUCCESS)
            status = CopyData(bytes, static_cast<LPBYTE>(data), size);
        else if (size != nullptr)
            *size = static_cast<DWORD>(bytes.size());
    }
    if (status != ERROR_SUCCESS && (flags & RRF_ZEROONFAILURE) && data != nullptr)
        std::memset(data, 0, room);
    return status;
}

// Reads the unnamed value with sizes in bytes, and returns its data as stored, whatever its type.
LSTATUS WINAPI RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, PLONG size) {
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    SubKey opened(key, subKey);
    if (opened.Status() != ERROR_SUCCESS)
        return opened.Status();
    LSTATUS status =
        RegQueryValueExW(opened.Key(), nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(data),
                         reinterpret_cast<LPDWORD>(size));
    // A missing subkey has already returned above, so this error means that the key exists without
    // an unnamed value.
    if (status != ERROR_FILE_NOT_FOUND)
        return status;
    // An unset unnamed value reads as the empty text.
    if (size == nullptr)
        return ERROR_SUCCESS;
    if (data != nullptr && *size < LONG(sizeof(WCHAR))) {
        *size = sizeof(WCHAR);
        return ERROR_MORE_DATA;
    }
    if (data != nullptr)
        data[0] = 0;
    *size = sizeof(WCHAR);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD) {
    if (type != REG_SZ || data == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Stays equal to `key` unless a subkey is opened, which tells the end of the function whether
    // there is a handle to close.
    HKEY target = key;
    if (subKey != nullptr && *subKey != 0) {
        LSTATUS status =
            RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &target, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
    }
    // The length is measured from the text, and the caller's own count is ignored. The terminator
    // is included: "ab" is stored as 6 bytes.
    DWORD bytes = static_cast<DWORD>((std::char_traits<WCHAR>::length(data) + 1) * sizeof(WCHAR));
    LSTATUS status =
        RegSetValueExW(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes);
    if (target != key)
        RegCloseKey(target);
    return status;
}

// Changes are committed by the calls that make them, so nothing is pending here and just the
// handle is checked.
LSTATUS WINAPI RegFlushKey(HKEY key) {
    return FindKey(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace platform {

std::u16string ReadSetting(HKEY root, const char16_t* key, const char16_t* name, size_t limit) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::u16string();
    // One zero unit more than the query is told of, so the text ends even when it was stored
    // without a terminator: a limit of 31 gives 32 units, of which 62 bytes are offered.
    std::u16string text(limit + 1, u'\0');
    DWORD size = static_cast<DWORD>(limit * sizeof(char16_t));
    LSTATUS status = RegQueryValueExW(opened, name, nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS)
        return std::u16string();
    // Cuts the text at its first zero unit, which drops a stored terminator and the unused rest of
    // the buffer.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

} // namespace platform
