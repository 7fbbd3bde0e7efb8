// CArray: a growable array indexed from 0, the model of the typed arrays of afxcoll.h.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>
#include <windows.h>

// Elements lie in one vector, so a call that makes it reallocate invalidates pointers and
// references taken earlier. Indexed access goes through at(), which throws std::out_of_range; a
// negative index becomes a huge size_t and is caught by the same check.
template <typename TYPE, typename ARG_TYPE = const TYPE&> class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_items.empty(); }
    // The last valid index, hence -1 for an empty array.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    void SetSize(INT_PTR size, INT_PTR growBy = -1) {
        (void)growBy;
        // A negative size empties the array. Elements added by growth are value-initialised, so
        // numbers start at 0.
        m_items.resize(size < 0 ? 0 : static_cast<size_t>(size));
    }
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return m_items.at(static_cast<size_t>(index)); }
    TYPE& GetAt(INT_PTR index) { return m_items.at(static_cast<size_t>(index)); }
    void SetAt(INT_PTR index, ARG_TYPE value) { m_items.at(static_cast<size_t>(index)) = value; }
    TYPE& ElementAt(INT_PTR index) { return m_items.at(static_cast<size_t>(index)); }
    const TYPE& ElementAt(INT_PTR index) const { return m_items.at(static_cast<size_t>(index)); }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }

    // With two elements, setting index 5 grows the array to six and leaves 2 to 4 at their initial
    // value. A negative index does not grow it and throws in SetAt.
    void SetAtGrow(INT_PTR index, ARG_TYPE value) {
        if (index >= GetSize())
            SetSize(index + 1);
        SetAt(index, value);
    }
    INT_PTR Add(ARG_TYPE value) {
        m_items.push_back(value);
        return GetUpperBound();
    }
    // Returns the index at which the first appended element lands, which is the old size.
    INT_PTR Append(const CArray& other) {
        INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) {
        if (this != &other)
            m_items = other.m_items;
    }
    // Like RemoveAt, a place before the array or a count below one changes nothing.
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1) {
        if (index < 0 || count <= 0)
            return;
        // A place beyond the end first fills the gap: inserting one value at 5 into two elements
        // grows the array to five, then to six.
        if (index > GetSize())
            SetSize(index);
        m_items.insert(m_items.begin() + index, static_cast<size_t>(count), TYPE(value));
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (index < 0 || count <= 0 || index >= GetSize())
            return;
        // The range is cut at the end: with five elements, index 3 and count 10 give last = 5, so
        // elements 3 and 4 go.
        INT_PTR last = index + count > GetSize() ? GetSize() : index + count;
        m_items.erase(m_items.begin() + index, m_items.begin() + last);
    }

private:
    std::vector<TYPE> m_items;
};
