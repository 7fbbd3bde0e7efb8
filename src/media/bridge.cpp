// The bridge to the media-information component. Each function creates one of the
// component's objects in process as IBaseFilter, asks it for one interface and makes one call;
// References release what they hold when they go, so every path gives every reference back.
#include <objbase.h>
#include <strmif.h>
#include <GlobalFunc.h>

namespace {

template <typename Interface> class Reference {
public:
    Reference() = default;
    ~Reference() {
        if (m_pointer != nullptr)
            m_pointer->Release();
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    Interface* operator->() const { return m_pointer; }
    void** Out() { return reinterpret_cast<void**>(&m_pointer); }

private:
    Interface* m_pointer = nullptr;
};

// The component's object, then the interface asked from it. Declared in this order, the
// interface is released before the object.
template <typename Interface> struct Connection {
    Reference<IBaseFilter> object;
    Reference<Interface> asked;

    HRESULT Open(REFCLSID clsid, REFIID iid) {
        HRESULT result =
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, object.Out());
        if (FAILED(result))
            return result;
        return object->QueryInterface(iid, asked.Out());
    }
};

LONG StatusOf(HRESULT result) {
    return SUCCEEDED(result) ? 0 : result;
}

// A null path reaches the component as a null string, for it to refuse.
LPCWSTR Text(const CString* path) {
    return path != nullptr ? path->GetString() : nullptr;
}

} // namespace

LONG GetMetaInfo(CString* path, QelMovieInfo* streams, QelMetaInfo* tags) {
    Connection<IQelMediaInfo> reader;
    if (HRESULT result = reader.Open(CLSID_QelMediaReader, IID_IQelMediaInfo); FAILED(result))
        return result;
    return StatusOf(reader.asked->ReadInfo(Text(path), streams, tags));
}

LONG GetAVInfo(CString* path, QelMovieInfo* streams) {
    Connection<IQelMediaInfo> reader;
    if (HRESULT result = reader.Open(CLSID_QelMediaReader, IID_IQelMediaInfo); FAILED(result))
        return result;
    // Only reaching the component counts; callers judge the record by its own flag.
    reader.asked->ReadStreams(Text(path), streams);
    return 0;
}

LONG GetGraceTagID(CString* path, QelGraceTagID* identifier) {
    Connection<IQelGraceTagReader> reader;
    if (HRESULT result = reader.Open(CLSID_QelMediaReader, IID_IQelGraceTagReader); FAILED(result))
        return result;
    return StatusOf(reader.asked->ReadGraceTagID(Text(path), identifier));
}

LONG ChangeMetaInfo(CString* path, QelMetaInfo* tags) {
    Connection<IQelTagWriter> writer;
    if (HRESULT result = writer.Open(CLSID_QelMediaTagWriter, IID_IQelTagWriter); FAILED(result))
        return result;
    return StatusOf(writer.asked->WriteTags(Text(path), tags));
}

LONG SetGraceTagID(CString* path, QelGraceTagID* identifier) {
    Connection<IQelGraceTagWriter> writer;
    if (HRESULT result = writer.Open(CLSID_QelMediaTagWriter, IID_IQelGraceTagWriter);
        FAILED(result))
        return result;
    return StatusOf(writer.asked->WriteGraceTagID(Text(path), identifier));
}

LONG GetMetaInfoOgg(CString* path, QelOggInfo* comments) {
    Connection<IFileSourceFilter> source;
    if (HRESULT result = source.Open(CLSID_QelOggReader, IID_IFileSourceFilter); FAILED(result))
        return result;
    if (HRESULT result = source.asked->Load(Text(path), nullptr); FAILED(result))
        return result;
    Reference<IQelOggComments> reader;
    if (HRESULT result = source.object->QueryInterface(IID_IQelOggComments, reader.Out());
        FAILED(result))
        return result;
    return StatusOf(reader->ReadComments(comments));
}

LONG CGlobalFunc::GetMediaMetaInfo(CString& path, QelMovieInfo* streams, QelMetaInfo* tags) {
    return GetMetaInfo(&path, streams, tags);
}

LONG CGlobalFunc::GetMediaAVInfo(CString& path, QelMovieInfo* streams) {
    return GetAVInfo(&path, streams);
}

LONG CGlobalFunc::GetMediaGraceTagID(CString& path, QelGraceTagID* identifier) {
    return GetGraceTagID(&path, identifier);
}

LONG CGlobalFunc::ChangeMediaMetaInfo(CString& path, QelMetaInfo* tags) {
    return ChangeMetaInfo(&path, tags);
}

LONG CGlobalFunc::SetMediaGraceTagID(CString& path, QelGraceTagID* identifier) {
    return SetGraceTagID(&path, identifier);
}

LONG CGlobalFunc::GetMediaMetaInfoOgg(CString& path, QelOggInfo* comments) {
    return GetMetaInfoOgg(&path, comments);
}
