// Narrow splitting through the ANSI code page of the running system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "util/command_line.h"

namespace qln {
namespace {

// Some ANSI text outside ASCII: an a-umlaut in the active code page.
std::string AnsiAUmlaut() {
    const wchar_t wide[] = L"\u00e4";
    char narrow[8] = "";
    BOOL lossy = FALSE;
    // WideCharToMultiByte sets lossy when the active code page has no a-umlaut and it wrote its
    // default character instead. An empty result then makes the test skip rather than check a
    // substitute byte.
    int length = WideCharToMultiByte(CP_ACP, 0, wide, 1, narrow, sizeof narrow, nullptr, &lossy);
    return lossy ? std::string() : std::string(narrow, static_cast<std::size_t>(length));
}

TEST(SplitCommandLineNarrow, RoundTripsAnsiText) {
    std::string umlaut = AnsiAUmlaut();
    if (umlaut.empty()) GTEST_SKIP() << "no a-umlaut in this code page";
    // The umlaut appears inside a single-quoted part and inside a double-quoted path, so both
    // quote forms must carry a non-ASCII byte through and keep the spaces inside them.
    std::string text = "-Dname='" + umlaut + " x' \"C:\\Program Files\\" + umlaut + "\" last";
    std::vector<std::string> list;
    SplitCommandLineNarrow(text.c_str(), list);
    EXPECT_EQ(list, (std::vector<std::string>{"-Dname=" + umlaut + " x",
                                              "C:\\Program Files\\" + umlaut, "last"}));
}

TEST(SplitCommandLineNarrow, LongTextIsCutAtTheBufferCapacity) {
    std::string text = "first " + std::string(20000, 'x');
    // The list starts non-empty to show that splitting appends to it.
    std::vector<std::string> list{"kept"};
    SplitCommandLineNarrow(text.c_str(), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "kept");
    EXPECT_EQ(list[1], "first");
    // The text is cut at kNarrowSplitCapacity - 1 characters, leaving one for the terminator.
    // "first " takes 6 of them, so the run of x's keeps the rest.
    EXPECT_EQ(list[2].size(), kNarrowSplitCapacity - 1 - 6);
}

TEST(SplitCommandLineNarrow, EmptyTextYieldsNothing) {
    std::vector<std::string> list;
    SplitCommandLineNarrow("", list);
    // Both calls add to the same list, so an empty text and a blank text must each add nothing.
    SplitCommandLineNarrow("    ", list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace qln
