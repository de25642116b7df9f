// Module JavaVMLauncher: the first-run check and the call of the launcher class's main with
// the launcher parameters, on the thread that created the JVM.
#pragma once

#include <string>
#include <vector>

#include "jvm/jni_abi.h"
#include "launch/launch_platform.h"

namespace qln {

// Launcher class in JNI form for a launcher kind.
const char* LauncherClassName(char launcherKind);

class JavaVMLauncher {
  public:
    JavaVMLauncher(JNIEnv* env, OptionFiles& files, LaunchSystem& system, char launcherKind)
        : env_(env), files_(files), system_(system), launcherKind_(launcherKind) {}

    // True when main returned without a pending exception, or when checkFirstRun stopped
    // the start. A missing launcher class or main method ends the process.
    bool CallLauncherMain(const std::vector<std::u16string>& arguments);
    // True when the launcher is to go on and call main.
    bool checkFirstRun();
    // Appends the five leading parameters (positions 0 to 4).
    void BuildLauncherParameters(std::vector<std::u16string>& parameters);
    // The whole parameter list handed to main.
    std::vector<std::u16string> LauncherParameters(const std::vector<std::u16string>& arguments);

  private:
    std::u16string LogFileParameter(int flagId, int pathId);
    jobjectArray NewParameterArray(const std::vector<std::u16string>& parameters);

    JNIEnv* env_;
    OptionFiles& files_;
    LaunchSystem& system_;
    char launcherKind_;
};

}  // namespace qln
