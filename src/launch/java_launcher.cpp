/*
 * Runs the Java side of the launch on an existing JNIEnv. For launcher kind 'i' it first asks a
 * Java first-run class whether to go on. It then finds the launcher class and its static main,
 * builds the parameter list and calls main with it as a String array. The list has a fixed order:
 * five leading values from the configuration, the program path, the configured program arguments
 * after variable expansion, then the remaining command-line arguments. A failed class or method
 * lookup ends the process through FatalConfigError, and a Java exception is described and reported
 * as false.
 */
#include "launch/java_launcher.h"

#include <cstring>
#include <memory>

#include "config/expand.h"
#include "config/launcher_config.h"
#include "config/paths.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "util/command_line.h"
#include "util/exit_codes.h"

namespace qln {

namespace {

constexpr char kInstallerLauncherClass[] = "com/quillon/runtime/launcher/WinLauncher";
constexpr char kOtherLauncherClass[] = "com/tarrow/runtime/WinLauncher";
constexpr char kFirstRunClass[] = "com/quillon/runtime/launcher/FirstRun";
// Appended to the resolved base directory to form the marker file's path; only when that file
// exists does checkFirstRun call into Java.
constexpr char kFirstRunMarker[] = "\\.quillon\\firstrun";
constexpr char kMainSignature[] = "([Ljava/lang/String;)V";
// Wide conversions of configuration text stop at this many units, terminator included.
constexpr std::size_t kWideBufferSize = 8192;

std::u16string TrueOrFalse(bool value) { return value ? u"true" : u"false"; }

// Keeps at most kWideBufferSize - 1 units, leaving one slot for a terminator: a 9000-unit string
// comes back with its first 8191 units.
std::u16string Capped(std::u16string text) {
    if (text.size() > kWideBufferSize - 1) text.resize(kWideBufferSize - 1);
    return text;
}

// compare(0, n, prefix) looks only at the first n units of text, or all of it when text is
// shorter, so a text shorter than the prefix never matches.
bool StartsWith(const std::u16string& text, const char16_t* prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// A JNI call that returned null where the launch cannot go on: an orderly stop that names
// the value, instead of handing null to the next call.
[[noreturn]] void FailInternal(const char* insert) {
    // The log line comes before FatalConfigError, so the log names the null value even though the
    // launch ends there.
    LogError("%s is null", insert);
    FatalConfigError(kErrInternal, insert);
}

}  // namespace

const char* LauncherClassName(char launcherKind) {
    return launcherKind == 'i' ? kInstallerLauncherClass : kOtherLauncherClass;
}

// Answers true without touching Java when the marker file is absent or its path would not fit;
// otherwise the Java firstRun() result decides, and a pending exception counts as a stop.
bool JavaVMLauncher::checkFirstRun() {
    std::unique_ptr<char[]> base(new char[kConfigBufferSize]);
    GetConfigString(kCfgLocationBaseDir, base.get(), kConfigBufferSize);
    std::unique_ptr<char[]> marker(new char[kPathBufferSize]);
    files_.ResolveFullPath(marker.get(), base.get(), true);
    std::size_t length = std::strlen(marker.get());
    // sizeof counts the marker's terminator, so the copy below writes both marker and terminator
    // inside the buffer; a base path of exactly kPathBufferSize - sizeof kFirstRunMarker bytes
    // still fits.
    if (length + sizeof kFirstRunMarker > kPathBufferSize) {
        LogMessage("first-run marker path too long: %s", marker.get());
        return true;  // no such file can exist
    }
    std::memcpy(marker.get() + length, kFirstRunMarker, sizeof kFirstRunMarker);
    if (!files_.PathExists(marker.get())) return true;

    jclass firstRun = env_->FindClass(kFirstRunClass);
    if (firstRun == nullptr) FatalConfigError(kErrInternal, kInternalFirstRunClassMissing);
    jmethodID method = env_->GetStaticMethodID(firstRun, "firstRun", "()Z");
    if (method == nullptr) FatalConfigError(kErrInternal, kInternalFirstRunMethodMissing);
    jboolean result = env_->CallStaticBooleanMethod(firstRun, method);
    // A pending exception stops the launch: CallLauncherMain sees false, logs it and returns true
    // without calling main.
    if (env_->ExceptionOccurred() != nullptr) {
        env_->ExceptionDescribe();
        return false;
    }
    return result != JNI_FALSE;
}

std::u16string JavaVMLauncher::LogFileParameter(int flagId, int pathId) {
    // A switched-off log still yields an empty string, so the parameter positions after it stay
    // fixed.
    if (GetConfigInt(flagId) == 0) return std::u16string();
    std::unique_ptr<char[]> path(new char[kExpandBufferSize]);
    GetConfigString(pathId, path.get(), kExpandBufferSize);
    system_.ExpandVariables(path.get());
    // A reference still standing after expansion is left for the Java side to resolve.
    if (path[0] == '$') return Capped(system_.FileApiToWide(path.get()));
    std::unique_ptr<char[]> full(new char[kPathBufferSize]);
    files_.ResolveFullPath(full.get(), path.get(), true);
    return Capped(system_.FileApiToWide(full.get()));
}

// Position 0 is "true" only for executable type 1, position 1 is the main class, 2 and 3 are the
// error and output log paths, and 4 is a configuration flag as "true" or "false".
void JavaVMLauncher::BuildLauncherParameters(std::vector<std::u16string>& parameters) {
    parameters.push_back(TrueOrFalse(GetConfigInt(kCfgExecutableType) == 1));
    std::unique_ptr<char[]> mainClass(new char[kConfigBufferSize]);
    GetConfigString(kCfgMainClass, mainClass.get(), kConfigBufferSize);
    std::u16string widened;
    // Each byte becomes one UTF-16 unit by its unsigned value, with no code-page conversion, so
    // only ASCII names come through unchanged.
    for (const char* at = mainClass.get(); *at != '\0'; ++at) {
        widened.push_back(static_cast<unsigned char>(*at));
    }
    parameters.push_back(widened);
    parameters.push_back(LogFileParameter(kCfgErrorLogFlag, kCfgErrorLogFile));
    parameters.push_back(LogFileParameter(kCfgOutputLogFlag, kCfgOutputLogFile));
    parameters.push_back(TrueOrFalse(GetConfigInt(kCfgFifthParamFlag) != 0));
}

std::vector<std::u16string> JavaVMLauncher::LauncherParameters(
    const std::vector<std::u16string>& arguments) {
    std::vector<std::u16string> parameters;
    BuildLauncherParameters(parameters);
    // Position 5 is the program path when there are arguments; the configured program arguments
    // follow, then the command-line arguments from index 1.
    if (!arguments.empty()) parameters.push_back(arguments[0]);

    std::unique_ptr<char[]> configured(new char[kExpandBufferSize]);
    GetConfigString(kCfgProgramArgs, configured.get(), kExpandBufferSize);
    system_.ExpandVariables(configured.get());
    // The expanded text is widened from the ANSI code page, capped, and split into separate
    // parameters appended in order.
    SplitCommandLine(Capped(system_.AnsiToWide(configured.get())), parameters);

    bool jArgumentsAreOptions = GetConfigInt(kCfgJArgsAreVmOptions) != 0;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        // Both kinds become VM options instead.
        if (jArgumentsAreOptions && StartsWith(argument, u"-J")) continue;
        // Dropped in every case, unlike -J arguments, which stay in the list when the
        // configuration flag is off.
        if (StartsWith(argument, u"-Dsun.locale.formatasdefault=")) continue;
        parameters.push_back(argument);
    }
    return parameters;
}

jobjectArray JavaVMLauncher::NewParameterArray(const std::vector<std::u16string>& parameters) {
    jclass stringClass = env_->FindClass("java/lang/String");
    if (stringClass == nullptr) FailInternal(kInternalStringClassNull);
    jobjectArray array =
        env_->NewObjectArray(static_cast<jsize>(parameters.size()), stringClass, nullptr);
    if (array == nullptr) FailInternal(kInternalParamArrayNull);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::u16string& parameter = parameters[i];
        // The log copy goes through the file-API code page, with "?" for units it cannot map.
        LogMessage("param %d: %s", static_cast<int>(i), system_.WideToLogText(parameter).c_str());
        // Length and units, no terminator: every UTF-16 unit reaches Java as it is.
        jstring text = env_->NewString(parameter.data(), static_cast<jsize>(parameter.size()));
        if (text == nullptr) FailInternal(kInternalJstrNull);
        env_->SetObjectArrayElement(array, static_cast<jsize>(i), text);
    }
    return array;
}

bool JavaVMLauncher::CallLauncherMain(const std::vector<std::u16string>& arguments) {
    // Only kind 'i' runs the first-run check; a stop there counts as success, so the caller does
    // not report a failed main.
    if (launcherKind_ == 'i' && !checkFirstRun()) {
        LogMessage("checkFirstRun stopped further execution");
        return true;
    }
    // Any dots become slashes because FindClass takes the slash-separated form.
    std::string className = LauncherClassName(launcherKind_);
    for (char& c : className) {
        if (c == '.') c = '/';
    }
    LogMessage("main class: %s", className.c_str());
    jclass launcherClass = env_->FindClass(className.c_str());
    if (launcherClass == nullptr) {
        LogError("could not find main class");
        FatalConfigError(kErrMainClass, nullptr);
    }
    jmethodID main = env_->GetStaticMethodID(launcherClass, "main", kMainSignature);
    if (main == nullptr) {
        LogError("could not find main method");
        FatalConfigError(kErrMainMethod, nullptr);
    }

    std::vector<std::u16string> parameters = LauncherParameters(arguments);
    LogMessage("param count: %d", static_cast<int>(parameters.size()));
    jobjectArray array = NewParameterArray(parameters);

    LogMessage("calling main");
    env_->CallStaticVoidMethod(launcherClass, main, array);
    LogMessage("main returned");
    if (env_->ExceptionOccurred() != nullptr) {
        LogError("an exception occured");
        env_->ExceptionDescribe();
        return false;
    }
    return true;
}

}  // namespace qln
