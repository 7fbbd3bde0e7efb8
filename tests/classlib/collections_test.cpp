/*
 * Checks the string list, the growing arrays and the rectangle class against literal results. List
 * walks hand a POSITION to the step call, which returns the element and moves the position on,
 * until null ends the loop. The array tests cover growth past the end, removal, independent copies
 * and insertions that must change nothing. Steps inside a test build on the object left by the
 * steps before, so moving one changes the expected values after it.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

TEST(CStringList, AppendsAndWalksBothWays) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(TEXT("b"));
    list.AddTail(CString(TEXT("c")));
    list.AddHead(TEXT("a"));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), TEXT("a"));
    EXPECT_EQ(list.GetTail(), TEXT("c"));
    CString forward;
    for (POSITION p = list.GetHeadPosition(); p != nullptr;)
        forward += list.GetNext(p);
    EXPECT_EQ(forward, TEXT("abc"));
    CString backward;
    for (POSITION p = list.GetTailPosition(); p != nullptr;)
        backward += list.GetPrev(p);
    EXPECT_EQ(backward, TEXT("cba"));
    // The position stays usable while neighbours are inserted, so one lookup serves both
    // insertions.
    POSITION b = list.Find(TEXT("b"));
    ASSERT_NE(b, nullptr);
    list.InsertAfter(b, TEXT("b2"));
    list.InsertBefore(b, TEXT("b1"));
    // A null position appends at the tail. The list is now a, b1, b, b2, c, end.
    list.InsertAfter(nullptr, TEXT("end"));
    list.RemoveAt(list.Find(TEXT("b")));
    EXPECT_EQ(list.RemoveHead(), TEXT("a"));
    EXPECT_EQ(list.RemoveTail(), TEXT("end"));
    forward.Empty();
    for (POSITION p = list.GetHeadPosition(); p != nullptr;)
        forward += list.GetNext(p);
    EXPECT_EQ(forward, TEXT("b1b2c"));
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), TEXT("b2"));
    // Three elements remain, at indexes 0 to 2, so index 3 is the first that gives null.
    EXPECT_EQ(list.FindIndex(3), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(CArrays, GrowInsertAndRemove) {
    CUIntArray numbers;
    numbers.Add(3);
    numbers.Add(4294967295u);
    numbers.InsertAt(0, 1);
    // The array holds 1, 3, 4294967295. Writing index 4 extends it to five elements and fills the
    // skipped index 3 with zero.
    numbers.SetAtGrow(4, 9);
    ASSERT_EQ(numbers.GetSize(), 5);
    EXPECT_EQ(numbers[0], 1u);
    EXPECT_EQ(numbers[2], 4294967295u);
    EXPECT_EQ(numbers[3], 0u);
    // Two elements go from index 1 on, which leaves 1, 0, 9.
    numbers.RemoveAt(1, 2);
    EXPECT_EQ(numbers.GetSize(), 3);
    EXPECT_EQ(numbers.GetUpperBound(), 2);

    CStringArray strings;
    strings.Add(TEXT("x"));
    strings.Add(CString(TEXT("y")));
    CStringArray copy;
    copy.Copy(strings);
    strings.SetAt(0, TEXT("changed"));
    EXPECT_EQ(copy[0], TEXT("x"));
    EXPECT_EQ(copy.GetCount(), 2);
    strings.RemoveAll();
    EXPECT_TRUE(strings.IsEmpty());
}

TEST(CArrays, IgnoreInsertionsOutsideTheArray) {
    // The cases pair a negative index with a valid count, and a valid index with a count of zero
    // or less. Each must leave 3, 4 as they were.
    struct {
        INT_PTR index;
        INT_PTR count;
    } cases[] = {{-1, 1}, {INT_PTR(-1000000), 1}, {0, 0}, {1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << ", count " << c.count);
        CUIntArray numbers;
        numbers.Add(3);
        numbers.Add(4);
        numbers.InsertAt(c.index, 7, c.count);
        ASSERT_EQ(numbers.GetSize(), 2);
        EXPECT_EQ(numbers[0], 3u);
        EXPECT_EQ(numbers[1], 4u);
    }
}

TEST(CRect, MeasuresAndCombines) {
    CRect rect(10, 20, 110, 120);
    EXPECT_EQ(rect.Width(), 100);
    EXPECT_EQ(rect.Height(), 100);
    EXPECT_TRUE(rect.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(rect.PtInRect(CPoint(110, 20))); // right is exclusive
    CRect other(100, 100, 200, 200);
    CRect both;
    EXPECT_TRUE(both.IntersectRect(&rect, &other));
    EXPECT_EQ(both, CRect(100, 100, 110, 120));
    // A failed intersection also clears the target, so the earlier 100, 100, 110, 120 must not
    // survive.
    EXPECT_FALSE(both.IntersectRect(&rect, CRect(500, 500, 501, 501)));
    EXPECT_TRUE(both.IsRectNull());
    rect |= other;
    EXPECT_EQ(rect, CRect(10, 20, 200, 200));
    // The union is 190 by 180. Taking 5 off each side costs 10 in both directions, hence 180 by
    // 170.
    rect.DeflateRect(5, 5);
    EXPECT_EQ(rect.Size(), CSize(180, 170));
}

} // namespace
