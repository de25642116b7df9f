/*
 * Checks the command-line handling at startup. It covers the exact-text checks for the reboot and
 * language-restart tails, removal of the log switch when it is the first argument, the
 * unattended-switch scan, the switch walk that fills StartupSwitches and asks for a console
 * through an injected callback, the dispatch choice, and the launch rules for the progress base
 * and pack-file selection. ConsoleScript replaces real console attachment so that the tests can
 * count requests and script their outcome.
 */
#include "startup/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/launch_rules.h"

namespace qln {
namespace {

TEST(SpecialTails, RebootOnlyOnExactText) {
    EXPECT_TRUE(IsRebootTail("__qln_reboot"));
    // Leading or trailing blanks, changed case and a cut-short name all fail, so the comparison is
    // exact and case-sensitive.
    for (const char* tail :
         {"", "__qln_reboot ", "__qln_rebootX", "__QLN_REBOOT", "__qln_rebo", " __qln_reboot"}) {
        EXPECT_FALSE(IsRebootTail(tail)) << tail;
    }
    EXPECT_FALSE(IsRebootTail(nullptr));
}

TEST(SpecialTails, LanguageRestartIsAPrefix) {
    // Anything may follow the prefix, even with no blank in between, but the prefix must start at
    // the first character.
    for (const char* tail :
         {"__qln_lang_restart", "__qln_lang_restart de", "__qln_lang_restartX"}) {
        EXPECT_TRUE(IsLanguageRestartTail(tail)) << tail;
    }
    for (const char* tail : {"", "__qln_lang_restar", " __qln_lang_restart", "-q"}) {
        EXPECT_FALSE(IsLanguageRestartTail(tail)) << tail;
    }
    EXPECT_FALSE(IsLanguageRestartTail(nullptr));
}

TEST(LogSwitch, RecognisedOnlyAsFirstArgumentAndRemoved) {
    for (const char16_t* spelling :
         {u"-create-qln-log", u"-create-trw-log", u"/create-qln-log", u"/create-trw-log"}) {
        // The switch is removed and the later arguments move down; element 0 stays in place.
        std::vector<std::u16string> arguments{u"setup.exe", spelling, u"-q"};
        EXPECT_TRUE(TakeLogSwitch(arguments));
        EXPECT_EQ(arguments, (std::vector<std::u16string>{u"setup.exe", u"-q"}));
    }
    // Only position 1 is examined, so the same switch further on is left untouched.
    std::vector<std::u16string> later{u"setup.exe", u"-q", u"-create-qln-log"};
    EXPECT_FALSE(TakeLogSwitch(later));
    EXPECT_EQ(later.size(), 3u);

    std::vector<std::u16string> wrongCase{u"setup.exe", u"-Create-qln-log"};
    EXPECT_FALSE(TakeLogSwitch(wrongCase));
    std::vector<std::u16string> onlyProgram{u"-create-qln-log"};  // element 0 is never taken
    EXPECT_FALSE(TakeLogSwitch(onlyProgram));
    std::vector<std::u16string> empty;
    EXPECT_FALSE(TakeLogSwitch(empty));
}

// Records every console request and answers with a scripted result.
struct ConsoleScript {
    // Scripted results, used in request order; at() throws std::out_of_range if the walk asks more
    // often than scripted, and the test then fails.
    std::vector<bool> answers;
    int calls = 0;
    std::function<bool()> Attacher() {
        // The lambda captures this, so the ConsoleScript must outlive the callback; calls counts
        // every request, including failed ones.
        return [this] { return answers.at(static_cast<std::size_t>(calls++)); };
    }
};

StartupSwitches Walk(std::vector<std::u16string> arguments, ConsoleScript& console,
                     SwitchWalkResult* result = nullptr) {
    // Starts from default flags, so the expectations below also show the defaults: errorDialogs
    // and verifyIntegrity on, everything else off.
    StartupSwitches switches;
    SwitchWalkResult r = WalkSwitches(arguments, switches, console.Attacher());
    if (result != nullptr) *result = r;
    return switches;
}

TEST(UnattendedSwitch, QuietOrConsoleAnywhereExactly) {
    using Args = std::vector<std::u16string>;
    EXPECT_TRUE(HasUnattendedSwitch(Args{u"setup.exe", u"-q"}));
    EXPECT_TRUE(HasUnattendedSwitch(Args{u"setup.exe", u"x", u"-c"}));
    // Case and trailing blanks matter, and "-console" alone is not an unattended switch.
    EXPECT_FALSE(HasUnattendedSwitch(Args{u"setup.exe", u"-Q", u"-console", u"-q "}));
}

TEST(SwitchWalk, EachSwitchSetsItsFlags) {
    ConsoleScript console;
    StartupSwitches none = Walk({u"setup.exe", u"-Dx=1", u"arg"}, console);
    EXPECT_FALSE(none.quietMode);
    EXPECT_TRUE(none.errorDialogs);
    EXPECT_TRUE(none.verifyIntegrity);
    EXPECT_FALSE(none.manualJre);
    EXPECT_FALSE(none.splash);

    // -q turns error dialogs off and -nocheck turns integrity verification off; manual works with
    // '/' as well as '-'.
    StartupSwitches all = Walk({u"setup.exe", u"-q", u"-nocheck", u"-splash", u"/manual"}, console);
    EXPECT_TRUE(all.quietMode);
    EXPECT_FALSE(all.errorDialogs);
    EXPECT_FALSE(all.verifyIntegrity);
    EXPECT_TRUE(all.splash);
    EXPECT_TRUE(all.manualJre);
    EXPECT_TRUE(Walk({u"setup.exe", u"-manual"}, console).manualJre);
    // None of these switches asks for a console.
    EXPECT_EQ(console.calls, 0);
}

TEST(SwitchWalk, ComparisonsAreExactAndIncludeElementZero) {
    ConsoleScript console;
    StartupSwitches s =
        Walk({u"setup.exe", u"-Q", u"--q", u"-q ", u"-NOCHECK", u"-Manual"}, console);
    EXPECT_FALSE(s.quietMode);
    EXPECT_TRUE(s.verifyIntegrity);
    EXPECT_FALSE(s.manualJre);
    // The program path itself is walked too.
    EXPECT_TRUE(Walk({u"-q"}, console).quietMode);
}

TEST(SwitchWalk, WalkResetsPerRunFlagsButKeepsSeededOnes) {
    ConsoleScript console;
    StartupSwitches seeded;
    // quietMode and errorDialogs keep their seeded values through the walk, while verifyIntegrity
    // and splash are reset to their defaults.
    seeded.quietMode = true;  // language restart
    seeded.errorDialogs = false;
    seeded.verifyIntegrity = false;
    seeded.splash = true;
    WalkSwitches({u"setup.exe"}, seeded, console.Attacher());
    EXPECT_TRUE(seeded.quietMode);
    EXPECT_FALSE(seeded.errorDialogs);
    EXPECT_TRUE(seeded.verifyIntegrity);
    EXPECT_FALSE(seeded.splash);
}

TEST(SwitchWalk, ConsoleRequests) {
    struct Case {
        std::vector<std::u16string> arguments;
        std::vector<bool> answers;
        int expectedCalls;
        bool console;
        SwitchWalkResult result;
    };
    const Case cases[] = {
        {{u"s", u"-c"}, {true}, 1, true, SwitchWalkResult::kOk},
        {{u"s", u"-c"}, {false}, 1, false, SwitchWalkResult::kNoConsole},
        // "-console" first: "-c" needs no second console
        {{u"s", u"-console", u"-c"}, {true}, 1, true, SwitchWalkResult::kOk},
        // "-console" after "-c" attaches again
        {{u"s", u"-c", u"-console"}, {true, true}, 2, true, SwitchWalkResult::kOk},
        // a failed "-console" is not fatal, but "-c" then tries itself and fails
        {{u"s", u"-console"}, {false}, 1, false, SwitchWalkResult::kOk},
        {{u"s", u"-console", u"-c"}, {false, false}, 2, false, SwitchWalkResult::kNoConsole},
        // the walk stops at the failing "-c": later switches are not applied
        {{u"s", u"-c", u"-console", u"-manual"}, {false}, 1, false, SwitchWalkResult::kNoConsole},
    };
    // Each case gets a fresh script, so calls counts only that case's requests.
    for (const Case& c : cases) {
        ConsoleScript console{c.answers};
        SwitchWalkResult result;
        StartupSwitches s = Walk(c.arguments, console, &result);
        EXPECT_EQ(console.calls, c.expectedCalls);
        EXPECT_EQ(s.console, c.console);
        EXPECT_EQ(result, c.result);
        // Every case with three arguments ends in quiet mode, even when the walk stopped at a
        // failing "-c".
        EXPECT_TRUE(s.quietMode || c.arguments.size() == 2);
        // In the last case "-manual" comes after the failing "-c", so it is never applied.
        EXPECT_FALSE(s.manualJre);
    }
}

TEST(Dispatch, QuietWithoutSplashRunsDirectly) {
    // For a quiet run without splash the third argument makes no difference; otherwise 0 gives the
    // progress dialog and a non-zero value, 1 or -1, gives the on-demand dialog.
    EXPECT_EQ(ChooseDispatch(true, false, 0), Dispatch::kQuiet);
    EXPECT_EQ(ChooseDispatch(true, false, 1), Dispatch::kQuiet);
    // "-q -splash" stays quiet but dispatches like an interactive run
    EXPECT_EQ(ChooseDispatch(true, true, 0), Dispatch::kProgressDialog);
    EXPECT_EQ(ChooseDispatch(true, true, 1), Dispatch::kDialogOnDemand);
    EXPECT_EQ(ChooseDispatch(false, false, 0), Dispatch::kProgressDialog);
    EXPECT_EQ(ChooseDispatch(false, true, -1), Dispatch::kDialogOnDemand);
}

TEST(LaunchRules, ProgressBase) {
    // With the first flag off the base is 100 whatever the second is; with it on, 0 gives 200 and
    // 1 gives 300, the three bases traced in the startup watch test.
    EXPECT_EQ(ProgressBaseFor(false, 0), 100);
    EXPECT_EQ(ProgressBaseFor(false, 1), 100);
    EXPECT_EQ(ProgressBaseFor(true, 0), 200);
    EXPECT_EQ(ProgressBaseFor(true, 1), 300);
}

TEST(LaunchRules, PackFilesAmong) {
    using Names = std::vector<std::string>;
    // Keeps the input order and the full relative path, and selects by a case-sensitive ".pack"
    // suffix.
    EXPECT_EQ(PackFilesAmong({"a.jar", "lib\\b.jar.pack", "c.pack"}),
              (Names{"lib\\b.jar.pack", "c.pack"}));
    // case-sensitive suffix; ".pack" alone is a name ending in ".pack"
    EXPECT_EQ(PackFilesAmong({"A.PACK", "b.Pack", ".pack", "x.packs", "pack"}), (Names{".pack"}));
    EXPECT_EQ(PackFilesAmong({}), Names{});
}

}  // namespace
}  // namespace qln
