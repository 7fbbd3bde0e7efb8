// The media-filter interfaces that in-process media components implement. Pins, clocks and
// filter graphs are not offered: their interfaces are only named, for the methods that pass
// them.
#pragma once

#include "objbase.h"

// Declares the calling contract between a host and a media filter. The interfaces are purely
// virtual, so the order of their methods is the binary layout: adding, removing or moving one
// breaks components built against the old order. One second is 10,000,000 units.
typedef LONGLONG REFERENCE_TIME; // 100-nanosecond units

typedef enum _FilterState {
    State_Stopped = 0,
    State_Paused = 1,
    State_Running = 2,
} FILTER_STATE;

// Incomplete types: pointers to them can be passed on, but nothing here can call through them.
struct IPin;
struct IEnumPins;
struct IFilterGraph;
struct IReferenceClock;

// formattype tells how the cbFormat bytes at pbFormat are to be read.
typedef struct _AMMediaType {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
} AM_MEDIA_TYPE;

typedef struct _FilterInfo {
    WCHAR achName[128];
    IFilterGraph* pGraph;
} FILTER_INFO;

// Its slots follow the three of IUnknown and the one of IPersist, so Stop is the fifth entry of
// the table.
struct IMediaFilter : public IPersist {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) = 0;
};

struct IBaseFilter : public IMediaFilter {
    virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) = 0;
};

// Derives from IUnknown directly, so an object that also implements IBaseFilter has two IUnknown
// bases and must choose one path when converting to IUnknown*.
struct IFileSourceFilter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) = 0;
};

PLATFORM_API const IID IID_IMediaFilter;
PLATFORM_API const IID IID_IBaseFilter;
PLATFORM_API const IID IID_IFileSourceFilter;
