// The process-id record of the single-instance check in the registry.
#include "coord/single_instance.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace qln {
namespace {

constexpr char kPidsKey[] = "SOFTWARE\\fernhollow\\tarrow\\pids\\";
// A value name no real executable path has.
constexpr char kTestPath[] = "z:\\qln test\\single instance\\setup.exe";

class InstancePidRecord : public testing::Test {
  protected:
    void TearDown() override { RegDeleteKeyValueA(HKEY_CURRENT_USER, kPidsKey, kTestPath); }

    void Store(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPidsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, kTestPath, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
};

TEST_F(InstancePidRecord, RecordedPidReadsBack) {
    EXPECT_TRUE(RecordInstancePid(kTestPath));
    EXPECT_EQ(ReadInstancePid(kTestPath), GetCurrentProcessId());
}

TEST_F(InstancePidRecord, MissingOrMalformedReadsAsZero) {
    EXPECT_EQ(ReadInstancePid(kTestPath), 0u);
    const unsigned char two[2] = {1, 2};
    Store(REG_BINARY, two, sizeof two);
    EXPECT_EQ(ReadInstancePid(kTestPath), 0u);
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Store(REG_BINARY, eight, sizeof eight);
    EXPECT_EQ(ReadInstancePid(kTestPath), 0u);
    // The type is not examined: any four bytes are the process id.
    const DWORD pid = 0x1234;
    Store(REG_BINARY, &pid, sizeof pid);
    EXPECT_EQ(ReadInstancePid(kTestPath), 0x1234u);
}

}  // namespace
}  // namespace qln
