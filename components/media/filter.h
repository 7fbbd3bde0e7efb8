// What the component's three classes share: a media filter without pins, reference counted,
// that answers QueryInterface from its class's table of interfaces.
#pragma once

#include <atomic>
#include <objbase.h>
#include <strmif.h>
#include <windows.h>

namespace media {

// Objects and server locks alive in the module; DllCanUnloadNow reads it.
extern std::atomic<long> g_moduleReferences;

class Filter : public IBaseFilter {
public:
    Filter(const CLSID& clsid);
    virtual ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetClassID(CLSID* classId) override;

    // Without pins the filter has nothing to stream; it keeps the state it is told.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
    // The platform has no reference clocks and no filter graphs: the filter works without a
    // clock and outside any graph, and says so when given one.
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

protected:
    // The interface pointer for `iid` beyond those of every filter, or null.
    virtual void* FindInterface(REFIID iid) = 0;

private:
    const CLSID& m_clsid;
    std::atomic<ULONG> m_references{1};
    std::atomic<FILTER_STATE> m_state{State_Stopped};
};

// Creates an object of one of the three classes as `iid`; CLASS_E_CLASSNOTAVAILABLE for
// another class.
HRESULT CreateFilter(REFCLSID clsid, REFIID iid, void** object);
bool IsServedClass(REFCLSID clsid);

} // namespace media
