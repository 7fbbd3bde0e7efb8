// A media component whose every answer the test chooses (scripted.h), for proving each path of
// the bridge: which class and interfaces were asked for, in what order, with which arguments,
// and that every reference came back. It serves the suite's three classes and a plain one.
#include <cstring>
#include <initializer_list>
#include <objbase.h>
#include <strmif.h>
#include <windows.h>
#include <QelMedia.h>
#include "scripted.h"
#include "scripted_export.h"

namespace {

// The one state shared by the whole module. The test gets its address from ScriptedControl, sets
// the answers in it and reads the log and the object counts from it.
ScriptedState g_state;

// Appends to the log and keeps it terminated after each call. One element is held back for the
// terminator; once the log is full, further text is dropped.
void Log(const WCHAR* text) {
    const size_t capacity = sizeof g_state.log / sizeof g_state.log[0] - 1;
    for (; *text != 0 && g_state.logLength < capacity; ++text)
        g_state.log[g_state.logLength++] = *text;
    g_state.log[g_state.logLength] = 0;
}

// Writes one line with its parts joined by spaces, such as "create Reader IUnknown". Null parts
// are skipped, so a call with a null path is logged by its name alone.
void LogLine(const WCHAR* first, const WCHAR* second = nullptr, const WCHAR* third = nullptr) {
    Log(first);
    for (const WCHAR* part : {second, third})
        if (part != nullptr) {
            Log(TEXT(" "));
            Log(part);
        }
    Log(TEXT("\n"));
}

struct NamedInterface {
    const IID* iid;
    const WCHAR* name;
};
// The interfaces that the log shows by name; other identifiers appear as GUID text.
const NamedInterface kInterfaces[] = {
    {&IID_IUnknown, TEXT("IUnknown")},
    {&IID_IPersist, TEXT("IPersist")},
    {&IID_IMediaFilter, TEXT("IMediaFilter")},
    {&IID_IBaseFilter, TEXT("IBaseFilter")},
    {&IID_IFileSourceFilter, TEXT("IFileSourceFilter")},
    {&IID_IQelMediaInfo, TEXT("IQelMediaInfo")},
    {&IID_IQelGraceTagReader, TEXT("IQelGraceTagReader")},
    {&IID_IQelTagWriter, TEXT("IQelTagWriter")},
    {&IID_IQelGraceTagWriter, TEXT("IQelGraceTagWriter")},
    {&IID_IQelOggComments, TEXT("IQelOggComments")},
};

const WCHAR* InterfaceName(REFIID iid) {
    for (const NamedInterface& known : kInterfaces)
        if (IsEqualIID(iid, *known.iid))
            return known.name;
    // A GUID as text has 38 characters and a terminator. The buffer is static and the next unknown
    // identifier overwrites it, so the result must be used before another call.
    static WCHAR text[39];
    StringFromGUID2(iid, text, 39);
    return text;
}

// Roles as bits, so that an interface names every class that offers it.
enum Role : unsigned { kReader = 1, kTagWriter = 2, kOggReader = 4, kPlain = 8 };
// The three media classes make 1 | 2 | 4 = 7. The plain class, 8, shares no bit with them and so
// gets none of the interfaces offered under this mask.
constexpr unsigned kMediaClasses = kReader | kTagWriter | kOggReader;
constexpr unsigned kAllClasses = kMediaClasses | kPlain;

struct ServedClass {
    const CLSID* clsid;
    Role role;
    const WCHAR* name;
};
// Drives class lookup, registration and removal alike, so a class added here is served and
// registered without further code.
const ServedClass kClasses[] = {
    {&CLSID_QelMediaReader, kReader, TEXT("Reader")},
    {&CLSID_QelMediaTagWriter, kTagWriter, TEXT("TagWriter")},
    {&CLSID_QelOggReader, kOggReader, TEXT("OggReader")},
    {&CLSID_ScriptedPlain, kPlain, TEXT("Plain")},
};

// Tells whether the test has switched this interface off. At most four entries are looked at, even
// if refusedCount is larger.
bool IsRefused(REFIID iid) {
    for (int i = 0; i < g_state.refusedCount && i < 4; ++i)
        if (IsEqualIID(iid, g_state.refused[i]))
            return true;
    return false;
}

// One object type plays all four classes. It implements every interface, and the role in m_class
// decides which of them a caller can get. The methods log their call and answer from g_state,
// except for the filter calls that play no part in the tests, which give fixed answers without a
// log entry.
class Filter final : public IBaseFilter,
                     public IFileSourceFilter,
                     public IQelMediaInfo,
                     public IQelGraceTagReader,
                     public IQelTagWriter,
                     public IQelGraceTagWriter,
                     public IQelOggComments {
public:
    // The object starts with one reference, which belongs to its creator. The count of live
    // objects goes up here and down in the destructor, so a lost reference shows as a count that
    // stays above zero.
    explicit Filter(const ServedClass& served) : m_class(served) { ++g_state.liveObjects; }
    ~Filter() {
        --g_state.liveObjects;
        LogLine(TEXT("destroy"), m_class.name);
    }

    // The interface pointer for `iid`, or null when this class does not offer it.
    void* Find(REFIID iid) {
        // Comes before the table, so a refusal also covers interfaces that the class would offer,
        // even IUnknown.
        if (IsRefused(iid))
            return nullptr;
        // Several bases derive from IUnknown, so the cast has to name one. IBaseFilter is used
        // each time, which gives an object the same IUnknown pointer on every query, as COM
        // requires.
        struct {
            const IID& iid;
            unsigned roles;
            void* pointer;
        } offers[] = {
            {IID_IUnknown, kAllClasses, static_cast<IBaseFilter*>(this)},
            {IID_IPersist, kAllClasses, static_cast<IBaseFilter*>(this)},
            {IID_IMediaFilter, kMediaClasses, static_cast<IBaseFilter*>(this)},
            {IID_IBaseFilter, kMediaClasses, static_cast<IBaseFilter*>(this)},
            {IID_IQelMediaInfo, kReader, static_cast<IQelMediaInfo*>(this)},
            {IID_IQelGraceTagReader, kReader, static_cast<IQelGraceTagReader*>(this)},
            {IID_IQelTagWriter, kTagWriter, static_cast<IQelTagWriter*>(this)},
            {IID_IQelGraceTagWriter, kTagWriter, static_cast<IQelGraceTagWriter*>(this)},
            {IID_IFileSourceFilter, kOggReader, static_cast<IFileSourceFilter*>(this)},
            {IID_IQelOggComments, kOggReader, static_cast<IQelOggComments*>(this)},
        };
        // An offer counts only if its mask holds the bit of this object's role. For the tag
        // writer, 2, IQelTagWriter matches, while IQelMediaInfo, offered to role 1, does not.
        for (const auto& offer : offers)
            if (IsEqualIID(iid, offer.iid) && (offer.roles & m_class.role) != 0)
                return offer.pointer;
        return nullptr;
    }

    // The part of QueryInterface that does not log. The factory calls it directly, so that
    // creating an object gives a "create" line and no "query" line after it. On failure the output
    // pointer is null and no reference is added.
    HRESULT Obtain(REFIID iid, void** object) {
        *object = Find(iid);
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        // Queries for IUnknown are answered but not logged, so a test that compares the log must
        // not expect them.
        if (!IsEqualIID(iid, IID_IUnknown))
            LogLine(TEXT("query"), InterfaceName(iid));
        return Obtain(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first, because the member is gone once the object has deleted
        // itself.
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetClassID(CLSID* classId) override {
        if (classId == nullptr)
            return E_POINTER;
        *classId = *m_class.clsid;
        return S_OK;
    }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
        if (state == nullptr)
            return E_POINTER;
        *state = State_Stopped;
        return S_OK;
    }
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
        if (clock == nullptr)
            return E_POINTER;
        *clock = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // The file name is only logged, never opened. The scripted status decides whether ReadComments
    // will work afterwards, and a scripted failure also undoes an earlier successful Load. A null
    // name leaves that state as it was.
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override {
        LogLine(TEXT("Load"), fileName, type != nullptr ? TEXT("with a media type") : nullptr);
        if (fileName == nullptr)
            return E_POINTER;
        m_loaded = SUCCEEDED(g_state.status[kLoad]);
        return g_state.status[kLoad];
    }
    STDMETHODIMP GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

    // The buffers are filled before the status is returned, whatever that status is, so a test can
    // pair a failure code with data and see what the caller makes of it. Null arguments are logged
    // too, but nothing is written for them.
    STDMETHODIMP ReadInfo(LPCWSTR path, QelMovieInfo* streams, QelMetaInfo* tags) override {
        LogLine(TEXT("ReadInfo"), path);
        if (path == nullptr || streams == nullptr || tags == nullptr)
            return E_POINTER;
        WriteStreams(streams);
        WriteRecord(tags);
        return g_state.status[kReadInfo];
    }
    STDMETHODIMP ReadStreams(LPCWSTR path, QelMovieInfo* streams) override {
        LogLine(TEXT("ReadStreams"), path);
        if (path == nullptr || streams == nullptr)
            return E_POINTER;
        WriteStreams(streams);
        return g_state.status[kReadStreams];
    }
    STDMETHODIMP ReadGraceTagID(LPCWSTR path, QelGraceTagID* identifier) override {
        return RecordCall(kReadGraceTagID, TEXT("ReadGraceTagID"), path, identifier);
    }
    STDMETHODIMP WriteTags(LPCWSTR path, QelMetaInfo* tags) override {
        return RecordCall(kWriteTags, TEXT("WriteTags"), path, tags);
    }
    STDMETHODIMP WriteGraceTagID(LPCWSTR path, QelGraceTagID* identifier) override {
        return RecordCall(kWriteGraceTagID, TEXT("WriteGraceTagID"), path, identifier);
    }
    STDMETHODIMP ReadComments(QelOggInfo* comments) override {
        LogLine(TEXT("ReadComments"));
        // Needs a successful Load on the same object. This check comes before the one for a null
        // pointer, so a call that breaks both rules gets E_UNEXPECTED.
        if (!m_loaded)
            return E_UNEXPECTED;
        if (comments == nullptr)
            return E_POINTER;
        WriteRecord(comments);
        return g_state.status[kReadComments];
    }

private:
    // Copies the bytes the test prepared, or leaves the caller's buffer as it is when writeStreams
    // is off.
    static void WriteStreams(QelMovieInfo* streams) {
        if (g_state.writeStreams)
            std::memcpy(streams, g_state.streams, sizeof g_state.streams);
    }
    // Serves tags, identifiers and comments alike. The number of bytes is the size of
    // g_state.record, not that of the caller's type, so the target must have at least that much
    // room.
    static void WriteRecord(void* record) {
        if (g_state.writeRecord)
            std::memcpy(record, g_state.record, sizeof g_state.record);
    }
    // The common body of the calls that take a path and one record. For the write calls too, the
    // scripted record is copied into the caller's structure.
    static HRESULT RecordCall(ScriptedMethod method, const WCHAR* name, LPCWSTR path,
                              void* record) {
        LogLine(name, path);
        if (path == nullptr || record == nullptr)
            return E_POINTER;
        WriteRecord(record);
        return g_state.status[method];
    }

    // Refers to an entry of kClasses, which lives as long as the module.
    const ServedClass& m_class;
    ULONG m_references = 1;
    bool m_loaded = false;
};

// Creates the filters of one served class. It has its own live count, so that a factory left
// unreleased can be told from a filter left unreleased.
class Factory final : public IClassFactory {
public:
    explicit Factory(const ServedClass& served) : m_class(served) { ++g_state.liveFactories; }
    ~Factory() { --g_state.liveFactories; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        // Logged before the checks below, so refused and failed attempts show up as well.
        LogLine(TEXT("create"), m_class.name, InterfaceName(iid));
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // Only a failure code stops the creation; with any success code the result of Obtain is
        // returned instead.
        if (FAILED(g_state.createInstance))
            return g_state.createInstance;
        // The new filter holds one reference. If Obtain succeeds there are two, and Release leaves
        // one for the caller. If it fails, Release drops the last one and the filter is destroyed,
        // which adds a "destroy" line to the log.
        Filter* filter = new Filter(m_class);
        HRESULT result = filter->Obtain(iid, object);
        filter->Release();
        return result;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        // Locks and unlocks must balance for DllCanUnloadNow to agree to an unload.
        g_state.serverLocks += lock ? 1 : -1;
        return S_OK;
    }

private:
    const ServedClass& m_class;
    ULONG m_references = 1;
};

// "CLSID\{...}" of a class.
void ClassKey(REFCLSID clsid, WCHAR (&key)[64]) {
    // Copies the six characters without a terminator; StringFromGUID2 then writes 38 characters
    // and a terminator from index 6, so 45 of the 64 are used.
    std::memcpy(key, TEXT("CLSID\\"), 6 * sizeof(WCHAR));
    StringFromGUID2(clsid, key + 6, 64 - 6);
}

// Writes a string value; a null name sets the key's default value. The size is in bytes and
// includes the terminator, as REG_SZ expects: with two-byte characters, "ab" counts 4 and is
// written as 6.
bool SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
    DWORD bytes = 0;
    while (text[bytes / sizeof(WCHAR)] != 0)
        bytes += sizeof(WCHAR);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          bytes + sizeof(WCHAR)) == ERROR_SUCCESS;
}

} // namespace

extern "C" {

SCRIPTED_EXPORT ScriptedState* ScriptedControl() {
    return &g_state;
}

SCRIPTED_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                         LPVOID* object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // A class that is not in the table gives CLASS_E_CLASSNOTAVAILABLE even when a failure is
    // scripted, because getClassObject is consulted only after a match.
    for (const ServedClass& served : kClasses) {
        if (!IsEqualCLSID(clsid, *served.clsid))
            continue;
        if (FAILED(g_state.getClassObject))
            return g_state.getClassObject;
        // Works like CreateInstance: the factory starts with one reference, and Release leaves it
        // to the caller's pointer or, after a failed query, destroys it.
        Factory* factory = new Factory(served);
        HRESULT result = factory->QueryInterface(iid, object);
        factory->Release();
        return result;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

SCRIPTED_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return g_state.liveObjects == 0 && g_state.liveFactories == 0 && g_state.serverLocks == 0
               ? S_OK
               : S_FALSE;
}

SCRIPTED_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() {
    HMODULE self = nullptr;
    WCHAR path[MAX_PATH + 1] = {};
    // Finds this module by the address of a variable inside it, so its file name need not be
    // known. The module's reference count is left alone, so there is no handle to free.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&g_state), &self) ||
        GetModuleFileNameW(self, path, MAX_PATH) == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    for (const ServedClass& served : kClasses) {
        WCHAR name[64];
        ClassKey(*served.clsid, name);
        HKEY classKey;
        HKEY serverKey;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &classKey, nullptr) != ERROR_SUCCESS)
            return E_ACCESSDENIED;
        // The server key is opened last, so if this is false there is no serverKey to close. The
        // class key is closed in both cases before the result is looked at.
        bool written =
            SetText(classKey, nullptr, served.name) &&
            RegCreateKeyExW(classKey, TEXT("InprocServer32"), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &serverKey, nullptr) == ERROR_SUCCESS;
        RegCloseKey(classKey);
        if (!written)
            return E_ACCESSDENIED;
        written = SetText(serverKey, nullptr, path) &&
                  SetText(serverKey, TEXT("ThreadingModel"), TEXT("Both"));
        RegCloseKey(serverKey);
        if (!written)
            return E_ACCESSDENIED;
    }
    return S_OK;
}

SCRIPTED_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer() {
    for (const ServedClass& served : kClasses) {
        WCHAR name[64];
        ClassKey(*served.clsid, name);
        // A class that was not registered is no error. The second call removes the key itself if
        // it is still there; its result is ignored, and the function returns S_OK in any case.
        LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, name);
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
            RegDeleteKeyW(HKEY_CLASSES_ROOT, name);
    }
    return S_OK;
}

} // extern "C"
