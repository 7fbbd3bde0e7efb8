// The three classes: the media reader, the tag writer and the Ogg reader.
#include <cstring>
#include <mutex>
#include <GlobalFunc.h>
#include <QelMedia.h>
#include "filter.h"
#include "records.h"

namespace media {
namespace {

// Each method checks its arguments, maps the path and leaves the record untouched unless the
// engine succeeded.
class MediaReader final : public Filter, public IQelMediaInfo, public IQelGraceTagReader {
public:
    MediaReader() : Filter(CLSID_QelMediaReader) {}

    // Filter and the two public interfaces each bring their own IUnknown methods. These three
    // overrides send them all to Filter, so one reference count serves the object whichever
    // interface a caller holds.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return Filter::QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Filter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Filter::Release(); }

    STDMETHODIMP ReadInfo(LPCWSTR path, QelMovieInfo* streams, QelMetaInfo* tags) override {
        std::string host;
        HRESULT result;
        if (path == nullptr || streams == nullptr || tags == nullptr)
            return E_POINTER;
        if (!HostPathOf(path, host, result))
            return result;
        StreamFacts facts;
        Tags found;
        Status status = ReadTags(host, facts, found);
        if (status != Status::Ok)
            return ToHResult(status);
        // FillTags goes first because it allocates and can fail, while FillStreams cannot. In this
        // order a failure leaves both of the caller's records untouched.
        result = FillTags(found, *tags);
        if (SUCCEEDED(result))
            FillStreams(facts, *streams);
        return result;
    }

    STDMETHODIMP ReadStreams(LPCWSTR path, QelMovieInfo* streams) override {
        std::string host;
        HRESULT result;
        if (path == nullptr || streams == nullptr)
            return E_POINTER;
        if (!HostPathOf(path, host, result))
            return result;
        StreamFacts facts;
        // Describe is enough here: no tags are read, so nothing has to be allocated for the caller
        // and FillStreams is the last step.
        Status status = Describe(host, facts);
        if (status != Status::Ok)
            return ToHResult(status);
        FillStreams(facts, *streams);
        return S_OK;
    }

    STDMETHODIMP ReadGraceTagID(LPCWSTR path, QelGraceTagID* identifier) override {
        std::string host;
        HRESULT result;
        if (path == nullptr || identifier == nullptr)
            return E_POINTER;
        if (!HostPathOf(path, host, result))
            return result;
        std::string found;
        Status status = ReadIdentifier(host, found);
        // FillIdentifier supplies the success code too: S_OK for an identifier, S_FALSE for a file
        // that has none. A caller that tests only with SUCCEEDED cannot tell the two apart.
        return status == Status::Ok ? FillIdentifier(found, *identifier) : ToHResult(status);
    }

protected:
    // The casts matter because the result travels as void*: each interface base has its own place
    // in the object, and a plain `this` would hand out the wrong method table.
    void* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, IID_IQelMediaInfo))
            return static_cast<IQelMediaInfo*>(this);
        if (IsEqualIID(iid, IID_IQelGraceTagReader))
            return static_cast<IQelGraceTagReader*>(this);
        return nullptr;
    }
};

// The writing counterpart of MediaReader. Both methods turn the caller's record into engine values
// before they map the path, so a malformed record is reported even when the path is bad as well,
// and no file is touched for it.
class TagWriter final : public Filter, public IQelTagWriter, public IQelGraceTagWriter {
public:
    TagWriter() : Filter(CLSID_QelMediaTagWriter) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return Filter::QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Filter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Filter::Release(); }

    STDMETHODIMP WriteTags(LPCWSTR path, QelMetaInfo* tags) override {
        std::string host;
        HRESULT result;
        if (path == nullptr || tags == nullptr)
            return E_POINTER;
        Tags changes;
        // ChangesOf sets only the fields whose bits are in the record; the engine keeps the tags
        // that stay unset.
        result = ChangesOf(*tags, changes);
        if (FAILED(result))
            return result;
        if (!HostPathOf(path, host, result))
            return result;
        // The qualified name is needed: inside the class, plain WriteTags finds the method with
        // its path and record parameters and hides the engine's function.
        return ToHResult(media::WriteTags(host, changes));
    }

    STDMETHODIMP WriteGraceTagID(LPCWSTR path, QelGraceTagID* identifier) override {
        std::string host;
        HRESULT result;
        if (path == nullptr || identifier == nullptr)
            return E_POINTER;
        std::string text;
        // An empty identifier passes this check and reaches WriteIdentifier as an empty text,
        // which removes the identifier from the file.
        result = IdentifierOf(*identifier, text);
        if (FAILED(result))
            return result;
        if (!HostPathOf(path, host, result))
            return result;
        return ToHResult(WriteIdentifier(host, text));
    }

protected:
    void* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, IID_IQelTagWriter))
            return static_cast<IQelTagWriter*>(this);
        if (IsEqualIID(iid, IID_IQelGraceTagWriter))
            return static_cast<IQelGraceTagWriter*>(this);
        return nullptr;
    }
};

// A file source: Load reads the comments of an Ogg file, ReadComments hands them out. Its
// threading model lets several threads share one object, so the loaded file is locked.
class OggReader final : public Filter, public IFileSourceFilter, public IQelOggComments {
public:
    OggReader() : Filter(CLSID_QelOggReader) {}
    ~OggReader() { CoTaskMemFree(m_path); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        return Filter::QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return Filter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Filter::Release(); }

    // Whatever can fail happens on local values before the lock is taken, so a failed Load keeps
    // the file loaded earlier. The media type is ignored.
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) override {
        std::string host;
        HRESULT result;
        if (fileName == nullptr)
            return E_POINTER;
        if (!HostPathOf(fileName, host, result))
            return result;
        OggComments comments;
        Status status = ReadOggComments(host, comments);
        if (status != Status::Ok)
            return ToHResult(status);
        LPOLESTR path = Copy(fileName);
        if (path == nullptr)
            return E_OUTOFMEMORY;
        // The lock covers only the exchange, so reading a slow file does not hold up other
        // threads. Path and comments change under one lock and thus belong to the same file; of
        // two Loads at once, the last to get here stays.
        std::lock_guard<std::mutex> lock(m_mutex);
        CoTaskMemFree(m_path);
        m_path = path;
        m_comments = std::move(comments);
        return S_OK;
    }

    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override {
        if (fileName == nullptr)
            return E_POINTER;
        *fileName = nullptr;
        // Held while copying, because a Load on another thread frees the old m_path.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_path == nullptr)
            return E_UNEXPECTED;
        *fileName = Copy(m_path);
        if (*fileName == nullptr)
            return E_OUTOFMEMORY;
        // The type is optional. Clearing the whole structure first leaves its format block and its
        // object pointer null, so the caller has nothing in it to release.
        if (type != nullptr) {
            // A byte stream, as Load was given no media type.
            std::memset(type, 0, sizeof *type);
            type->majortype = kMediaTypeStream;
            type->bFixedSizeSamples = TRUE;
            type->lSampleSize = 1;
        }
        return S_OK;
    }

    STDMETHODIMP ReadComments(QelOggInfo* comments) override {
        if (comments == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_path doubles as the sign that a Load has succeeded; an Ogg file with no comments is
        // still loaded and goes on to FillComments.
        if (m_path == nullptr)
            return E_UNEXPECTED;
        return FillComments(m_comments, *comments);
    }

protected:
    void* FindInterface(REFIID iid) override {
        if (IsEqualIID(iid, IID_IFileSourceFilter))
            return static_cast<IFileSourceFilter*>(this);
        if (IsEqualIID(iid, IID_IQelOggComments))
            return static_cast<IQelOggComments*>(this);
        return nullptr;
    }

private:
    // MEDIATYPE_Stream
    static constexpr GUID kMediaTypeStream = {
        0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

    // The copy comes from CoTaskMemAlloc since GetCurFile gives it to the caller to free, and
    // m_path is freed the same way. The terminator is copied too: "ab" has length 2 and takes 3
    // characters.
    static LPOLESTR Copy(LPCOLESTR text) {
        size_t length = 0;
        while (text[length] != 0)
            ++length;
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((length + 1) * sizeof(OLECHAR)));
        if (copy != nullptr)
            std::memcpy(copy, text, (length + 1) * sizeof(OLECHAR));
        return copy;
    }

    // Guards m_path and m_comments; take it before touching either.
    std::mutex m_mutex;
    LPOLESTR m_path = nullptr;
    OggComments m_comments;
};

// Pairs a class identifier with a function that makes a new object, whose single reference belongs
// to whoever called it.
struct ServedClass {
    const CLSID& clsid;
    IBaseFilter* (*create)();
};
// Both IsServedClass and CreateFilter search this table, so a class added here is known to both.
// It also needs an entry in kRegistrations in module.cpp to be registered.
const ServedClass kClasses[] = {
    {CLSID_QelMediaReader, [] { return static_cast<IBaseFilter*>(new MediaReader); }},
    {CLSID_QelMediaTagWriter, [] { return static_cast<IBaseFilter*>(new TagWriter); }},
    {CLSID_QelOggReader, [] { return static_cast<IBaseFilter*>(new OggReader); }},
};

} // namespace

bool IsServedClass(REFCLSID clsid) {
    for (const ServedClass& served : kClasses)
        if (IsEqualCLSID(clsid, served.clsid))
            return true;
    return false;
}

// A new object has one reference. If QueryInterface succeeds the count goes to 2 and Release
// brings it back to 1, the caller's. If the interface is unknown, the count stays 1 and the same
// Release deletes the object, so both outcomes need no separate cleanup.
HRESULT CreateFilter(REFCLSID clsid, REFIID iid, void** object) {
    for (const ServedClass& served : kClasses) {
        if (!IsEqualCLSID(clsid, served.clsid))
            continue;
        IBaseFilter* filter = served.create();
        HRESULT result = filter->QueryInterface(iid, object);
        filter->Release();
        return result;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace media
