#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "util/code_page_win.h"

namespace qln {
namespace {

// Best fit would map these to look-alikes that name other files.
TEST(FromUtf16, CharactersOutsideTheCodePageNeverBecomeLookAlikes) {
    bool lossy = false;
    const std::string fullwidth =
        FromUtf16(L"C:\\d\\\xFF53\xFF45\xFF54\xFF55\xFF50.exe", 1252, &lossy);
    EXPECT_TRUE(lossy);
    EXPECT_EQ(fullwidth.find("setup"), std::string::npos) << fullwidth;

    lossy = false;
    const std::string stroke = FromUtf16(L"C:\\\x0141ukasz\\setup.exe", 1252, &lossy);
    EXPECT_TRUE(lossy);
    EXPECT_EQ(stroke.find("Lukasz"), std::string::npos) << stroke;
}

TEST(FromUtf16, CharactersOfTheCodePageConvertExactly) {
    bool lossy = true;
    EXPECT_EQ(FromUtf16(L"C:\\caf\x00E9\\setup.exe", 1252, &lossy), "C:\\caf\xE9\\setup.exe");
    EXPECT_FALSE(lossy);
    // UTF-8 takes neither the flag nor a default character, and loses nothing.
    lossy = true;
    EXPECT_EQ(FromUtf16(L"C:\\\x0141\\x.exe", CP_UTF8, &lossy), "C:\\\xC5\x81\\x.exe");
    EXPECT_FALSE(lossy);
}

}  // namespace
}  // namespace qln
