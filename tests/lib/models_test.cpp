/*
 * Checks how CGlobalFunc selects a handset model, maps it to a data file and picture sizes, and
 * remembers whether one particular handset is connected. The selected model and the connected flag
 * are static state that outlives a test, so the order of calls matters. Several tests fill the
 * output arguments with marker values first, which shows whether a function wrote to them.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

TEST(GetModel, IsTheModelTheCallerSelected) {
    // The selection is shared by the whole program, so it is put back at the end. The checks in
    // between are EXPECT, which does not leave the test early.
    MODEL_SELECT saved = CGlobalFunc::m_enumModel;
    for (MODEL_SELECT model : {MODEL_ZENKO, MODEL_TAVIRO, MODEL_Q700}) {
        CGlobalFunc::m_enumModel = model;
        EXPECT_EQ(CGlobalFunc::GetModel(), model);
    }
    CGlobalFunc::m_enumModel = saved;
}

TEST(GetModelFromName, MatchesUpperCaseNamesOnly) {
    struct {
        const WCHAR* name;
        MODEL_SELECT expected; // afterwards; equal to `start` when the name matches nothing
        MODEL_SELECT start;
    } cases[] = {
        {TEXT("Q700"), MODEL_Q700, MODEL_TAVIRO},   {TEXT("ZENKO"), MODEL_ZENKO, MODEL_Q700},
        {TEXT("TAVIRO"), MODEL_TAVIRO, MODEL_Q700}, {TEXT("zenko"), MODEL_TAVIRO, MODEL_TAVIRO},
        {TEXT("q700"), MODEL_ZENKO, MODEL_ZENKO},   {TEXT("ZENKO "), MODEL_Q700, MODEL_Q700},
        {TEXT(""), MODEL_ZENKO, MODEL_ZENKO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        // For a name that matches, start differs from the expected model, so a call that did
        // nothing would fail. For the others the two are equal, so a stray write would fail:
        // "zenko" must leave MODEL_TAVIRO in place.
        MODEL_SELECT model = c.start;
        CString name = c.name;
        CGlobalFunc::GetModelFromName(model, name);
        EXPECT_EQ(model, c.expected);
    }
}

TEST(GetDatFileName, NamesTheDataFileOfEachModel) {
    struct {
        // A plain int, so that 7 and -1 can be cast to the enum; for these the string must keep
        // its old text.
        int model;
        const WCHAR* expected;
    } cases[] = {
        {0, TEXT("q700.dat")},  {1, TEXT("zenko.dat")},  {2, TEXT("taviro.dat")},
        {7, TEXT("untouched")}, {-1, TEXT("untouched")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        CString file = TEXT("untouched");
        CGlobalFunc::GetDatFileName(static_cast<MODEL_SELECT>(c.model), file);
        EXPECT_EQ(file, c.expected);
    }
}

TEST(GetSupportModel, AppendsTheModelsWhoseDataFileIsInstalled) {
    // The build puts q700.dat and taviro.dat beside the test program, and no zenko.dat.
    CStringList models;
    models.AddTail(TEXT("earlier"));
    CGlobalFunc::GetSupportModel(&models);
    // ASSERT, because GetNext must not be called with the null position of a list that has run
    // out.
    ASSERT_EQ(models.GetCount(), 3);
    POSITION at = models.GetHeadPosition();
    EXPECT_EQ(models.GetNext(at), TEXT("earlier"));
    EXPECT_EQ(models.GetNext(at), TEXT("q700"));
    EXPECT_EQ(models.GetNext(at), TEXT("taviro"));
}

TEST(GetSupportPictures, GiveTheQ700SizesAndNothingForOtherModels) {
    int count = 0;
    CSize* sizes = nullptr;
    CGlobalFunc::GetSupportJPGFromModel(MODEL_Q700, count, sizes);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(sizes[0], CSize(128, 160));
    EXPECT_EQ(sizes[1], CSize(160, 240));
    EXPECT_EQ(sizes[2], CSize(320, 240));
    // The array belongs to the caller and is freed with delete[]. This has to happen before the
    // next call overwrites the pointer.
    delete[] sizes;
    CGlobalFunc::GetSupportGIFFromModel(MODEL_Q700, count, sizes);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sizes[0], CSize(128, 160));
    delete[] sizes;

    // Its address is just a marker to compare with; it is neither read through nor deleted.
    CSize untouched[1];
    for (int model : {1, 2, 5}) {
        SCOPED_TRACE(model);
        count = 42;
        sizes = untouched;
        CGlobalFunc::GetSupportJPGFromModel(static_cast<MODEL_SELECT>(model), count, sizes);
        CGlobalFunc::GetSupportGIFFromModel(static_cast<MODEL_SELECT>(model), count, sizes);
        EXPECT_EQ(count, 42);
        EXPECT_EQ(sizes, untouched);
    }
}

TEST(SetBPMModelConnected, TellsWhetherTheUsersHandsetIsTheVraK350) {
    const WCHAR key[] = TEXT("SOFTWARE\\ZORVAN\\Teloria 5\\CurrentPhone");
    struct {
        const WCHAR* model; // null: no value
        bool connected;
    } cases[] = {
        {TEXT("VRA-K350"), true}, {TEXT("VRA-K3500"), false}, {TEXT("vra-k350"), false},
        {TEXT("VRA-K35"), false}, {TEXT(""), false},          {nullptr, false},
        {TEXT("VRA-K350"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model != nullptr ? ToUtf8(c.model) : "absent");
        RegistryValue model(HKEY_CURRENT_USER, key, TEXT("Model"), c.model);
        CGlobalFunc::SetBPMModelConnected();
        EXPECT_EQ(CGlobalFunc::GetBPMModelConnected(), c.connected);
    }
    // Without the key the flag is false again, and it stays as set until the next call.
    CGlobalFunc::SetBPMModelConnected();
    EXPECT_FALSE(CGlobalFunc::GetBPMModelConnected());
    {
        // The value is now present, but SetBPMModelConnected has not run since, so the getter must
        // still return the stored false.
        RegistryValue model(HKEY_CURRENT_USER, key, TEXT("Model"), TEXT("VRA-K350"));
        EXPECT_FALSE(CGlobalFunc::GetBPMModelConnected());
    }
}

TEST(GetBPMModelConnected, IsFalseRightAfterLoad) {
    // The threadsafe style starts the test program afresh for the child, so a flag set by an
    // earlier test cannot reach it. The child reports the flag through its exit code, 0 for false.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CGlobalFunc::GetBPMModelConnected() ? 1 : 0), testing::ExitedWithCode(0),
                "");
}

} // namespace
