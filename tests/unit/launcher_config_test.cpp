/*
 * Checks the accessors of the process-wide launcher configuration: integer parsing of narrow
 * entries, bounded copies of narrow strings, and localized messages from the separate wide table.
 * The fixture empties both tables before and after each test, because every test shares the same
 * configuration object.
 */
#include "config/launcher_config.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace qln {
namespace {

// The configuration is process-wide: every test starts and ends with empty tables.
class LauncherConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        TheLauncherConfig().narrow.clear();
        TheLauncherConfig().wide.clear();
    }
};

// The expected values follow a strtol-like rule. Leading whitespace and one sign are skipped,
// digits are read until the first non-digit, and the result is clamped to the int range. An absent
// id, an empty value or no digits gives 0. For example, "1.5" gives 1, and "- 5" gives 0 because a
// space follows the sign.
TEST_F(LauncherConfigTest, GetConfigIntFollowsTheDecimalRule) {
    struct Case {
        const char* value;  // nullptr: id absent
        int expected;
    };
    const std::vector<Case> cases = {
        {"37273600", 37273600},
        {"", 0},
        {nullptr, 0},
        {"1.5", 1},
        {" -12x", -12},
        {"\t\n+7", 7},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so that the absent case cannot see a value left from the case
        // before it.
        TheLauncherConfig().narrow.clear();
        if (c.value) TheLauncherConfig().narrow[151] = c.value;
        EXPECT_EQ(GetConfigInt(151), c.expected) << (c.value ? c.value : "(absent)");
    }
}

TEST_F(LauncherConfigTest, GetConfigStringCopiesAndTruncatesToCapacity) {
    TheLauncherConfig().narrow[2001] = "e-launcher";
    TheLauncherConfig().narrow[122] = "com.example.Main";

    // A two-byte buffer holds one character and the terminator, so "e-launcher" comes back as "e".
    char kind[2];
    GetConfigString(2001, kind, sizeof kind);
    EXPECT_STREQ(kind, "e");

    char buffer[kConfigBufferSize];
    GetConfigString(122, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "com.example.Main");

    // Filling the buffer with 'x' shows that a missing id still writes a terminator at the start.
    std::memset(buffer, 'x', sizeof buffer);
    GetConfigString(999, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");

    // A value of exactly capacity - 1 bytes fits; one byte more is cut, never overrun.
    char small[8];
    TheLauncherConfig().narrow[103] = std::string(7, 'a');
    GetConfigString(103, small, sizeof small);
    EXPECT_STREQ(small, "aaaaaaa");
    TheLauncherConfig().narrow[103] = std::string(8, 'b');
    GetConfigString(103, small, sizeof small);
    EXPECT_STREQ(small, "bbbbbbb");
}

TEST_F(LauncherConfigTest, GetLocalizedMessageCopiesTruncatesAndDefaultsToEmpty) {
    TheLauncherConfig().wide[20013] = u"Assistent";
    TheLauncherConfig().narrow[1000] = "Error";

    char16_t buffer[kConfigBufferSize];
    GetLocalizedMessage(20013, buffer);
    EXPECT_EQ(std::u16string(buffer), u"Assistent");

    // Made non-empty first, so the check proves that an unknown id clears the buffer.
    buffer[0] = u'x';
    GetLocalizedMessage(20017, buffer);
    EXPECT_EQ(std::u16string(buffer), u"");

    char16_t small[4];
    // A capacity of 4 keeps three UTF-16 units plus the terminator: "Assistent" becomes "Ass".
    GetLocalizedMessage(20013, small, 4);
    EXPECT_EQ(std::u16string(small), u"Ass");

    // Narrow and wide identifiers live in separate tables.
    GetLocalizedMessage(1000, buffer);
    EXPECT_EQ(std::u16string(buffer), u"");
}

}  // namespace
}  // namespace qln
