// Pack200 unpacking with the stand-in unpack200.exe (our own packed form: a fixed header
// before the archive's bytes).
#include "jvm/pack200.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "config/launcher_config.h"
#include "diag/errors.h"
#include "search_test_support.h"
#include "standin_home.h"

namespace qln {
namespace {

class Pack200 : public testing::Test {
  protected:
    Pack200() : scratch_("qln_pack_") {}

    std::string PackedHome(const std::string& name) {
        standin_home::HomeOptions options;
        options.packed = true;
        std::string home = scratch_.path() + "\\" + name;
        EXPECT_TRUE(standin_home::MakeJavaHome(home, options));
        return home;
    }
    static size_t ToolRuns(const std::string& home) {
        return standin_home::ReadRuns(home + "\\bin").size();
    }

    search_test::ScratchDirectory scratch_;
};

TEST_F(Pack200, PackedRuntimeIsUnpackedOnce) {
    const std::string home = PackedHome("jre");
    search_test::LogTail log;

    testing::internal::CaptureStdout();
    UnpackJreArchives(home.c_str());
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Preparing JRE ...\n"), std::string::npos) << console;

    for (const std::string& archive : standin_home::PackableArchives()) {
        EXPECT_EQ(standin_home::ReadFileBytes(home + "\\" + archive),
                  standin_home::ArchiveContent(archive));
        EXPECT_FALSE(standin_home::Exists(home + "\\" + archive + ".pack")) << archive;
    }
    EXPECT_EQ(ToolRuns(home), 7u);
    EXPECT_EQ(log.Count("Unpacking JRE"), 2u);  // the start line and "Unpacking JRE done"
    EXPECT_TRUE(log.Contains("Unpacking JRE done"));
    EXPECT_TRUE(log.Contains(home + "\\bin\\unpack200.exe"));
    EXPECT_TRUE(
        log.Contains("-r \"" + home + "\\lib\\rt.jar.pack\" \"" + home + "\\lib\\rt.jar\""));
    EXPECT_EQ(log.Count("waiting for unpack200 to finish"), 7u);
    EXPECT_EQ(log.Count("unpack done"), 7u);
    EXPECT_FALSE(log.Contains("could not delete packed file"));  // the tool removed them

    search_test::LogTail secondLog;
    UnpackJreArchives(home.c_str());
    EXPECT_EQ(ToolRuns(home), 7u);
    EXPECT_FALSE(secondLog.Contains("Unpacking JRE"));
}

TEST_F(Pack200, CompleteOrUnpackedRuntimesAreLeftAlone) {
    // jsse.jar marks a completed unpacking even while other pack files remain.
    const std::string completed = PackedHome("completed");
    ASSERT_TRUE(standin_home::WriteFileBytes(completed + "\\lib\\jsse.jar", "PK jsse"));
    // Without rt.jar.pack there is nothing to resume.
    const std::string unpacked = PackedHome("unpacked");
    ASSERT_TRUE(DeleteFileA((unpacked + "\\lib\\rt.jar.pack").c_str()));
    search_test::LogTail log;

    UnpackJreArchives(completed.c_str());
    UnpackJreArchives(unpacked.c_str());

    EXPECT_EQ(ToolRuns(completed), 0u);
    EXPECT_EQ(ToolRuns(unpacked), 0u);
    EXPECT_TRUE(standin_home::Exists(completed + "\\lib\\rt.jar.pack"));
    EXPECT_TRUE(standin_home::Exists(unpacked + "\\lib\\charsets.jar.pack"));
    EXPECT_FALSE(log.Contains("Unpacking JRE"));
}

TEST_F(Pack200, MissingPackFileIsLoggedAndSkipped) {
    const std::string home = PackedHome("jre");
    ASSERT_TRUE(DeleteFileA((home + "\\lib\\jfxrt.jar.pack").c_str()));
    search_test::LogTail log;

    UnpackJreArchives(home.c_str());

    EXPECT_EQ(log.Count("pack path doesn't exists"), 1u);
    EXPECT_EQ(ToolRuns(home), 6u);
    EXPECT_TRUE(standin_home::Exists(home + "\\lib\\jsse.jar"));
    EXPECT_FALSE(standin_home::Exists(home + "\\lib\\jfxrt.jar"));
}

TEST_F(Pack200, IncludedPackFileBecomesItsArchiveBesideIt) {
    const std::string home = PackedHome("jre");
    const std::string pack = scratch_.path() + "\\files\\qlnruntime.jar.pack";
    ASSERT_TRUE(standin_home::WriteFileBytes(pack, standin_home::Pack("runtime classes")));

    UnpackPackFile(home.c_str(), pack.c_str());

    EXPECT_EQ(standin_home::ReadFileBytes(scratch_.path() + "\\files\\qlnruntime.jar"),
              "runtime classes");
    EXPECT_FALSE(standin_home::Exists(pack));
    EXPECT_EQ(ToolRuns(home), 1u);
}

TEST_F(Pack200, PackFileThatCannotBeDeletedIsLogged) {
    const std::string home = PackedHome("jre");
    // A file the tool rejects (it leaves it in place), made read-only so that deleting it
    // fails with an error other than "file not found".
    const std::string pack = scratch_.path() + "\\broken.jar.pack";
    ASSERT_TRUE(standin_home::WriteFileBytes(pack, "not packed"));
    ASSERT_TRUE(SetFileAttributesA(pack.c_str(), FILE_ATTRIBUTE_READONLY));
    search_test::LogTail log;

    UnpackPackFile(home.c_str(), pack.c_str());

    EXPECT_TRUE(log.Contains("could not delete packed file (error 5)")) << log.Text();
    EXPECT_TRUE(log.Contains("unpack done"));
}

TEST(Pack200Fatal, MissingToolEndsTheProcessWithInternalError20) {
    // The child of the death test builds the same home and leaves it behind when the
    // process ends, so the directory has a fixed name that this test removes.
    const std::string home = search_test::ExeDirectory() + "\\qln_pack_fatal\\jre";
    standin_home::HomeOptions options;
    options.packed = true;
    options.withUnpack200 = false;
    ASSERT_TRUE(standin_home::MakeJavaHome(home, options));
    const std::string pack = home + "\\lib\\rt.jar.pack";
    TheLauncherConfig().narrow[kErrInternal] = "Internal error {0}";
    SetErrorDialogs(false);  // the report goes to standard error

    EXPECT_EXIT(UnpackPackFile(home.c_str(), pack.c_str()), testing::ExitedWithCode(1),
                "Internal error 20");
    search_test::RemoveTree(search_test::ExeDirectory() + "\\qln_pack_fatal");
}

}  // namespace
}  // namespace qln
