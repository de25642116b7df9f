// ExpandVariables with the values of the running process: its directory, the runtime
// home, the temporary directory and the live environment.
#include "config/expand.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/temp_dir_win.h"

namespace qln {
namespace {

char JreHome[kExpandBufferSize] = "";  // the runtime home handed to every expansion

std::string Expand(const char* input) {
    std::vector<char> text(kExpandBufferSize, '\0');
    std::strcpy(text.data(), input);
    ExpandVariables(text.data(), "", JreHome);
    return text.data();
}

std::string ExeDirectoryWithBackslash() {
    char exe[MAX_PATH * 2];
    DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path(exe, length);
    return path.substr(0, path.find_last_of('\\') + 1);
}

TEST(ExpandVariablesWin, UsesTheProcessValuesOfTheMoment) {
    EXPECT_EQ(Expand("%QUILLON_EXEDIR%app.jar"), ExeDirectoryWithBackslash() + "app.jar");
    std::vector<char> temp(kExpandBufferSize, '\0');
    FindTempPath(temp.data());
    EXPECT_EQ(Expand("${launcher:sys.tempDir}"), temp.data());

    // The runtime home and the environment are read at every call.
    EXPECT_EQ(Expand("[${launcher:sys.jvmHome}]"), "[]");
    std::strcpy(JreHome, "C:\\jre\\bin\\..");
    EXPECT_EQ(Expand("${QUILLON_JVM_HOME}"), "C:\\jre\\bin\\..");
    JreHome[0] = 0;

    ASSERT_TRUE(SetEnvironmentVariableA("QlnExpandProbe", "probe;${ZZ_QLN_EXPAND_LATER}"));
    ASSERT_TRUE(SetEnvironmentVariableA("ZZ_QLN_EXPAND_LATER", "later"));
    const std::string expanded = Expand("${QlnExpandProbe}|${QLNEXPANDPROBE}|${qlnexpandprobe}");
    SetEnvironmentVariableA("QlnExpandProbe", nullptr);
    SetEnvironmentVariableA("ZZ_QLN_EXPAND_LATER", nullptr);
    // Set after it and sorting after it, the second variable comes later in the block,
    // so its reference inside the first one's value is expanded too.
    EXPECT_EQ(expanded, "probe;later|probe;later|${qlnexpandprobe}");
    EXPECT_EQ(Expand("${QlnExpandProbe}"), "${QlnExpandProbe}");
}

}  // namespace
}  // namespace qln
