/*
 * Checks how the suite's language setting, a text value in the registry, becomes a language
 * identifier, a pair of language codes, a resource library and a reading direction. The tests
 * write the "Language" value first and then call CGlobalFunc, which reads it again on each call
 * except for the reading direction, where the first answer sticks. Since they share one registry
 * key, a value left behind by one test would change the outcome of another.
 */
#include <gtest/gtest.h>
#include "test_support.h"

namespace {

const WCHAR kSuiteKey[] = TEXT("SOFTWARE\\ZORVAN\\Teloria 5");

// The text is read as hexadecimal with optional leading blanks, sign and 0x, up to the first
// character that does not fit: "40Dz9" gives 0x040D. Text without digits gives 0, whereas an
// absent or empty value gives the default 1033, which is 0x0409. A minus sign wraps in 32 bits, so
// "-FFFFFF" becomes 0xFF000001.
TEST(GetResourceLcid, ReadsTheLanguageAsHexadecimalText) {
    struct {
        const WCHAR* language; // null: the value is absent
        ULONG lcid;
    } cases[] = {
        {TEXT("0409"), 1033},
        {TEXT("412"), 1042},
        {TEXT("0x0809"), 2057},
        {TEXT("0c0a"), 3082},
        {TEXT("040D"), 1037},
        {nullptr, 1033},
        {TEXT(""), 1033},
        {TEXT(" \t40c"), 0x040C},
        {TEXT("+0X41d"), 0x041D},
        {TEXT("40Dz9"), 0x040D},
        {TEXT("zz"), 0},
        {TEXT("0x"), 0},
        {TEXT("-FFFFFF"), 0xFF000001},
        {TEXT("FFFFFFF"), 0x0FFFFFFF},
        {TEXT("0000000419"), 0x0409}, // 22 bytes: too long to read, so no setting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language != nullptr ? ToUtf8(c.language) : "absent");
        RegistryValue language(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), c.language);
        EXPECT_EQ(CGlobalFunc::GetResourceLcid(), c.lcid);
    }
}

TEST(GetResourceLcid, TheSuiteKeyMissingMeansEnglish) {
    // Tests start from a registry of their own, where the suite is not configured.
    HKEY key = nullptr;
    LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key);
    // The handle is closed before the assertion, because a failing ASSERT leaves the function at
    // once.
    if (opened == ERROR_SUCCESS)
        RegCloseKey(key);
    // This is a precondition and not the thing tested: with the key present, the defaults below
    // would say nothing about a missing one.
    ASSERT_NE(opened, ERROR_SUCCESS) << "the suite's key was left behind by an earlier test";
    EXPECT_EQ(CGlobalFunc::GetResourceLcid(), 1033u);
    EXPECT_EQ(CGlobalFunc::GetResourceLang(), TEXT("EUK"));
    EXPECT_EQ(CGlobalFunc::GetHelpLangOnlyUseKVX7(), TEXT("Eng-us"));
}

// The two tables are separate and do not cover the same languages. 0412 gives KOR for resources
// but falls back to EUK for help, and 0409 is EUK in one and Eng-us in the other. The whole
// identifier is compared, so 10407 does not pass for 0407.
TEST(GetResourceLang, LooksTheLanguageUpInBothTables) {
    struct {
        const WCHAR* language;
        const WCHAR* resource;
        const WCHAR* help;
    } cases[] = {
        {TEXT("0401"), TEXT("ARA"), TEXT("Ara")},
        {TEXT("0404"), TEXT("CHT"), TEXT("Chi-tc")},
        {TEXT("0405"), TEXT("CSY"), TEXT("Cze")},
        {TEXT("0406"), TEXT("DAN"), TEXT("Dan")},
        {TEXT("0407"), TEXT("DEU"), TEXT("Ger")},
        {TEXT("0408"), TEXT("ELL"), TEXT("Gre")},
        {TEXT("0409"), TEXT("EUK"), TEXT("Eng-us")},
        {TEXT("040B"), TEXT("FIN"), TEXT("Fin")},
        {TEXT("040C"), TEXT("FRA"), TEXT("Fre")},
        {TEXT("040D"), TEXT("HEB"), TEXT("Heb")},
        {TEXT("040E"), TEXT("HUN"), TEXT("Hun")},
        {TEXT("0410"), TEXT("ITA"), TEXT("Ita")},
        {TEXT("0411"), TEXT("JPN"), TEXT("Jpn")},
        {TEXT("0412"), TEXT("KOR"), TEXT("EUK")},
        {TEXT("0413"), TEXT("NLD"), TEXT("Dut")},
        {TEXT("0414"), TEXT("NOR"), TEXT("Nor")},
        {TEXT("0415"), TEXT("PLK"), TEXT("Pol")},
        {TEXT("0416"), TEXT("PTB"), TEXT("Por-br")},
        {TEXT("0419"), TEXT("RUS"), TEXT("Rus")},
        {TEXT("041A"), TEXT("HRV"), TEXT("Cro")},
        {TEXT("041B"), TEXT("SKY"), TEXT("Slk")},
        {TEXT("041D"), TEXT("SVE"), TEXT("Swe")},
        {TEXT("041E"), TEXT("TAI"), TEXT("EUK")},
        {TEXT("041F"), TEXT("TRK"), TEXT("Tur")},
        {TEXT("0421"), TEXT("IDN"), TEXT("EUK")},
        {TEXT("0422"), TEXT("UKR"), TEXT("UKR")},
        {TEXT("042A"), TEXT("VIT"), TEXT("EUK")},
        {TEXT("0439"), TEXT("HIN"), TEXT("EUK")},
        {TEXT("0804"), TEXT("CHS"), TEXT("Chi-sc")},
        {TEXT("0809"), TEXT("EUK"), TEXT("Eng")},
        {TEXT("0816"), TEXT("PTG"), TEXT("Por")},
        {TEXT("0C0A"), TEXT("ESN"), TEXT("Spa")},
        {TEXT("0C0C"), TEXT("CAN"), TEXT("CAN")},
        // No fallback to the primary language, and anything else is the default.
        {TEXT("0C09"), TEXT("EUK"), TEXT("EUK")},
        {TEXT("0007"), TEXT("EUK"), TEXT("EUK")},
        {TEXT("10407"), TEXT("EUK"), TEXT("EUK")},
        {TEXT("xyz"), TEXT("EUK"), TEXT("EUK")},
    };
    // The value starts out absent and is rewritten for each row, so one object covers the whole
    // table.
    RegistryValue language(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.language));
        language.Set(c.language);
        EXPECT_EQ(CGlobalFunc::GetResourceLang(), c.resource);
        EXPECT_EQ(CGlobalFunc::GetHelpLangOnlyUseKVX7(), c.help);
    }
}

TEST(LoadLangResource, LoadsTheProgramsLibraryForTheLanguage) {
    RegistryValue language(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), TEXT("0407"));
    HINSTANCE library = CGlobalFunc::LoadLangResource(TEXT("Fixture"));
    ASSERT_NE(library, nullptr);
    // GetProcAddress returns a generic function pointer, so the cast has to name the real
    // signature: no arguments, int result. Calling the export proves that the German library was
    // loaded and not just some library.
    auto fixtureLanguage = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(GetProcAddress(library, "FixtureLanguage")));
    ASSERT_NE(fixtureLanguage, nullptr);
    EXPECT_EQ(fixtureLanguage(), 0x0407);
    // The module handle belongs to the caller, who has to free it.
    EXPECT_TRUE(FreeLibrary(library));

    // English asks for Lang\Fixture_EUK.dll, which is not there.
    language.Set(TEXT("0409"));
    EXPECT_EQ(CGlobalFunc::LoadLangResource(TEXT("Fixture")), nullptr);
    EXPECT_EQ(CGlobalFunc::LoadLangResource(TEXT("")), nullptr);
}

// The right-to-left answer is kept for the life of the library, so each case starts a fresh
// process: the death-test child runs this test again up to the statement, then exits with the
// answer it found.
class IsRTLReading : public testing::Test {
protected:
    // In this style the child runs the program from its start instead of continuing a copy of the
    // parent, so it holds no answer from earlier. GoogleTest restores its flags after each test,
    // hence the setting in SetUp.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Two exact identifiers count as right to left, 040D and 0401. 0C01 is Arabic too, for Egypt, and
// still gives 0.
TEST_F(IsRTLReading, IsRightToLeftForHebrewAndArabicOnly) {
    struct {
        const WCHAR* language;
        int rightToLeft;
    } cases[] = {
        {TEXT("040D"), 1}, {TEXT("0401"), 1}, {TEXT("0409"), 0},
        {TEXT("0C01"), 0}, {TEXT("0407"), 0}, {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language != nullptr ? ToUtf8(c.language) : "absent");
        RegistryValue language(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), c.language);
        // The exit code carries the answer from the child to the parent. The empty pattern accepts
        // whatever the child prints.
        EXPECT_EXIT(std::exit(CGlobalFunc::IsRTLReading()), testing::ExitedWithCode(c.rightToLeft),
                    "");
    }
}

TEST_F(IsRTLReading, KeepsItsFirstAnswerWhenTheLanguageChanges) {
    RegistryValue language(HKEY_LOCAL_MACHINE, kSuiteKey, TEXT("Language"), TEXT("0409"));
    // The child exits with 0 if three things hold: the first answer was 0 for English, the library
    // then sees the change to Hebrew, and the reading direction is still 0. Without the middle
    // check, a change that had not arrived would look like a kept answer.
    EXPECT_EXIT(
        {
            int first = CGlobalFunc::IsRTLReading();
            language.Set(TEXT("040D"));
            bool hebrewNow = CGlobalFunc::GetResourceLang() == TEXT("HEB");
            std::exit(first == 0 && hebrewNow && CGlobalFunc::IsRTLReading() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
