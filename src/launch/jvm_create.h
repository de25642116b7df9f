// Creating the JVM through the invocation interface, running the launcher class and
// destroying the JVM. Portable: the system is reached through launch_platform.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "jvm/jni_abi.h"
#include "launch/launch_platform.h"
#include "launch/vm_options.h"

namespace qln {

// The native-library directories joined in front of PATH are built in this many bytes.
constexpr std::size_t kNativeLibraryPathSize = 16384;

// The PATH value with the native-library directories in front: the resolved list, ";"
// unless it is empty or already ends with one, then the whole old PATH (never cut).
std::string ComposeNativeLibraryPath(const std::string& directories, const std::string& oldPath);

class JvmStarter {
  public:
    JvmStarter(OptionFiles& files, LaunchSystem& system, const JvmStartState& state)
        : files_(files), system_(system), state_(state) {}

    // True when the JVM ran the launcher class to its end (or the first-run check ended the
    // start); false when it could not be created or main ended with an exception.
    bool StartJvm(const std::vector<std::u16string>& arguments);
    // The launcher's system properties as VM options, in their fixed order.
    std::vector<std::string> SystemPropertyOptions();
    // systemProperties: null-terminated; true when JNI_CreateJavaVM returned JNI_OK.
    bool CreateJvm(const std::vector<std::u16string>& arguments,
                   const char* const* systemProperties);

    JavaVM* Vm() const { return vm_; }
    JNIEnv* Env() const { return env_; }

  private:
    OptionFiles& files_;
    LaunchSystem& system_;
    JvmStartState state_;
    VmOptionStore store_;  // the option strings outlive the JVM's creation
    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
};

}  // namespace qln
