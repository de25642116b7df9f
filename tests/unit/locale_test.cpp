/*
 * Tests how Windows language identifiers become Java locale strings. The checks cover the static
 * table's shape, the lookup fallback order, and the rule for the sun.locale.formatasdefault
 * argument. They also cover MapUserLocale, which picks a language id from the process-wide host
 * locale ids and the arguments, maps it, and logs the outcome. The MapUserLocaleTest fixture saves
 * and restores those ids and clears the captured log, so each test sees only its own log lines.
 * The last test stores a locale and reads back its language and country parts.
 */
#include "launch/locale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/log_capture.h"
#include "launch/locale_native.h"
#include "launch/locale_table.h"

namespace qln {
namespace {

// Ids below 0x400 are primary-language rows with a two-letter code. All other ids are full rows of
// 2, 5 ("ll_CC") or 8 ("ll_CC_VV") characters. The count of 71 and the first and last ids pin the
// table's extent.
TEST(LocaleTable, HasUniqueAscendingIdsWithPrimaryRowsFirst) {
    int primaryRows = 0;
    for (std::size_t i = 0; i < kLocaleTableSize; ++i) {
        if (i > 0) {
            EXPECT_LT(LocaleTable[i - 1].languageId, LocaleTable[i].languageId) << i;
        }
        std::size_t length = std::strlen(LocaleTable[i].locale);
        if (LocaleTable[i].languageId < 0x400) {
            ++primaryRows;
            EXPECT_EQ(length, 2u) << std::hex << LocaleTable[i].languageId;
        } else {
            EXPECT_TRUE(length == 2 || length == 5 || length == 8) << LocaleTable[i].locale;
        }
    }
    EXPECT_EQ(primaryRows, 71);
    EXPECT_EQ(LocaleTable[0].languageId, 0x0001);
    EXPECT_EQ(LocaleTable[kLocaleTableSize - 1].languageId, 0x500A);
}

// The expected values show the lookup order: the exact row first, then the row of the primary
// language (the low ten bits), then "en". For example, 0x1C0C has no full row, and 0x1C0C & 0x3FF
// = 0x0C gives "fr". 0x0109 keeps 0x109, for which no row exists, so it falls to "en".
TEST(LocaleTable, MapsIdentifiersByExactRowThenPrimaryLanguage) {
    struct Case {
        uint16_t languageId;
        const char* locale;
    };
    const Case cases[] = {
        {0x0409, "en_US"},
        {0x2409, "en"},  // full row holding only a language
        {0x0814, "no_NO_NY"},
        {0x040D, "iw_IL"},  // older Java codes
        {0x0421, "in_ID"},
        {0x0C07, "de_AT"},
        {0x0407, "de_DE"},
        {0x0431, "ts"},
        {0x0007, "de"},
        {0x0001, "ar"},
        {0x500A, "es_PR"},
        {0x0C0A, "es_ES"},
        {0x0812, "ko_KR"},
        {0x1C0C, "fr"},  // no full row: primary language 0x0C
        {0x0462, "en"},  // neither full nor primary row
        {0x0028, "en"},  // gap among the primary rows
        {0x0000, "en"},
        {0xFFFF, "en"},
        {0x0109, "en"},  // the primary language is ten
                         // bits wide, not eight
        {0x0456, "gl_ES"},
        {0x0856, "gl"},  // unknown sub-language of a known primary
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(LocaleForLanguageId(c.languageId), c.locale) << std::hex << c.languageId;
    }
}

// Among the arguments that start with the exact prefix, the last one decides. Only the exact value
// "true" counts as true, and everything else, including an empty or uppercase value, counts as
// false. With no such argument the result is true.
TEST(LocaleFormatFlag, LastFormatArgumentDecides) {
    const std::u16string kTrue = u"-Dsun.locale.formatasdefault=true";
    const std::u16string kFalse = u"-Dsun.locale.formatasdefault=false";
    struct Case {
        std::vector<std::u16string> arguments;
        bool formatIsDefault;
    };
    const Case cases[] = {
        {{}, true},
        {{u"-q", u"foo"}, true},
        {{kFalse}, false},
        {{kFalse, kTrue}, true},
        {{kTrue, kFalse}, false},
        {{kTrue, u"x", kFalse, u"-q"}, false},
        {{u"-Dsun.locale.formatasdefault="}, false},
        {{u"-Dsun.locale.formatasdefault=TRUE"}, false},  // case-sensitive
        {{u"-Dsun.locale.formatasdefault=true "}, false},
        {{u"-dsun.locale.formatasdefault=false"}, true},  // prefix is case-sensitive too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLocaleIsDefault(c.arguments), c.formatIsDefault)
            << "arguments: " << c.arguments.size();
    }
}

class MapUserLocaleTest : public ::testing::Test {
  protected:
    // Saved so that UseIds in one test cannot change the host ids seen by later tests.
    void SetUp() override {
        saved_ = TheHostLocaleIds();
        ClearCapturedLog();
    }
    void TearDown() override { TheHostLocaleIds() = saved_; }

    // Sets all three fields that MapUserLocale reads.
    static void UseIds(uint16_t userLanguage, bool hasUi, uint16_t uiLanguage) {
        TheHostLocaleIds().userDefaultLanguageId = userLanguage;
        TheHostLocaleIds().hasUserInterfaceLanguage = hasUi;
        TheHostLocaleIds().userInterfaceLanguage = uiLanguage;
    }

  private:
    HostLocaleIds saved_;
};

TEST_F(MapUserLocaleTest, WithoutArgumentsUsesUserLocaleAndLogsOnlyTheResult) {
    // The user-interface language 0x0409 is present, but without arguments the user default 0x0C07
    // is used. Only the result line is logged.
    UseIds(0x0C07, true, 0x0409);
    EXPECT_EQ(MapUserLocale(nullptr), "de_AT");
    EXPECT_EQ(CapturedLogLines(), std::vector<std::string>{"language/country is de_AT"});
}

TEST_F(MapUserLocaleTest, FormatFlagFalseSwitchesToUserInterfaceLanguage) {
    // A false flag switches to the user-interface language 0x0809, which maps to "en_GB". The
    // flag's value is logged before the result.
    UseIds(0x0407, true, 0x0809);
    std::vector<std::u16string> arguments = {u"-Dsun.locale.formatasdefault=false"};
    EXPECT_EQ(MapUserLocale(&arguments), "en_GB");
    EXPECT_EQ(CapturedLogLines(), (std::vector<std::string>{"sun.locale.formatasdefault is false",
                                                            "language/country is en_GB"}));
}

TEST_F(MapUserLocaleTest, FormatFlagTrueOrMissingUiFunctionKeepsUserLocale) {
    std::vector<std::u16string> trueLast = {u"-Dsun.locale.formatasdefault=false",
                                            u"-Dsun.locale.formatasdefault=true"};
    UseIds(0x0407, true, 0x0809);
    EXPECT_EQ(MapUserLocale(&trueLast), "de_DE");
    EXPECT_TRUE(CapturedLogContains("sun.locale.formatasdefault is true"));

    std::vector<std::u16string> falseOnly = {u"-Dsun.locale.formatasdefault=no"};
    // The value "no" makes the flag false. Because no user-interface language is available, the
    // user locale 0x1C0C is still used, and it falls back to its primary row "fr".
    UseIds(0x1C0C, false, 0x0809);
    EXPECT_EQ(MapUserLocale(&falseOnly), "fr");
}

TEST(UserLocale, SplitsLanguageAndCountryOnlyForFiveCharacters) {
    // Each buffer holds two letters plus the terminator.
    char language[3] = "";
    char country[3] = "";
    SetUserLocale("pt_BR");
    ASSERT_TRUE(GetUserLanguage(language));
    ASSERT_TRUE(GetUserCountry(country));
    EXPECT_STREQ(language, "pt");
    EXPECT_STREQ(country, "BR");

    // Strings without a plain country leave the country as it was.
    for (const char* locale : {"no_NO_NY", "en"}) {
        SetUserLocale(locale);
        ASSERT_TRUE(GetUserLanguage(language));
        EXPECT_EQ(std::string(language), std::string(locale, 2));
        ASSERT_TRUE(GetUserCountry(country));
        // Still "BR" from the earlier call: only a five-character locale sets the country.
        EXPECT_STREQ(country, "BR");
    }
}

}  // namespace
}  // namespace qln
