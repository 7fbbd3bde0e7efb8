/*
 * Implements what the component's COM classes have in common: identity, lifetime and the answers
 * of a filter without pins, clock or graph. QueryInterface serves the base interfaces itself, asks
 * the derived class's FindInterface for others, and takes a reference on success. An object starts
 * with one reference, its creator's, and deletes itself when Release reaches zero. Constructor and
 * destructor keep g_moduleReferences in step, so the module counts as in use while an object
 * lives.
 */
#include "filter.h"
#include <cstring>
#include <vfwmsgs.h>

namespace media {

std::atomic<long> g_moduleReferences{0};

Filter::Filter(const CLSID& clsid) : m_clsid(clsid) {
    ++g_moduleReferences;
}

Filter::~Filter() {
    --g_moduleReferences;
}

STDMETHODIMP Filter::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    // These four form a single line of inheritance ending in IBaseFilter, so one pointer serves
    // them all, and IUnknown always yields the same address, as COM requires for comparing
    // identity.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPersist) ||
        IsEqualIID(iid, IID_IMediaFilter) || IsEqualIID(iid, IID_IBaseFilter))
        *object = static_cast<IBaseFilter*>(this);
    else
        *object = FindInterface(iid);
    if (*object == nullptr)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Filter::AddRef() {
    return ++m_references;
}

STDMETHODIMP_(ULONG) Filter::Release() {
    // The result of the decrement is kept, for after it another thread may release the last
    // reference and the member may no longer be read.
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP Filter::GetClassID(CLSID* classId) {
    if (classId == nullptr)
        return E_POINTER;
    *classId = m_clsid;
    return S_OK;
}

STDMETHODIMP Filter::Stop() {
    m_state = State_Stopped;
    return S_OK;
}

STDMETHODIMP Filter::Pause() {
    m_state = State_Paused;
    return S_OK;
}

STDMETHODIMP Filter::Run(REFERENCE_TIME) {
    m_state = State_Running;
    return S_OK;
}

STDMETHODIMP Filter::GetState(DWORD, FILTER_STATE* state) {
    if (state == nullptr)
        return E_POINTER;
    *state = m_state;
    return S_OK;
}

STDMETHODIMP Filter::SetSyncSource(IReferenceClock* clock) {
    // Taking the clock away succeeds, as there is none.
    return clock == nullptr ? S_OK : E_NOTIMPL;
}

STDMETHODIMP Filter::GetSyncSource(IReferenceClock** clock) {
    if (clock == nullptr)
        return E_POINTER;
    *clock = nullptr;
    return S_OK;
}

STDMETHODIMP Filter::EnumPins(IEnumPins** pins) {
    if (pins == nullptr)
        return E_POINTER;
    *pins = nullptr;
    return E_NOTIMPL; // no pins, and the platform offers no enumerator of them
}

STDMETHODIMP Filter::FindPin(LPCWSTR, IPin** pin) {
    if (pin == nullptr)
        return E_POINTER;
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP Filter::QueryFilterInfo(FILTER_INFO* info) {
    if (info == nullptr)
        return E_POINTER;
    std::memset(info, 0, sizeof *info); // no name given by a graph, in no graph
    return S_OK;
}

STDMETHODIMP Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR) {
    return graph == nullptr ? S_OK : E_NOTIMPL;
}

STDMETHODIMP Filter::QueryVendorInfo(LPWSTR* vendorInfo) {
    if (vendorInfo == nullptr)
        return E_POINTER;
    *vendorInfo = nullptr;
    return E_NOTIMPL;
}

} // namespace media
