// Named settings and what the builder knows about each configuration id.
#include "settings.h"

#include <algorithm>

namespace qln::builder {

namespace {

// Short alias for the launcher's value capacity, which is the limit given to most settings below.
constexpr std::size_t kValue = kLauncherValueCapacity;

}  // namespace

const std::vector<SettingInfo>& NamedSettings() {
    using K = SettingKind;
    // Built once, on the first call, as a function-local static and returned by reference, so the
    // pointers from the lookups below stay valid. Each entry gives the TOML name, the config id,
    // the value kind, a description, the default as shown to users, and a limit. That limit is
    // kValue for every entry except preferred_jvm_dir and launcher_kind, which have smaller ones.
    // app_name uses the literal id 101 where the others use named constants.
    static const std::vector<SettingInfo> settings = {
        {"app_name", 101, K::kText,
         "Name of the application. Not read by the launcher itself; the builder puts it into "
         "the default texts of messages 20001 and 20007.",
         "\"The installer\" in the default texts", kValue},
        {"error_log_flag", kCfgErrorLogFlag, K::kFlag,
         "Pass the error log file (error_log_file) to the launcher class as its third "
         "parameter; otherwise that parameter is empty.",
         "false", kValue},
        {"error_log_file", kCfgErrorLogFile, K::kText,
         "Error log file handed to the Java side. Variables are expanded; a path not starting "
         "with \"$\" is made a full path relative to the installer's directory.",
         "empty", kValue},
        {"output_log_flag", kCfgOutputLogFlag, K::kFlag,
         "Pass the output log file (output_log_file) as the fourth parameter.", "false", kValue},
        {"output_log_file", kCfgOutputLogFile, K::kText,
         "Output log file handed to the Java side, treated like error_log_file.", "empty", kValue},
        {"fifth_param_flag", kCfgFifthParamFlag, K::kFlag,
         "Passed to the launcher class as its fifth parameter, \"true\" or \"false\".", "false",
         kValue},
        {"executable_type", kCfgExecutableType, K::kInteger,
         "1 = GUI program: the first parameter is \"true\" and a javaw.exe is required beside "
         "java.exe. Any value other than 1 and 5 sends error texts to standard error instead "
         "of message boxes.",
         "0", kValue},
        {"classpath", kCfgClasspath, K::kClasspath,
         "Class-path entries added after the archives of the temporary directory: tables with "
         "one of archive, directory, env or scan, and mandatory = true/false.",
         "empty", kValue},
        {"main_class", kCfgMainClass, K::kText,
         "The application's main class (dotted name), passed to the launcher class as its "
         "second parameter.",
         "empty", kValue},
        {"vm_options", kCfgVmOptions, K::kCommandLine,
         "JVM options, one per array element; variables are expanded.", "none", kValue},
        {"arguments", kCfgProgramArgs, K::kCommandLine,
         "Program arguments placed before the user's arguments; variables are expanded.", "none",
         kValue},
        {"j_args_are_vm_options", kCfgJArgsAreVmOptions, K::kFlag,
         "Command-line arguments beginning with \"-J\" become JVM options.", "false", kValue},
        {"min_java", kCfgMinJavaVersion, K::kVersion,
         "Minimum Java version, compared as text (\"1.8\").", "no minimum", kValue},
        {"max_java", kCfgMaxJavaVersion, K::kVersion, "Maximum Java version, compared as text.",
         "no maximum", kValue},
        {"search", kCfgSearchSequence, K::kSearch,
         "Where to look for an installed Java runtime, in order: \"registry\", \"path\", "
         "\"env:NAME\", \"dir:PATH\", \"fallback-dir:PATH\".",
         "none (only the fixed places)", kValue},
        {"allow_beta", kCfgAllowBeta, K::kFlag,
         "Accept beta, early-access and release-candidate runtimes.", "false", kValue},
        {"require_jdk", kCfgRequireJdk, K::kFlag, "Require a JDK (lib\\tools.jar).", "false",
         kValue},
        {"working_directory", kCfgWorkingDirectory, K::kText,
         "Working directory, relative to the installer's directory.", "unchanged", kValue},
        {"download_url", kCfgDownloadUrl, K::kText,
         "URL of a jre.tar.gz to download when no runtime is found.", "no download offered",
         kValue},
        {"download_sha256", kCfgDownloadSha256, K::kText,
         "Expected SHA-256 (64 hex digits) of the archive at download_url; a download that "
         "does not match counts as failed. Our own id: launchers built before the check "
         "exists ignore it.",
         "no check", kValue},
        {"included_jre_size", kCfgIncludedJreSize, K::kInteger,
         "Uncompressed size in bytes of the included jre.tar.gz (progress bar only). The "
         "builder fills it in when jre.tar.gz is included and the setting is absent.",
         "0", kValue},
        {"preferred_jvm_dir", kCfgPreferredJvmDir, K::kText,
         "Preferred jvm.dll sub-directory of the runtime's bin directory (\"client\").", "empty",
         199},
        {"jre_packed", kCfgJrePacked, K::kFlag,
         "The included JRE's large archives are Pack200-packed and unpacked after extraction.",
         "false", kValue},
        {"dialog_on_demand", kCfgDialogOnDemand, K::kFlag,
         "No progress dialog at start; it opens only when a runtime must be downloaded or "
         "located.",
         "false", kValue},
        {"unattended_download", kCfgUnattendedDownload, K::kFlag,
         "Download the runtime without asking, also in quiet mode.", "false", kValue},
        {"single_instance_global", kCfgGlobalSemaphore, K::kFlag,
         "One instance per machine (\"Global\\\\\" semaphore) instead of per session.", "false",
         kValue},
        {"no_startup_timeout", kCfgNoStartupTimeout, K::kFlag,
         "Disable the 240-second wait for the Java side's window (message 20014).", "false",
         kValue},
        {"earlier_install_value", kCfgEarlierInstallValue, K::kText,
         "Registry value name listing earlier installation directories searched for a "
         "runtime.",
         "empty (not searched)", kValue},
        {"prefer_installed_jvm", kCfgPreferInstalledJvm, K::kFlag,
         "Before using the included JRE, look for a suitable installed runtime and prefer it.",
         "false", kValue},
        {"launcher_kind", kCfgLauncherKind, K::kCharacter,
         "\"i\": installer launcher (class com.quillon.runtime.launcher.WinLauncher); any "
         "other character: com.tarrow.runtime.WinLauncher.",
         "empty (com.tarrow.runtime.WinLauncher)", 1},
        {"location_base_dir", kCfgLocationBaseDir, K::kText,
         "Directory (relative to the installer's) whose .quillon folder holds the location "
         "files and the first-run marker.",
         "empty", kValue},
        {"native_library_dirs", kCfgNativeLibraryDirs, K::kList,
         "Directories put in front of PATH (and so of java.library.path), relative to the "
         "installer's directory; variables are expanded.",
         "none", kValue},
        {"process_comm_file", kCfgProcessCommFile, K::kFlag,
         "Give the JVM a process communication file (system property tarrow.processCommFile).",
         "false", kValue},
    };
    return settings;
}

// Linear search over the table, comparing exact case-sensitive names. It returns the first match,
// or nullptr for an unknown name.
const SettingInfo* FindSettingByName(const std::string& name) {
    for (const SettingInfo& setting : NamedSettings()) {
        if (name == setting.name) return &setting;
    }
    return nullptr;
}

// Same search by id. Ids outside the table, such as error texts, messages and the included-file
// entries, give nullptr.
const SettingInfo* FindSettingById(ConfigId id) {
    for (const SettingInfo& setting : NamedSettings()) {
        if (id == setting.id) return &setting;
    }
    return nullptr;
}

// Inclusive range: both 1000 and 1020 count as error-text ids.
bool IsErrorTextId(ConfigId id) { return id >= 1000 && id <= 1020; }

// Inclusive range with one exception: 20016 and 20018 count as message ids, but 20017 does not.
bool IsMessageId(ConfigId id) { return id >= 20001 && id <= 20020 && id != 20017; }

// Named settings, error texts and the two included-file entries count as read by the launcher.
// Message ids are not in this set.
bool LauncherReadsEntry(ConfigId id) {
    return FindSettingById(id) != nullptr || IsErrorTextId(id) || id == kCfgIncludedFileCount ||
           id == kCfgIncludedFileNames;
}

// Only these three messages are treated as format strings whose directives matter.
bool IsFormattedMessage(ConfigId id) {
    return id == kMsgNoJreDownload || id == kMsgNoJreLocate || id == kMsgDownloadProgress;
}

// Collects each printf directive in the order it appears and skips "%%". For u"%d of %.1f%%", the
// scan yields "%d", then ".1" as precision followed by f gives "%.1f", then the final "%%" is
// skipped. The result is {"%d", "%.1f"}.
std::vector<std::string> PrintfDirectives(const std::u16string& text) {
    std::vector<std::string> directives;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') continue;
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            ++i;
            continue;
        }
        std::string directive = "%";
        std::size_t j = i + 1;
        // flags, width, precision, length, then the conversion letter
        while (j < text.size() && std::u16string_view(u"-+ #0123456789.*hlLqjztI").find(text[j]) !=
                                      std::u16string_view::npos) {
            directive += char(text[j++]);
        }
        // Only an ASCII character is taken as the conversion letter. A '%' at the end of the text,
        // or one followed by a non-ASCII character, yields a directive without a letter.
        if (j < text.size() && text[j] < 0x80) directive += char(text[j++]);
        directives.push_back(directive);
        // Setting i to j - 1 lets the loop's ++i resume at the first character after the
        // directive.
        i = j - 1;
    }
    return directives;
}

// Kind names as users see them: the command-line, list and search kinds all read "array of
// strings". The empty string after the switch is reached only for a value outside the enumerators.
const char* KindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::kText:
            return "string";
        case SettingKind::kInteger:
            return "integer";
        case SettingKind::kFlag:
            return "true/false";
        case SettingKind::kVersion:
            return "version string";
        case SettingKind::kCharacter:
            return "one character";
        case SettingKind::kCommandLine:
            return "array of strings";
        case SettingKind::kList:
            return "array of strings";
        case SettingKind::kClasspath:
            return "array of tables";
        case SettingKind::kSearch:
            return "array of strings";
    }
    return "";
}

}  // namespace qln::builder
