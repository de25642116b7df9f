/*
 * Assembles the JVM's init arguments in a fixed order: the launcher's system properties, the
 * configured options, "-J" arguments, the locale options, the default options file beside the
 * executable together with any files it includes, and last one "-Djava.class.path=" option.
 * AddOptionLine routes every option line. Include lines recurse through IncludeOptionsFile and
 * ReadOptionsFile, the three class path keywords set replacement_, prefix_ or suffix_, and every
 * other line joins options_. AssembleClasspath reads those three pointers, so it has to run after
 * all sources, as BuildVmInitArgs orders it. options_ holds raw pointers whose text VmOptionStore
 * owns, and openFiles_ is a stack of the full paths now being read.
 */
#include "launch/vm_options.h"

#include <cstring>

#include "config/expand.h"
#include "config/launcher_config.h"
#include "config/paths.h"
#include "diag/errors.h"
#include "diag/log.h"
#include "launch/locale.h"
#include "util/command_line.h"

namespace qln {

namespace {

// Each keyword ends in a space, so "-classpath " does not match "-classpath/p x" (a '/' follows
// there), and a keyword counts only when its value shares the piece.
constexpr char kIncludeKeyword[] = "-include-options ";
constexpr char kReplaceKeyword[] = "-classpath ";
constexpr char kPrefixKeyword[] = "-classpath/p ";
constexpr char kSuffixKeyword[] = "-classpath/a ";
constexpr char kClasspathOption[] = "-Djava.class.path=";
constexpr char kLocaleDefault[] = "-Dsun.locale.formatasdefault=true";
constexpr char16_t kLocaleArgument[] = u"-Dsun.locale.formatasdefault=";

// strncmp stops at the end of text, so a text shorter than the prefix gives false.
bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// Windows file names compare without regard to case.
bool SamePath(const std::string& a, const std::string& b) {
    // Only ASCII A-Z are folded; other bytes must match exactly, e.g. "C:\\A.vmoptions" equals
    // "c:\\a.VMOPTIONS".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Copies text into a fresh buffer of kOptionLineBufferSize bytes (cut to fit), so that it can
// be expanded in place.
std::unique_ptr<char[]> LineBuffer(const char* text) {
    std::unique_ptr<char[]> buffer(new char[kOptionLineBufferSize]);
    std::snprintf(buffer.get(), kOptionLineBufferSize, "%s", text);
    return buffer;
}

// Trailing line ends, leading and trailing spaces (not tabs); returns the first kept byte.
char* TrimOptionLine(char* line) {
    // Example: "  -Xmx512m \r\n" gives "-Xmx512m"; a line of tabs stays non-empty and is not
    // skipped as blank.
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
    line[length] = '\0';
    char* start = line;
    while (*start == ' ') ++start;
    char* end = line + length;
    while (end > start && end[-1] == ' ') --end;
    *end = '\0';
    return start;
}

// One pair of enclosing double quotes is dropped from an environment value.
std::string Unquoted(const std::string& value) {
    // A lone quote at one end stays: "\"C:\\x\"" gives C:\x, but "\"C:\\x" is unchanged.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

bool BoundedText::Append(const std::string& text) {
    // The terminator needs one byte of the capacity.
    if (text_.size() + text.size() + 1 > capacity_) return false;
    text_ += text;
    return true;
}

char* VmOptionStore::Keep(const std::string& text) {
    // The size + 1 bytes include the terminator.
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return Keep(std::move(copy));
}

char* VmOptionStore::Keep(std::unique_ptr<char[]> text) {
    // The returned pointer outlives any growth of the vector, since only the owning pointers move,
    // not the arrays.
    strings.push_back(std::move(text));
    return strings.back().get();
}

std::string ArgumentToOptionBytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) bytes.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    return bytes;
}

void VmOptionAssembly::BuildVmInitArgs(const std::vector<std::u16string>& arguments,
                                       const char* const* systemProperties, JavaVMInitArgs* args) {
    // systemProperties may be null or must end in a null entry; its strings go into options_
    // uncopied, so the caller keeps them alive.
    for (const char* const* property = systemProperties; property && *property; ++property) {
        options_.push_back(const_cast<char*>(*property));
    }
    CollectVmOptions(arguments);
    std::FILE* defaultFile = OpenDefaultOptionsFile();
    LogMessage("default vmoptions file: %p", static_cast<void*>(defaultFile));
    ReadOptionsFile(nullptr, defaultFile);
    // Last, because earlier sources, including the options files, may still set the prefix, suffix
    // or replacement.
    options_.push_back(store_.Keep(AssembleClasspath()));

    *args = JavaVMInitArgs{};
    args->version = JNI_VERSION_1_2;
    args->nOptions = static_cast<jint>(options_.size());
    // The JVM then ignores unrecognized nonstandard options instead of failing to start.
    args->ignoreUnrecognized = JNI_TRUE;
    // records is sized to the final count before args->options takes its address, since assign may
    // reallocate.
    store_.records.assign(options_.size(), JavaVMOption{nullptr, nullptr});
    args->options = store_.records.data();
    LogMessage("vmoption count %d", args->nOptions);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        LogMessage("vmoption %d: %s", static_cast<int>(i), options_[i]);
        store_.records[i].optionString = options_[i];
    }
}

void VmOptionAssembly::CollectVmOptions(const std::vector<std::u16string>& arguments) {
    std::unique_ptr<char[]> configured(new char[kConfigBufferSize]);
    GetConfigString(kCfgVmOptions, configured.get(), kConfigBufferSize);
    // Variables are expanded before splitting, so an expanded value with spaces splits unless
    // quoted.
    system_.ExpandVariables(configured.get());
    std::vector<std::string> pieces;
    SplitCommandLineNarrow(configured.get(), pieces);
    LogMessage("adding options\n");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // "-include-options" and its path may arrive as two pieces; every other keyword
        // takes effect only when written as one piece with its value.
        if (pieces[i] == "-include-options" && i + 1 < pieces.size()) {
            // Joined with one space so the line matches kIncludeKeyword in AddOptionLine.
            AddOptionLine(nullptr, store_.Keep(pieces[i] + " " + pieces[i + 1]));
            ++i;
        } else {
            AddOptionLine(nullptr, store_.Keep(pieces[i]));
        }
    }

    if (GetConfigInt(kCfgJArgsAreVmOptions) != 0) {
        for (const std::u16string& argument : arguments) {
            if (!StartsWith(argument, u"-J")) continue;
            // The "-J" is stripped: "-J-Xmx1g" becomes "-Xmx1g", and "-J-classpath/a x" acts as a
            // class path keyword.
            AddOptionLine(nullptr, store_.Keep(ArgumentToOptionBytes(argument.substr(2))));
        }
    }

    const std::u16string* localeArgument = nullptr;
    for (const std::u16string& argument : arguments) {
        // When several arguments match, the last one is used.
        if (StartsWith(argument, kLocaleArgument)) localeArgument = &argument;
    }
    if (localeArgument == nullptr) {
        AddOptionLine(nullptr, store_.Keep(kLocaleDefault));
        return;
    }
    std::string locale = ArgumentToOptionBytes(*localeArgument);
    AddOptionLine(nullptr, store_.Keep(locale));
    // Only the exact default value skips the language and country options; e.g. "...=false" adds
    // both when they are found.
    if (locale == kLocaleDefault) return;
    char code[3];
    if (GetUserLanguage(code)) {
        AddOptionLine(nullptr, store_.Keep(std::string("-Duser.language=") + code));
    }
    if (GetUserCountry(code)) {
        AddOptionLine(nullptr, store_.Keep(std::string("-Duser.country=") + code));
    }
}

void VmOptionAssembly::AddOptionLine(const char* baseFile, char* item) {
    // The keyword values point into item, which the store keeps, so no copy is made.
    if (StartsWith(item, kIncludeKeyword)) {
        IncludeOptionsFile(baseFile, item + std::strlen(kIncludeKeyword));
    } else if (StartsWith(item, kReplaceKeyword)) {
        // A later line overrides an earlier one, so the last "-classpath " from any source wins.
        replacement_ = item + std::strlen(kReplaceKeyword);
    } else if (StartsWith(item, kPrefixKeyword)) {
        prefix_ = item + std::strlen(kPrefixKeyword);
    } else if (StartsWith(item, kSuffixKeyword)) {
        suffix_ = item + std::strlen(kSuffixKeyword);
    } else {
        options_.push_back(item);
    }
}

void VmOptionAssembly::IncludeOptionsFile(const char* baseFile, const char* path) {
    // A copy, since expansion writes in place and path is const; baseFile, the including file or
    // null, is what ResolvePath gets as base.
    std::unique_ptr<char[]> expanded = LineBuffer(path);
    system_.ExpandVariables(expanded.get());
    std::unique_ptr<char[]> resolved(new char[kPathBufferSize]);
    files_.ResolvePath(resolved.get(), expanded.get(), baseFile);

    // Files are told apart by their full form, so "a", ".\\a" and "sub\\..\\a" are one file.
    std::unique_ptr<char[]> identity(new char[kPathBufferSize]);
    files_.ResolveFullPath(identity.get(), resolved.get(), false);
    for (const std::string& open : openFiles_) {
        if (SamePath(open, identity.get())) {
            LogMessage("vmoptions include of <%s> skipped: the file is already being read",
                       resolved.get());
            return;
        }
    }
    // The default file fills the first slot, so with 16 files open a 17th is skipped; includes
    // from the configured options start at an empty stack.
    if (openFiles_.size() >= static_cast<std::size_t>(kMaxOptionsFileDepth)) {
        LogMessage("vmoptions include of <%s> skipped: more than %d nested files", resolved.get(),
                   kMaxOptionsFileDepth);
        return;
    }
    // A null file is logged and then ignored by ReadOptionsFile.
    std::FILE* file = files_.OpenText(resolved.get());
    LogMessage("adding vmoptions from <%s> (%s) (%p)", resolved.get(), expanded.get(),
               static_cast<void*>(file));
    ReadOptionsFile(resolved.get(), file, identity.get());
}

void VmOptionAssembly::ReadOptionsFile(const char* path, std::FILE* file) {
    if (file == nullptr) return;
    std::unique_ptr<char[]> identity(new char[kPathBufferSize]);
    // A null path stands for the default file, whose name OpenDefaultOptionsFile kept.
    files_.ResolveFullPath(identity.get(), path ? path : defaultFilePath_.c_str(), false);
    ReadOptionsFile(path, file, identity.get());
}

void VmOptionAssembly::ReadOptionsFile(const char* path, std::FILE* file, const char* identity) {
    if (file == nullptr) return;
    // Pushed before reading so that an include of this file from inside it is found; popped after
    // the file closes.
    openFiles_.push_back(identity);
    std::unique_ptr<char[]> line(new char[kOptionLineBufferSize]);
    // A line longer than the buffer arrives in pieces, each handled as its own option line.
    while (std::fgets(line.get(), static_cast<int>(kOptionLineBufferSize), file) != nullptr) {
        char* item = TrimOptionLine(line.get());
        // '#' starts a comment only as the first byte after leading spaces.
        if (item[0] == '\0' || item[0] == '#') continue;
        system_.ExpandVariables(item);
        // The buffer now belongs to the option list; the next line gets a fresh one.
        store_.Keep(std::move(line));
        AddOptionLine(path, item);
        line.reset(new char[kOptionLineBufferSize]);
    }
    std::fclose(file);
    openFiles_.pop_back();
}

std::FILE* VmOptionAssembly::OpenDefaultOptionsFile() {
    std::string module = files_.ModulePath();
    std::string longForm = files_.LongModulePath();
    // Drops the last four characters: "C:\\app\\tool.exe" tries "C:\\app\\tool.vmoptions" first,
    // then "C:\\app\\tool.exe.vmoptions".
    std::string withoutExe = longForm.substr(0, longForm.size() >= 4 ? longForm.size() - 4 : 0);
    std::string first = withoutExe + ".vmoptions";
    std::FILE* file = first.size() < kPathBufferSize ? files_.OpenText(first.c_str()) : nullptr;
    LogMessage("vmoptions: exe file: %s, long: %s, opts1: %s, file: %p", module.c_str(),
               longForm.c_str(), first.c_str(), static_cast<void*>(file));
    if (file != nullptr) {
        defaultFilePath_ = first;
        return file;
    }
    std::string second = longForm + ".vmoptions";
    file = second.size() < kPathBufferSize ? files_.OpenText(second.c_str()) : nullptr;
    LogMessage("vmoptions: opts2: %s, file: %p", second.c_str(), static_cast<void*>(file));
    // When neither opens, defaultFilePath_ stays empty and the null file makes ReadOptionsFile
    // return at once.
    if (file != nullptr) defaultFilePath_ = second;
    return file;
}

void VmOptionAssembly::AppendEntry(BoundedText& classpath, const std::string& entry) {
    if (!classpath.Append(entry)) {
        LogMessage("class path full, left out: %s", entry.c_str());
    }
}

std::string VmOptionAssembly::AssembleClasspath() {
    BoundedText classpath(kClasspathBufferSize);
    // Cannot fail: 18 bytes against a 40960-byte capacity.
    classpath.Append(kClasspathOption);
    if (prefix_ != nullptr) AppendEntry(classpath, std::string(prefix_) + ";");
    AppendArchives(classpath, launcherTempDir_, "jar");
    AppendArchives(classpath, launcherTempDir_, "zip");
    // Example: prefix "a.jar", temp holding x.jar, replacement "r" and suffix "b.jar" give
    // "-Djava.class.path=a.jar;<x.jar resolved>;r;b.jar".
    std::string userDir = std::string(launcherTempDir_) + "\\user";
    if (userDir.size() < kPathBufferSize) {
        AppendArchives(classpath, userDir.c_str(), "jar");
        AppendArchives(classpath, userDir.c_str(), "zip");
    }
    if (replacement_ != nullptr) {
        // Added without a trailing ';', so a suffix then gets one inserted.
        AppendEntry(classpath, replacement_);
    } else {
        AppendConfiguredClasspath(classpath);
    }
    if (suffix_ != nullptr) {
        AppendEntry(classpath, (classpath.EndsWith(';') ? "" : ";") + std::string(suffix_));
    }
    return classpath.Text();
}

bool VmOptionAssembly::AppendArchives(BoundedText& classpath, const char* directory,
                                      const char* extension) {
    // An existing but empty directory still returns true, so for an 'S' entry "found" means the
    // directory exists.
    if (!files_.PathExists(directory)) return false;
    // "jar" and ".jar" both give "<dir>\\*.jar".
    std::string pattern =
        std::string(directory) + "\\*" + (extension[0] == '.' ? "" : ".") + extension;
    std::unique_ptr<char[]> resolved(new char[kPathBufferSize]);
    for (const std::string& name : files_.ListMatching(pattern.c_str())) {
        std::string joined = std::string(directory) + "\\" + name;
        if (joined.size() >= kPathBufferSize) {
            LogMessage("class path entry too long, left out: %s", joined.c_str());
            continue;
        }
        files_.ResolvePath(resolved.get(), joined.c_str(), nullptr);
        AppendEntry(classpath, std::string(resolved.get()) + ";");
    }
    return true;
}

bool VmOptionAssembly::AppendEnvironmentEntry(BoundedText& classpath, const char* name,
                                              bool mandatory) {
    std::string value;
    VariableLookup lookup = system_.GetVariable(name, &value);
    if (lookup == VariableLookup::Found) {
        std::string entry = Unquoted(value);
        // An empty value becomes just ";".
        if (!(!entry.empty() && entry.back() == ';')) entry += ";";
        AppendEntry(classpath, entry);
        return true;
    }
    // For a mandatory entry, a failed lookup other than NotFound returns false and reaches the
    // caller's kErrFileNotFound check.
    if (mandatory && lookup == VariableLookup::NotFound) FatalConfigError(kErrEnvUndefined, name);
    return false;
}

void VmOptionAssembly::AppendConfiguredClasspath(BoundedText& classpath) {
    std::unique_ptr<char[]> configured(new char[kConfigBufferSize]);
    GetConfigString(kCfgClasspath, configured.get(), kConfigBufferSize);
    LogMessage("classpath entry %s", configured.get());

    std::vector<std::string> entries;
    // Empty pieces are dropped: "A1lib;;E0X" gives "A1lib" and "E0X".
    for (const char* at = configured.get(); *at != '\0';) {
        std::size_t length = std::strcspn(at, ";");
        if (length > 0) entries.emplace_back(at, length);
        at += length;
        if (*at == ';') ++at;
    }
    std::unique_ptr<char[]> name(new char[kExpandBufferSize]);
    std::unique_ptr<char[]> resolved(new char[kPathBufferSize]);
    for (const std::string& entry : entries) {
        // Layout: type letter, '1' at index 1 for mandatory, name from index 2; e.g.
        // "D1lib\\classes" is a mandatory directory "lib\\classes", and a bare "E" has an empty
        // name.
        char type = entry[0];
        bool mandatory = entry.size() > 1 && entry[1] == '1';
        std::snprintf(name.get(), kExpandBufferSize, "%s",
                      entry.size() > 2 ? entry.c_str() + 2 : "");
        system_.ExpandVariables(name.get());
        bool found = false;
        switch (type) {
            case 'A':
            case 'D':
                files_.ResolvePathList(resolved.get(), kPathBufferSize, name.get());
                found = files_.PathExists(resolved.get());
                // Appended even when missing; existence only decides the mandatory failure below.
                AppendEntry(classpath, std::string(resolved.get()) + ";");
                break;
            case 'E':
                found = AppendEnvironmentEntry(classpath, name.get(), mandatory);
                break;
            case 'S': {
                files_.ResolvePath(resolved.get(), name.get(), nullptr);
                bool jars = AppendArchives(classpath, resolved.get(), "jar");
                bool zips = AppendArchives(classpath, resolved.get(), "zip");
                // Both calls run before the ||, so zips are added even when jars were found.
                found = jars || zips;
                break;
            }
            default:
                // A type letter we do not know adds nothing, mandatory or not: a newer
                // builder's entry must not stop an older launcher.
                LogMessage("classpath entry of unknown type ignored: %s", entry.c_str());
                continue;
        }
        if (mandatory && !found) FatalConfigError(kErrFileNotFound, name.get());
    }
}

}  // namespace qln
