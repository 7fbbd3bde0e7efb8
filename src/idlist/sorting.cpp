#include <algorithm>
#include <vector>
#include <GlobalFunc.h>

namespace {

// Equal elements are identical, so an unstable sort gives the only possible result.
template <typename Array, typename Element> void SortAscending(Array& array) {
    std::vector<Element> sorted(array.GetData(), array.GetData() + array.GetSize());
    std::sort(sorted.begin(), sorted.end());
    array.RemoveAll();
    for (const Element& element : sorted)
        array.Add(element);
}

} // namespace

void CGlobalFunc::sort_UIntArray(CUIntArray& values) {
    SortAscending<CUIntArray, UINT>(values);
}

void CGlobalFunc::sort_CStringArray(CStringArray& values) {
    SortAscending<CStringArray, CString>(values);
}
