// Global memory as the drawing functions use it: fixed blocks are their own address, movable
// blocks are reached by locking, and both can grow.
#include <cstring>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(GlobalAlloc, FixedBlocksAreTheirOwnAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_GE(GlobalSize(block), 16u);
    memset(block, 7, 16);
    // Growing may move the block; its content and its new address come along.
    HGLOBAL grown = GlobalReAlloc(block, 100000, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalLock(grown), grown);
    EXPECT_EQ(static_cast<BYTE*>(grown)[15], 7);
    EXPECT_GE(GlobalSize(grown), 100000u);
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(GlobalAlloc, MovableBlocksCountTheirLocks) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
    ASSERT_NE(block, nullptr);
    BYTE* data = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[31], 0);
    data[0] = 42;
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_TRUE(GlobalUnlock(block)); // still locked once
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    HGLOBAL grown = GlobalReAlloc(block, 4000, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    BYTE* moved = static_cast<BYTE*>(GlobalLock(grown));
    EXPECT_EQ(moved[0], 42);
    EXPECT_GE(GlobalSize(grown), 4000u);
    // A block may be freed while it is locked.
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

} // namespace
