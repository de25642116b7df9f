/*
 * Turns the launch state into system-property VM options, creates the JVM through the runtime's
 * JNI_CreateJavaVM entry point and, on success, runs the launcher class and destroys the JVM.
 * StartJvm drives the order. First the property strings are copied into store_, so the pointers
 * handed to the JVM stay valid. Next CreateJvm assembles the full init arguments, and then a
 * JavaVMLauncher calls main on the new JNIEnv.
 */
#include "launch/jvm_create.h"

#include "config/launcher_config.h"
#include "config/paths.h"
#include "diag/log.h"
#include "launch/java_launcher.h"

namespace qln {

std::string ComposeNativeLibraryPath(const std::string& directories, const std::string& oldPath) {
    std::string value = directories;
    // Directories "C:\a" and old PATH "C:\b" give "C:\a;C:\b"; "C:\a;" gives the same without a
    // doubled separator, and an empty directory list leaves the old PATH as it was.
    if (!value.empty() && value.back() != ';') value += ';';
    return value + oldPath;
}

std::vector<std::string> JvmStarter::SystemPropertyOptions() {
    std::vector<std::string> options;
    auto property = [&options](const char* name, const std::string& value) {
        options.push_back(std::string("-D") + name + "=" + value);
    };
    if (state_.instanceSemaphoreName != nullptr) {
        property("tarrow.semaphoreName", state_.instanceSemaphoreName);
    }
    if (state_.manualJre) property("tarrow.manualJre", "true");
    if (state_.launcherKind == 'i') property("tarrow.isQuillon", "true");
    std::string module = files_.ModulePath();
    property("tarrow.moduleName", module);
    property("sun.java.command", module);
    if (GetConfigInt(kCfgProcessCommFile) != 0) {
        std::string temp = system_.SystemTempPath();
        std::vector<char> name(kPathBufferSize);
        FormatTempCommunicationName(name.data(), name.size(), temp.c_str(), system_.ProcessId());
        property("tarrow.processCommFile", name.data());
    }
    property("tarrow.tempDir", state_.launcherTempDir);
    property("tarrow.unextractedPosition",
             std::to_string(state_.languageRestart ? -1 : state_.unextractedPosition));
    // The whole PATH, however long: a cut or empty value would hide the native libraries.
    std::string path;
    system_.GetVariable("PATH", &path);
    options.push_back("-Djava.library.path=" + path);
    // The console code page property, for example "cp850", is added only when the C runtime's
    // environment has no MANPATH.
    if (!system_.RuntimeHasVariable("MANPATH")) {
        property("tarrow.consoleCodepage", "cp" + std::to_string(system_.ConsoleOutputCodePage()));
    }
    return options;
}

bool JvmStarter::CreateJvm(const std::vector<std::u16string>& arguments,
                           const char* const* systemProperties) {
    JavaVMInitArgs args{};
    VmOptionAssembly assembly(files_, system_, state_.launcherTempDir, store_);
    assembly.BuildVmInitArgs(arguments, systemProperties, &args);
    LogMessage("Creating JVM");
    if (state_.createJavaVM == nullptr) {
        LogError("no JNI_CreateJavaVM entry point");
        return false;
    }
    void* env = nullptr;
    jint result = state_.createJavaVM(&vm_, &env, &args);
    env_ = static_cast<JNIEnv*>(env);
    return result == JNI_OK;
}

bool JvmStarter::StartJvm(const std::vector<std::u16string>& arguments) {
    LogMessage("launching program");
    std::vector<const char*> properties;
    for (const std::string& option : SystemPropertyOptions()) {
        properties.push_back(store_.Keep(option));
    }
    // The null entry ends the list that CreateJvm receives.
    properties.push_back(nullptr);

    if (!CreateJvm(arguments, properties.data())) {
        LogError("could not initialize JVM");
        return false;
    }
    LogMessage("JVM created");
    JavaVMLauncher launcher(env_, files_, system_, state_.launcherKind);
    if (!launcher.CallLauncherMain(arguments)) {
        LogError("could not call main");
        return false;
    }
    LogMessage("dest JVM");
    // Reached only after main returned without a pending exception or the first-run check stopped
    // the start.
    vm_->DestroyJavaVM();
    LogMessage("launch done");
    return true;
}

}  // namespace qln
