// The typed collections: CStringArray, CUIntArray and the doubly linked CStringList.
#pragma once

#include "afxstr.h"
#include "afxtempl.h"

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray::Add;
    // The using declaration keeps the inherited Add visible, which this overload would otherwise
    // hide. The inner call passes a CString, an exact match for the inherited version, so it does
    // not recurse.
    INT_PTR Add(const WCHAR* text) { return Add(CString(text)); }
};

class CUIntArray : public CArray<UINT, UINT> {};
class CDWordArray : public CArray<DWORD, DWORD> {};

// A position names one node of a list; null is before the first and after the last node.
struct CPositionTag;
// The tag type serves only as a name: a position is a node's address, cast by ToPosition and back
// by ToNode. It stays valid while other nodes come and go, and ends with the removal of its own
// node.
typedef CPositionTag* POSITION;

// The list owns its nodes. In an empty list m_head and m_tail are both null and m_count is 0;
// otherwise the head's prev and the tail's next are null. Link and RemoveAt keep these rules for
// single nodes, RemoveAll for the whole list.
template <typename TYPE, typename ARG_TYPE = const TYPE&> class CList {
    struct Node {
        Node* next;
        Node* prev;
        TYPE value;
    };

public:
    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    // The list must not be empty: the head and tail accessors and RemoveHead and RemoveTail follow
    // the pointer without a test.
    TYPE& GetHead() { return m_head->value; }
    const TYPE& GetHead() const { return m_head->value; }
    TYPE& GetTail() { return m_tail->value; }
    const TYPE& GetTail() const { return m_tail->value; }

    // In an empty list the head position is null, which InsertBefore accepts; the new node then
    // becomes head and tail at once.
    POSITION AddHead(ARG_TYPE value) { return InsertBefore(GetHeadPosition(), value); }
    POSITION AddTail(ARG_TYPE value) { return InsertAfter(GetTailPosition(), value); }
    TYPE RemoveHead() {
        // The value is copied out first because RemoveAt deletes the node that holds it.
        TYPE value = m_head->value;
        RemoveAt(GetHeadPosition());
        return value;
    }
    TYPE RemoveTail() {
        TYPE value = m_tail->value;
        RemoveAt(GetTailPosition());
        return value;
    }
    void RemoveAll() {
        while (m_head != nullptr) {
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
        m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return ToPosition(m_head); }
    POSITION GetTailPosition() const { return ToPosition(m_tail); }
    // Returns the value at the position and moves the position on, so the position must not be
    // null. In a list of A and B, the first call from the head returns A and leaves B's position;
    // the second returns B and leaves null, which ends the loop.
    TYPE& GetNext(POSITION& position) {
        Node* node = ToNode(position);
        position = ToPosition(node->next);
        return node->value;
    }
    const TYPE& GetNext(POSITION& position) const {
        Node* node = ToNode(position);
        position = ToPosition(node->next);
        return node->value;
    }
    TYPE& GetPrev(POSITION& position) {
        Node* node = ToNode(position);
        position = ToPosition(node->prev);
        return node->value;
    }
    const TYPE& GetPrev(POSITION& position) const {
        Node* node = ToNode(position);
        position = ToPosition(node->prev);
        return node->value;
    }
    TYPE& GetAt(POSITION position) { return ToNode(position)->value; }
    const TYPE& GetAt(POSITION position) const { return ToNode(position)->value; }
    void SetAt(POSITION position, ARG_TYPE value) { ToNode(position)->value = value; }

    // A null position inserts at the head. Before B in the list A, B, the new node gets next = B
    // and prev = A, and Link then points both neighbours at it.
    POSITION InsertBefore(POSITION position, ARG_TYPE value) {
        Node* at = ToNode(position);
        Node* node =
            new Node{at != nullptr ? at : m_head, at != nullptr ? at->prev : nullptr, TYPE(value)};
        Link(node);
        return ToPosition(node);
    }
    // The mirror of InsertBefore: a null position appends after the tail.
    POSITION InsertAfter(POSITION position, ARG_TYPE value) {
        Node* at = ToNode(position);
        Node* node =
            new Node{at != nullptr ? at->next : nullptr, at != nullptr ? at : m_tail, TYPE(value)};
        Link(node);
        return ToPosition(node);
    }
    void RemoveAt(POSITION position) {
        // Where a neighbour is missing, m_head or m_tail takes its place, so removing the only
        // node sets both to null. A loop that removes as it walks must fetch the next position
        // first, as this one dies with the node.
        Node* node = ToNode(position);
        (node->prev != nullptr ? node->prev->next : m_head) = node->next;
        (node->next != nullptr ? node->next->prev : m_tail) = node->prev;
        delete node;
        --m_count;
    }

    // The search starts behind startAfter, so passing the last hit back finds the next equal
    // value; null searches from the head.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        Node* node = startAfter != nullptr ? ToNode(startAfter)->next : m_head;
        for (; node != nullptr; node = node->next)
            if (node->value == value)
                return ToPosition(node);
        return nullptr;
    }
    // Valid indexes run from 0 to m_count - 1 and others give null. The walk takes one step per
    // index, so looping over a list this way costs quadratic time.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* node = m_head;
        while (index-- > 0)
            node = node->next;
        return ToPosition(node);
    }

private:
    static POSITION ToPosition(Node* node) { return reinterpret_cast<POSITION>(node); }
    static Node* ToNode(POSITION position) { return reinterpret_cast<Node*>(position); }
    // Links a node whose next and prev already name its neighbours.
    void Link(Node* node) {
        (node->prev != nullptr ? node->prev->next : m_head) = node;
        (node->next != nullptr ? node->next->prev : m_tail) = node;
        ++m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

class CStringList : public CList<CString, const CString&> {
public:
    using CList::AddHead;
    using CList::AddTail;
    POSITION AddHead(const WCHAR* text) { return AddHead(CString(text)); }
    POSITION AddTail(const WCHAR* text) { return AddTail(CString(text)); }
};
