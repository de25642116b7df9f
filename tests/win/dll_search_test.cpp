// The restricted DLL search: a DLL whose import lies beside it loads only through a directory
// that was added (the runtime's bin, the Java side's native-library directories), never
// because of PATH or the program's folder.
#include "jvm/dll_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "scratch_tree.h"
#include "standin_home.h"

namespace qln {
namespace {

class DllSearchTest : public testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        root_ = std::string(temp) + "qln_dll_search_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(standin_home::MakeDirectories(root_ + "\\native"));
        // jvm_bindep.dll imports qlnstandinrt.dll; both lie in one directory.
        ASSERT_TRUE(standin_home::CopyStandin("jvm_bindep.dll", root_ + "\\native\\dep_user.dll"));
        ASSERT_TRUE(
            standin_home::CopyStandin("qlnstandinrt.dll", root_ + "\\native\\qlnstandinrt.dll"));
        RestrictDllSearch();
    }
    void TearDown() override { scratch_tree::RemoveTree(root_); }

    std::string root_;
};

TEST_F(DllSearchTest, ALibraryBesideALoadedDllIsFoundOnlyThroughAnAddedDirectory) {
    const std::string dll = root_ + "\\native\\dep_user.dll";
    // PATH alone no longer leads the loader to the import.
    std::string path = root_ + "\\native";
    SetEnvironmentVariableA("PATH", path.c_str());
    HMODULE module = LoadLibraryA(dll.c_str());
    EXPECT_EQ(module, nullptr);
    if (module != nullptr) FreeLibrary(module);

    AddDllSearchDirectory(path.c_str());
    module = LoadLibraryA(dll.c_str());
    EXPECT_NE(module, nullptr) << GetLastError();
    if (module != nullptr) FreeLibrary(module);
}

}  // namespace
}  // namespace qln
