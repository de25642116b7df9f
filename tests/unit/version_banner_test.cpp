#include "jvm/version_banner.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jvm/jvm_cache.h"

namespace qln {
namespace {

struct BannerCase {
    const char* line;
    bool found;
    const char* version;
};

TEST(VersionBanner, FirstLineRules) {
    const BannerCase cases[] = {
        {"java version \"1.6.0_31\"\n", true, "1.6.0_31"},
        {"openjdk version \"11.0.2\"\n", true, "11.0.2"},
        // A release date behind the quote stays, less the last byte of the line.
        {"openjdk version \"11.0.2\" 2019-01-15\n", true, "11.0.2\" 2019-01-1"},
        // A banner without line end keeps every character of its version.
        {"java version \"1.6.0_31\"", true, "1.6.0_31"},
        {"java version \"1.6.0_31\"\r\n", true, "1.6.0_31"},
        // Any other first line, e.g. a notice about picked-up options, gives nothing.
        {"Picked up _JAVA_OPTIONS: -Xmx512m\n", false, ""},
        {"jre version \"1.6.0\"\n", false, ""},
        {"java version 1.6.0\n", false, ""},
        {"Java version \"1.6.0\"\n", false, ""},
        {"", false, ""},
        // Too short to hold a version.
        {"java version \"\"\n", false, ""},
        {"java version \"\n", false, ""},
        {"java version \"", false, ""},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.line);
        char version[kBannerLineCapacity] = "junk";
        EXPECT_EQ(ParseVersionBanner(c.line, version, sizeof version), c.found);
        EXPECT_STREQ(version, c.version);
    }
}

TEST(VersionBanner, VersionIsCutToTheCallersCapacity) {
    char version[4];
    EXPECT_TRUE(ParseVersionBanner("java version \"1.6.0_31\"\n", version, sizeof version));
    EXPECT_STREQ(version, "1.6");
}

TEST(JvmCacheKey, PathBecomesOneSubkeyName) {
    char key[kJvmCacheKeyCapacity];
    ASSERT_TRUE(JvmCacheKey(key, sizeof key, kJvmVersionCachePrefix,
                            "c:\\program files\\java\\bin\\java.exe"));
    EXPECT_STREQ(key, "SOFTWARE\\fernhollow\\tarrow\\jvms\\c:/program files/java/bin/java.exe");
}

TEST(JvmCacheKey, NameThatDoesNotFitIsRefused) {
    char key[40];
    const std::size_t prefixLength = std::strlen(kLocatedJvmsPrefix);
    std::string path(sizeof key - prefixLength - 1, 'a');
    EXPECT_TRUE(JvmCacheKey(key, sizeof key, kLocatedJvmsPrefix, path.c_str()));
    EXPECT_EQ(std::strlen(key), sizeof key - 1);

    path += 'a';
    EXPECT_FALSE(JvmCacheKey(key, sizeof key, kLocatedJvmsPrefix, path.c_str()));
    EXPECT_STREQ(key, "");
}

}  // namespace
}  // namespace qln
