#include "jvm/version_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_ids.h"
#include "config/launcher_config.h"
#include "diag/log_capture.h"

namespace qln {
namespace {

class VersionRules : public testing::Test {
  protected:
    void SetUp() override { TheLauncherConfig().narrow.erase(kCfgAllowBeta); }
    void TearDown() override { TheLauncherConfig().narrow.erase(kCfgAllowBeta); }
};

struct VersionCase {
    const char* version;
    const char* minimum;
    const char* maximum;
    bool inRange;        // VersionInRange with pre-releases not allowed
    bool prefixInRange;  // VersionPrefixInRange
};

// The worked cases of the two comparison rules.
const VersionCase kWorkedCases[] = {
    {"1.6.0_31", "1.5", "", true, true},
    {"1.6.0_31", "1.5", "1.6", true, true},  // 1.6 covers every 1.6 update
    {"1.6.0_31", "1.5", "1.6.0_30", false, false},
    {"1.5", "1.5.0_10", "", false, true},
    {"1.6", "1.6.0_10", "1.6.0_20", false, true},
    {"1.10.0", "1.5", "", false, false},  // byte order, not numeric order
    {"1.0.0", "1.5", "", false, false},
    {"1.7.0-ea", "1.5", "", false, true},
};

TEST_F(VersionRules, WorkedCases) {
    for (const VersionCase& c : kWorkedCases) {
        SCOPED_TRACE(testing::Message()
                     << c.version << " in [" << c.minimum << ", " << c.maximum << "]");
        EXPECT_EQ(VersionInRange(c.version, c.minimum, c.maximum, false), c.inRange);
        EXPECT_EQ(VersionPrefixInRange(c.version, c.minimum, c.maximum), c.prefixInRange);
    }
}

TEST_F(VersionRules, PreReleaseTagsAnywhereCountUnlessAllowed) {
    const char* const preReleases[] = {"1.7.0-ea", "1.8.0-beta2", "9-rc1", "1.6.0-release",
                                       "1.6.0_31-b04-search"};
    for (const char* version : preReleases) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(VersionInRange(version, "1.5", "", false));
        EXPECT_TRUE(VersionInRange(version, "1.5", "", true));
    }
    EXPECT_TRUE(VersionInRange("1.6.0_31", "1.5", "", false));

    ClearCapturedLog();
    EXPECT_FALSE(VersionInRange("1.7.0-ea", "", "", false));
    EXPECT_EQ(CapturedLogLines(), std::vector<std::string>{"beta vm not allowed"});
    ClearCapturedLog();

    // Configuration id 130 allows them for every caller.
    TheLauncherConfig().narrow[kCfgAllowBeta] = "1";
    EXPECT_TRUE(VersionInRange("1.7.0-ea", "1.5", "", false));
}

TEST_F(VersionRules, BoundsCompareAsUnsignedBytes) {
    // A byte above 0x7f sorts after every ASCII character, not before it.
    EXPECT_TRUE(VersionInRange("1.6\xe9", "1.6z", "", true));
    EXPECT_FALSE(VersionInRange("1.6\xe9", "", "1.6z", true));
    EXPECT_TRUE(VersionPrefixInRange("1.6\xe9", "1.6z", ""));
}

TEST_F(VersionRules, VersionWithReleaseDateComparesByItsLeadingNumber) {
    // What a banner with a date behind the closing quote leaves as the version.
    const char* dated = "11.0.2\" 2019-01-1";
    EXPECT_TRUE(VersionInRange(dated, "1.8", "11.0.2", false));
    EXPECT_FALSE(VersionInRange(dated, "11.0.3", "", false));
    EXPECT_FALSE(VersionInRange(dated, "", "11.0.1", false));
}

TEST_F(VersionRules, EmptyBoundsPassAnyVersion) {
    EXPECT_TRUE(VersionInRange("", "", "", false));
    EXPECT_FALSE(VersionInRange("", "1.5", "", false));
    EXPECT_TRUE(VersionPrefixInRange("", "1.5", "1.6"));  // compares over zero bytes
}

}  // namespace
}  // namespace qln
