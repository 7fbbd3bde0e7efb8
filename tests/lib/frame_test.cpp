#include <gtest/gtest.h>
#include "test_support.h"

namespace {

// This test binary loads the library afresh, so the members still hold their load-time values
// as long as no other test writes them first; those that do restore them.
TEST(StaticMembers, AreZeroAfterLoad) {
    EXPECT_EQ(CGlobalFunc::m_bAutoUpgrade, 0);
    EXPECT_EQ(CGlobalFunc::m_enumModel, MODEL_Q700);
    EXPECT_EQ(CGlobalFunc::m_crBackground, 0u);
    EXPECT_EQ(CGlobalFunc::m_dwShow, 0u);
    EXPECT_EQ(CGlobalFunc::m_enumOrder, 0);
    EXPECT_EQ(CGlobalFunc::m_hNotepad, nullptr);
}

TEST(StaticMembers, AreSharedByEveryCaller) {
    CGlobalFunc::m_dwShow = 0x1234;
    EXPECT_EQ(CGlobalFunc::m_dwShow, 0x1234u);
    CGlobalFunc::m_dwShow = 0;
}

TEST(CGlobalFuncObject, AssignmentChangesNothingAndReturnsTheLeftSide) {
    CGlobalFunc a, b;
    CGlobalFunc& result = (a = b);
    EXPECT_EQ(&result, &a);
    EXPECT_EQ(sizeof(CGlobalFunc), 1u); // no data per object
}

TEST(Records, KeepTheLayoutTheComponentWrites) {
    EXPECT_EQ(sizeof(QelMovieInfo), 176u);
}

TEST(ExtensionModule, LinksTheLibraryIntoTheApplicationsChain) {
    HMODULE library = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&CGlobalFunc::FindFilename), &library));
    bool linked = false;
    for (CDynLinkLibrary* entry = AfxGetModuleState()->m_pLibraries; entry != nullptr;
         entry = entry->m_pNextDLL)
        linked = linked || entry->m_hModule == library;
    EXPECT_TRUE(linked);
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleW(nullptr));
}

} // namespace
