// Reading and checking the installer description (TOML).
#include <fnmatch.h>
#include <toml++/toml.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "builder.h"
#include "file_names.h"
#include "settings.h"
#include "util/command_line.h"

namespace qln::builder {

namespace {

// Top-level keys accepted besides the named settings. The list also supplies the candidates for
// "did you mean" hints.
const char* const kTopLevelTables[] = {"codepage",  "integrity", "entries",  "messages",
                                       "languages", "files",     "remaining"};

// Joins the lines with "\n" between them and none at the end. Example: {"a", "b"} gives "a\nb".
// DescriptionError's what() is built this way.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Levenshtein distance kept in a single row. diagonal holds the previous row's value at j-1 before
// row[j] is overwritten. Example: "codpage" against "codepage" gives 1, one inserted 'e'.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A candidate is suggested only within two edits, because bestDistance starts at 3 and the
// comparison is strict. On a tie, the first candidate found is kept. Example: "intgrity" suggests
// "integrity" at distance 1; a key three edits from every candidate gets no hint.
std::string Suggest(const std::string& key, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = 3;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(key, candidate);
        if (distance < bestDistance) bestDistance = distance, best = candidate;
    }
    return best.empty() ? "" : " (did you mean \"" + best + "\"?)";
}

// TOML basic-string form of a text, for hints the vendor can paste.
std::string TomlString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Only backslash and double quote are escaped. Example: C:\jre becomes "C:\\jre".
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// What a TOML value looks like, for messages.
std::string Describe(const toml::node& node) {
    std::ostringstream out;
    // A double is printed in the stream's default format, and ".0" is added when the text has no
    // '.' or 'e', so it reads as a TOML float. Example: 11.0 prints "11" and is shown as "11.0";
    // 1.10 prints "1.1".
    if (auto value = node.value_exact<double>()) {
        out << *value;
        std::string text = out.str();
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }
    if (node.is_array()) return "an array";
    if (node.is_table()) return "a table";
    if (node.is_boolean()) return *node.value_exact<bool>() ? "true" : "false";
    if (node.is_integer()) return std::to_string(*node.value_exact<int64_t>());
    if (node.is_string()) return TomlString(*node.value_exact<std::string>());
    // After the checks above, the only TOML node kinds left are dates and times.
    return "a date or time";
}

// Quotes one argument so that the launcher's command-line split gives it back.
bool QuoteArgument(const std::string& argument, std::string& out) {
    // A non-empty argument without spaces, double quotes or apostrophes is left bare. Otherwise
    // double quotes are used if it has none, else apostrophes. An argument holding both kinds of
    // quote cannot be quoted. Examples: my dir becomes "my dir"; say "hi" becomes 'say "hi"'; an
    // empty argument becomes "".
    const bool plain = !argument.empty() && argument.find_first_of(" \"'") == std::string::npos;
    if (plain) {
        out = argument;
    } else if (argument.find('"') == std::string::npos) {
        out = "\"" + argument + "\"";
    } else if (argument.find('\'') == std::string::npos) {
        out = "'" + argument + "'";
    } else {
        return false;
    }
    return true;
}

// Collects every problem in errors_ instead of stopping at the first, so one run reports them all,
// and Load throws them together at the end. Load moves description_ out, so each Loader is good
// for one Load call.
class Loader {
  public:
    // file_ is just the file name used in "file:line" messages. base_ is the absolute directory
    // that source paths are resolved against.
    Loader(const fs::path& descriptionPath)
        : file_(descriptionPath.filename().string()),
          base_(fs::absolute(descriptionPath).parent_path()) {}

    Description Load(const std::string& tomlText);

  private:
    // One narrow entry as written by the vendor, still UTF-8, before conversion to the code page.
    struct Value {
        std::string text;  // UTF-8
        std::string origin;
        std::string name;  // setting name or "[entries] <id>"
    };

    // The line comes from toml++'s source position of the node or key.
    std::string Where(const toml::node& node) const {
        return file_ + ":" + std::to_string(node.source().begin.line);
    }
    std::string Where(const toml::key& key) const {
        return file_ + ":" + std::to_string(key.source().begin.line);
    }
    void Error(const std::string& where, const std::string& text) {
        errors_.push_back(where + ": " + text);
    }
    void Warning(const std::string& where, const std::string& text) {
        description_.warnings.push_back(where + ": warning: " + text);
    }

    void ReadTopLevel(const toml::table& root);
    void ReadNamedSetting(const SettingInfo& setting, const toml::node& node);
    bool ConvertNamed(const SettingInfo& setting, const toml::node& node, std::string& text);
    bool ConvertCommandLine(const SettingInfo& setting, const toml::array& array,
                            std::string& text);
    bool ConvertClasspath(const toml::array& array, std::string& text);
    bool ConvertSearch(const toml::array& array, std::string& text);
    void ReadEntries(const toml::table& table);
    void SetEntry(ConfigId id, Value value, const toml::node& node);
    std::map<ConfigId, std::u16string> ReadMessages(const toml::table& table,
                                                    const std::string& section);
    void ReadLanguages(const toml::node& node);
    void ReadFiles(const toml::node& node);
    void AddFileSource(const toml::table& table, const std::string& name, const std::string& where);
    void AddFile(FileInput file, const std::string& where);
    std::optional<FileInput> ReadSourceOrContent(const toml::table& table,
                                                 const std::string& section);
    void CheckUnknownKeys(const toml::table& table, const std::vector<std::string>& allowed,
                          const std::string& section);
    void FinishEntries();
    void FinishMessages(const toml::table& root);
    void CheckNamesAndLimits();
    void FillJreSize();
    void CheckDownload();
    bool ToCodePage(const std::string& text, std::string& out, const std::string& where,
                    const std::string& what);

    // description_ accumulates the result, and warnings go straight into it while errors wait in
    // errors_.
    std::string file_;
    fs::path base_;
    std::vector<std::string> errors_;
    Description description_;
    // Each id has exactly one Value here; SetEntry turns a second setter into an error.
    std::map<ConfigId, Value> values_;
    // Kept in step with description_.files: AddFile pushes both together, so index i of each
    // refers to the same file.
    std::vector<std::string> fileWhere_;  // origin of each included file
};

void Loader::CheckUnknownKeys(const toml::table& table, const std::vector<std::string>& allowed,
                              const std::string& section) {
    // Each unknown key is its own error, with a suggestion drawn from the allowed names.
    for (auto&& [key, node] : table) {
        const std::string name(key.str());
        if (std::find(allowed.begin(), allowed.end(), name) != allowed.end()) continue;
        Error(Where(key), "unknown key \"" + name + "\" in " + section + Suggest(name, allowed));
    }
}

// Converts with the description's code page. Utf8ToCodePage either reports a character it cannot
// write, through bad, or throws on invalid input; both become errors here. A false return tells
// the caller to drop the value.
bool Loader::ToCodePage(const std::string& text, std::string& out, const std::string& where,
                        const std::string& what) {
    std::string bad;
    try {
        if (Utf8ToCodePage(text, description_.codepage, out, bad)) return true;
    } catch (const std::exception& error) {
        Error(where, what + ": " + error.what());
        return false;
    }
    Error(where, what + ": the character \"" + bad + "\" cannot be written in code page " +
                     std::to_string(description_.codepage) +
                     ", which the launcher reads this text in; choose another codepage = ... "
                     "for the users' Windows language or avoid the character");
    return false;
}

// Parses the TOML and reads it in a fixed order. codepage comes first because every later
// conversion uses it. Files come before FinishEntries, which derives entries from them, and
// FinishMessages comes after it because it reads id 101 from values_. A syntax error aborts at
// once with its single message, since there is no tree to read further.
Description Loader::Load(const std::string& tomlText) {
    toml::table root;
    try {
        root = toml::parse(tomlText, file_);
    } catch (const toml::parse_error& error) {
        throw DescriptionError({file_ + ":" + std::to_string(error.source().begin.line) + ": " +
                                std::string(error.description())});
    }
    if (const toml::node* node = root.get("codepage")) {
        auto codepage = node->value_exact<int64_t>();
        // The code page must be a positive integer that SupportedCodePage accepts. Otherwise an
        // error is recorded and the default code page stays.
        if (!codepage || *codepage <= 0 || !SupportedCodePage(unsigned(*codepage))) {
            Error(Where(*node),
                  "codepage must be a Windows code page number such as 1252, "
                  "1250, 1251 or 932 (65001 = UTF-8)");
        } else {
            description_.codepage = unsigned(*codepage);
        }
    }
    if (const toml::node* node = root.get("integrity")) {
        auto flag = node->value_exact<bool>();
        if (!flag) Error(Where(*node), "integrity must be true or false");
        // A non-boolean value records an error and leaves the flag true; the recorded error makes
        // Load throw anyway.
        description_.tables.integrity = flag.value_or(true);
    }
    ReadTopLevel(root);
    if (const toml::node* node = root.get("entries")) {
        if (const toml::table* table = node->as_table()) {
            ReadEntries(*table);
        } else {
            Error(Where(*node), "entries must be a table ([entries])");
        }
    }
    if (const toml::node* node = root.get("files")) ReadFiles(*node);
    FinishEntries();
    FinishMessages(root);
    if (const toml::node* node = root.get("remaining")) {
        if (const toml::table* table = node->as_table()) {
            CheckUnknownKeys(*table, {"source", "content"}, "[remaining]");
            description_.remaining = ReadSourceOrContent(*table, "[remaining]");
        } else {
            Error(Where(*node), "remaining must be a table ([remaining])");
        }
    }
    // Every recorded error is thrown together here; warnings alone do not stop the load.
    if (!errors_.empty()) throw DescriptionError(errors_);
    return std::move(description_);
}

void Loader::ReadTopLevel(const toml::table& root) {
    // allowed serves both the membership test and the candidate list for suggestions.
    std::vector<std::string> allowed(std::begin(kTopLevelTables), std::end(kTopLevelTables));
    for (const SettingInfo& setting : NamedSettings()) allowed.push_back(setting.name);
    // Only root keys are seen here. TOML puts every key that follows a [table] header into that
    // table, which is why named settings must come before the first table.
    for (auto&& [key, node] : root) {
        const std::string name(key.str());
        // A named setting is converted and stored right away. Any other name must be one of the
        // top-level tables, whose contents Load reads separately.
        if (const SettingInfo* setting = FindSettingByName(name)) {
            ReadNamedSetting(*setting, node);
        } else if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            // The wording depends on what was written: tables and arrays of tables are named as
            // "[name]", plain keys as "\"name\"".
            Error(Where(key), (node.is_table() || node.is_array_of_tables() ? "unknown table ["
                                                                            : "unknown key \"") +
                                  name +
                                  (node.is_table() || node.is_array_of_tables() ? "]" : "\"") +
                                  Suggest(name, allowed));
        }
    }
}

void Loader::ReadNamedSetting(const SettingInfo& setting, const toml::node& node) {
    std::string text;
    if (!ConvertNamed(setting, node, text)) return;
    // The origin is the value's own line, so duplicate and length errors point at the value rather
    // than the key.
    SetEntry(setting.id, Value{text, Where(node), setting.name}, node);
}

// Scalar kinds are handled inside the switch and return from it. The four list kinds break out to
// the array handling below, each with its own encoding.
bool Loader::ConvertNamed(const SettingInfo& setting, const toml::node& node, std::string& text) {
    const std::string where = Where(node);
    const std::string key = setting.name;
    switch (setting.kind) {
        case SettingKind::kText:
        case SettingKind::kVersion:
        case SettingKind::kCharacter:
            if (auto value = node.value_exact<std::string>()) {
                text = *value;
                // The check counts UTF-16 units, so a character outside the Basic Multilingual
                // Plane, which takes two units, is rejected. Example: "i" passes; "ab" fails.
                if (setting.kind == SettingKind::kCharacter && Utf8ToUtf16(text).size() != 1) {
                    Error(where, key + " must be one character, such as \"i\"");
                    return false;
                }
                return true;
            }
            // An unquoted version such as 1.8 or 11 is refused with a hint showing it quoted.
            // Describe's formatting shows what the number became, for example 1.10 written bare
            // shows as 1.1.
            if (setting.kind == SettingKind::kVersion &&
                (node.is_floating_point() || node.is_integer())) {
                const std::string shown = Describe(node);
                Error(where, "\"" + key + " = " + shown + "\": write the version as a string, " +
                                 TomlString(node.is_floating_point() ? shown : shown) +
                                 " (versions are compared as text)");
                return false;
            }
            Error(where, key + " must be a string, not " + Describe(node));
            return false;
        case SettingKind::kInteger:
            if (auto value = node.value_exact<int64_t>()) {
                text = std::to_string(*value);
                // 64-bit TOML integers are range-checked, because the launcher's value is 32-bit.
                if (*value < INT32_MIN || *value > INT32_MAX) {
                    Error(where, key + " must fit a 32-bit integer");
                    return false;
                }
                return true;
            }
            Error(where, key + " must be an integer without quotes, not " + Describe(node));
            return false;
        case SettingKind::kFlag:
            if (auto value = node.value_exact<bool>()) {
                // Flags are stored as "1" or "0".
                text = *value ? "1" : "0";
                return true;
            }
            Error(where, key + " must be true or false, not " + Describe(node));
            return false;
        case SettingKind::kCommandLine:
        case SettingKind::kList:
        case SettingKind::kClasspath:
        case SettingKind::kSearch:
            break;
    }
    // The list kinds all need a TOML array; the example in the message matches the kind.
    const toml::array* array = node.as_array();
    if (!array) {
        Error(where,
              key + " must be an array, such as " + key +
                  (setting.kind == SettingKind::kClasspath ? " = [{ archive = \"lib\\\\app.jar\" }]"
                                                           : " = [\"...\"]"));
        return false;
    }
    if (setting.kind == SettingKind::kCommandLine) return ConvertCommandLine(setting, *array, text);
    if (setting.kind == SettingKind::kClasspath) return ConvertClasspath(*array, text);
    if (setting.kind == SettingKind::kSearch) return ConvertSearch(*array, text);
    // A plain list is joined with ';', so each element must be non-empty and free of ';' for the
    // joined text to split back into the same elements. Example: ["a", "b"] gives "a;b"; an empty
    // array gives "".
    std::vector<std::string> parts;
    for (const toml::node& element : *array) {
        auto value = element.value_exact<std::string>();
        if (!value || value->empty() || value->find(';') != std::string::npos) {
            Error(Where(element), key + ": every element must be a non-empty string without ';'");
            return false;
        }
        parts.push_back(*value);
    }
    for (const std::string& part : parts) text += (text.empty() ? "" : ";") + part;
    return true;
}

// Quotes each element, joins them with single spaces, and then splits the result with the
// launcher's own SplitCommandLine. The setting is accepted only if that split returns exactly the
// original elements. Example: ["-Xmx512m", "my dir"] is stored as -Xmx512m "my dir".
bool Loader::ConvertCommandLine(const SettingInfo& setting, const toml::array& array,
                                std::string& text) {
    std::vector<std::u16string> wanted;
    for (const toml::node& element : array) {
        auto value = element.value_exact<std::string>();
        if (!value) {
            Error(Where(element), std::string(setting.name) + ": every element must be a string");
            return false;
        }
        std::string quoted;
        if (!QuoteArgument(*value, quoted)) {
            Error(Where(element), std::string(setting.name) + ": " + TomlString(*value) +
                                      " holds both a double quote and an apostrophe; the "
                                      "launcher cannot receive such an argument");
            return false;
        }
        text += (text.empty() ? "" : " ") + quoted;
        // The expected arguments are kept as UTF-16 because that is what SplitCommandLine works on
        // and returns.
        wanted.push_back(Utf8ToUtf16(*value));
    }
    // The launcher splits the stored text with its own rule; it must give the array back.
    if (SplitCommandLine(Utf8ToUtf16(text)) != wanted) {
        Error(Where(array), std::string(setting.name) +
                                ": the launcher would not split these arguments back as written");
        return false;
    }
    return true;
}

// Encodes each entry as its type letter, then '1' or '0' for mandatory, then the value, with
// entries joined by ';'. Example: [{ archive = "lib\\app.jar", mandatory = true }, { directory =
// "classes" }] gives "A1lib\app.jar;D0classes".
bool Loader::ConvertClasspath(const toml::array& array, std::string& text) {
    static const std::pair<const char*, char> kTypes[] = {
        {"archive", 'A'}, {"directory", 'D'}, {"env", 'E'}, {"scan", 'S'}};
    for (const toml::node& element : array) {
        const toml::table* entry = element.as_table();
        const std::string where = Where(element);
        if (!entry) {
            Error(where,
                  "classpath: every element is a table such as { archive = "
                  "\"lib\\\\app.jar\" }, { directory = \"classes\" }, { env = "
                  "\"MY_CLASSPATH\" } or { scan = \"lib\" }, with mandatory = true "
                  "where the launcher must stop without it");
            return false;
        }
        CheckUnknownKeys(*entry, {"archive", "directory", "env", "scan", "mandatory"},
                         "a classpath entry");
        char letter = 0;
        std::string value;
        int kinds = 0;
        // Counts how many type keys are present as strings. A type key present with any other type
        // is an error of its own, because indexing yields a node_view that converts to true
        // whenever the key exists.
        for (const auto& [key, type] : kTypes) {
            if (auto given = (*entry)[key].value_exact<std::string>()) {
                letter = type, value = *given, ++kinds;
            } else if ((*entry)[key]) {
                Error(where, std::string("classpath: ") + key + " must be a string");
                return false;
            }
        }
        // Both no type key and several type keys are rejected.
        if (kinds != 1) {
            Error(where, "classpath: give exactly one of archive, directory, env, scan");
            return false;
        }
        if (value.empty() || value.find(';') != std::string::npos) {
            Error(where, "classpath: the value must be non-empty and hold no ';'");
            return false;
        }
        // mandatory defaults to false; a non-boolean value is refused rather than read as false.
        bool mandatory = false;
        if (const toml::node* flag = entry->get("mandatory")) {
            if (!flag->is_boolean()) {
                Error(where, "classpath: mandatory must be true or false");
                return false;
            }
            mandatory = *flag->value_exact<bool>();
        }
        text +=
            (text.empty() ? "" : ";") + std::string(1, letter) + (mandatory ? "1" : "0") + value;
    }
    return true;
}

// Maps each place to a letter: "registry" to Y, "path" to S, "env:X" to EX, "dir:X" to AX,
// "fallback-dir:X" to BX. Places are joined with ';'. A prefix with nothing after it, or a
// non-string element, leaves the entry empty, which is an error. Example: ["registry",
// "env:JAVA_HOME"] gives "Y;EJAVA_HOME".
bool Loader::ConvertSearch(const toml::array& array, std::string& text) {
    static const std::pair<const char*, char> kPrefixed[] = {
        {"env:", 'E'}, {"dir:", 'A'}, {"fallback-dir:", 'B'}};
    for (const toml::node& element : array) {
        auto value = element.value_exact<std::string>();
        std::string entry;
        if (value && *value == "registry") entry = "Y";
        if (value && *value == "path") entry = "S";
        for (const auto& [prefix, letter] : kPrefixed) {
            // "fallback-dir:" cannot be taken for "dir:", because each prefix must match at
            // position 0.
            if (value && value->rfind(prefix, 0) == 0 && value->size() > std::strlen(prefix)) {
                entry = std::string(1, letter) + value->substr(std::strlen(prefix));
            }
        }
        if (entry.empty() || entry.find(';') != std::string::npos) {
            Error(Where(element),
                  "search: " + (value ? TomlString(*value) : Describe(element)) +
                      " is not a search place; write \"registry\", \"path\", \"env:JAVA_HOME\", "
                      "\"dir:jre\" or \"fallback-dir:jre\"");
            return false;
        }
        text += (text.empty() ? "" : ";") + entry;
    }
    return true;
}

// The first setter of an id keeps it. A second one, such as a named setting and an [entries] key
// with the same number, is an error that names both places.
void Loader::SetEntry(ConfigId id, Value value, const toml::node& node) {
    auto [it, inserted] = values_.emplace(id, value);
    if (!inserted) {
        Error(value.origin, value.name + " sets id " + std::to_string(id) + ", which " +
                                it->second.name + " already sets at " + it->second.origin +
                                "; keep one of them");
    }
}

// Keys must be decimal 32-bit ids. Ids that the builder fills from [[files]] and ids of
// user-interface messages are refused. Values may be strings, integers or booleans. Floats get the
// version hint only when the id belongs to a version setting.
void Loader::ReadEntries(const toml::table& table) {
    for (auto&& [key, node] : table) {
        const std::string keyText(key.str());
        const std::string where = Where(key);
        std::size_t used = 0;
        long long id = 0;
        try {
            id = std::stoll(keyText, &used, 10);
        } catch (const std::exception&) {
            used = 0;
        }
        if (keyText.empty() || used != keyText.size() || id < INT32_MIN || id > INT32_MAX) {
            const SettingInfo* named = FindSettingByName(keyText);
            Error(where, "[entries]: \"" + keyText + "\" is not a numeric id" +
                             (named ? "; named settings go at the top of the file, before any "
                                      "[table]"
                                    : ""));
            continue;
        }
        // These two ids are computed in CheckNamesAndLimits, so a vendor's value for them would
        // conflict with the computed one.
        if (id == kCfgIncludedFileCount || id == kCfgIncludedFileNames) {
            Error(where, "[entries] " + keyText +
                             ": the builder fills ids 2002 and 2003 from [[files]]; remove it");
            continue;
        }
        if (IsMessageId(ConfigId(id))) {
            Error(where,
                  "[entries] " + keyText + " is a user-interface message; put it in [messages]");
            continue;
        }
        const SettingInfo* setting = FindSettingById(ConfigId(id));
        std::string text;
        if (auto value = node.value_exact<std::string>()) {
            text = *value;
        } else if (auto number = node.value_exact<int64_t>()) {
            text = std::to_string(*number);
        } else if (auto flag = node.value_exact<bool>()) {
            text = *flag ? "1" : "0";
        } else if (setting && setting->kind == SettingKind::kVersion && node.is_floating_point()) {
            Error(where, "\"" + keyText + " = " + Describe(node) +
                             "\": write the version as a string, " + TomlString(Describe(node)));
            continue;
        } else {
            Error(where, "[entries] " + keyText + " must be a string or an integer, not " +
                             Describe(node));
            continue;
        }
        // An id the launcher does not read is still stored; this is only a warning.
        if (!LauncherReadsEntry(ConfigId(id))) {
            Warning(where, "[entries] " + keyText +
                               " means nothing to the launcher; it is "
                               "stored but not read");
        }
        // The name pairs the setting name with the [entries] key, so a duplicate error shows
        // exactly which spelling set the id.
        SetEntry(ConfigId(id),
                 Value{text, where,
                       setting ? std::string(setting->name) + " ([entries] " + keyText + ")"
                               : "[entries] " + keyText},
                 node);
    }
}

// Returns nullopt after recording an error. For a source, only the path, its existence, the fact
// that it opens and its size are taken now; the bytes are not read here. For inline content the
// size is its UTF-8 byte count.
std::optional<FileInput> Loader::ReadSourceOrContent(const toml::table& table,
                                                     const std::string& section) {
    const std::string where = Where(table);
    const toml::node* source = table.get("source");
    const toml::node* content = table.get("content");
    if (bool(source) == bool(content)) {
        Error(where, section + ": give exactly one of source = \"path\" or content = \"text\"");
        return std::nullopt;
    }
    FileInput input;
    if (content) {
        auto text = content->value_exact<std::string>();
        if (!text) {
            Error(Where(*content), section + ": content must be a string");
            return std::nullopt;
        }
        input.content = *text;
        input.size = text->size();
        return input;
    }
    auto path = source->value_exact<std::string>();
    if (!path || path->empty()) {
        Error(Where(*source), section + ": source must be a path (relative to " + file_ + ")");
        return std::nullopt;
    }
    // The source is resolved against the description's directory, not the working directory.
    input.source = base_ / fs::u8path(*path);
    std::error_code error;
    // With an error_code, status does not throw. A missing file gives a status for which exists()
    // is false, which picks the "does not exist" message with the resolved path.
    const auto status = fs::status(input.source, error);
    if (!fs::is_regular_file(status)) {
        Error(Where(*source), section + ": source " + TomlString(*path) +
                                  (fs::exists(status) ? " is not a regular file"
                                                      : " does not exist (looked for " +
                                                            input.source.string() + ")"));
        return std::nullopt;
    }
    // Opening the file once now catches an unreadable file at load time; errno supplies the
    // system's reason.
    if (!std::ifstream(input.source, std::ios::binary)) {
        Error(Where(*source),
              section + ": cannot read " + input.source.string() + ": " + SystemErrorText(errno));
        return std::nullopt;
    }
    input.size = fs::file_size(input.source);
    return input;
}

// Each [[files]] table adds one file, or, when its source is a glob or a directory and it has no
// content, every file AddFileSource finds there. A single file without a name takes the source's
// file name.
void Loader::ReadFiles(const toml::node& node) {
    const toml::array* array = node.as_array();
    // Checking is_array_of_tables here is what makes the dereference of element.as_table() in the
    // loop below valid.
    if (!array || !array->is_array_of_tables()) {
        Error(Where(node), "files must be an array of tables: write each as [[files]]");
        return;
    }
    for (const toml::node& element : *array) {
        const toml::table& table = *element.as_table();
        const std::string where = Where(table);
        CheckUnknownKeys(table, {"name", "source", "content"}, "[[files]]");
        const toml::node* nameNode = table.get("name");
        std::optional<std::string> name;
        if (nameNode) {
            name = nameNode->value_exact<std::string>();
            if (!name) {
                Error(Where(*nameNode), "[[files]]: name must be a string");
                continue;
            }
        }
        auto source = table["source"].value_exact<std::string>();
        if (source && !table.get("content")) {
            const fs::path path = base_ / fs::u8path(*source);
            // '*', '?' and '[' are the glob characters fnmatch understands.
            const bool pattern = source->find_first_of("*?[") != std::string::npos;
            if (pattern || fs::is_directory(path)) {
                // For an expansion, the entry's name is the directory prefix of every file found,
                // and an empty name puts them at the top level.
                AddFileSource(table, name.value_or(""), where);
                continue;
            }
        }
        if (!name) {
            if (!source) {
                Error(where, "[[files]]: every file needs a name");
                continue;
            }
            // Example: source = "lib/app.jar" with no name gives "app.jar".
            name = fs::u8path(*source).filename().u8string();
        }
        std::optional<FileInput> input =
            ReadSourceOrContent(table, "[[files]] " + TomlString(*name));
        if (!input) continue;
        input->name = *name;
        // Messages about this file point at its name line when there is one, otherwise at the
        // table.
        AddFile(std::move(*input), Where(nameNode ? *nameNode : table));
    }
}

// A directory or a glob ("lib/*.jar"): its files, sorted by name, below `directory` (the
// entry's name, possibly empty). A directory's sub-directories become the one level the
// launcher creates when no target directory is named.
void Loader::AddFileSource(const toml::table& table, const std::string& directory,
                           const std::string& where) {
    // ReadFiles calls this only after it has seen source as a string, so the dereference holds.
    const std::string source = *table["source"].value_exact<std::string>();
    const fs::path path = base_ / fs::u8path(source);
    const bool pattern = source.find_first_of("*?[") != std::string::npos;
    const fs::path folder = pattern ? path.parent_path() : path;
    const std::string glob = pattern ? path.filename().u8string() : "*";
    // Only one folder is listed, so a pattern in an earlier path component could never be
    // expanded.
    if (pattern && folder.u8string().find_first_of("*?[") != std::string::npos) {
        Error(where, "[[files]] source " + TomlString(source) +
                         ": a pattern may only be in the last part of the path");
        return;
    }
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    // The error_code form stops at the first listing error instead of throwing; that error is
    // reported just below.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // FNM_PERIOD requires a leading dot to be matched explicitly, so "*" skips names such as
        // ".gitignore". Subdirectories that match are kept and handled below.
        if (fnmatch(glob.c_str(), it->path().filename().u8string().c_str(), FNM_PERIOD) == 0) {
            entries.push_back(*it);
        }
    }
    if (error) {
        Error(where, "[[files]] source " + TomlString(source) + ": cannot list " + folder.string() +
                         ": " + error.message());
        return;
    }
    // Sorting by name makes the order of the files independent of the order the file system lists
    // them in.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    const std::string prefix = directory.empty() ? "" : directory + "\\";
    std::size_t added = 0;
    for (const fs::directory_entry& entry : entries) {
        const std::string leaf = entry.path().filename().u8string();
        if (entry.is_regular_file()) {
            FileInput input;
            input.name = prefix + leaf;
            input.source = entry.path();
            input.size = entry.file_size();
            AddFile(std::move(input), where);
            ++added;
        } else if (entry.is_directory() && !pattern && directory.empty()) {
            std::vector<fs::directory_entry> inner;
            for (fs::directory_iterator it(entry.path(), error), end; !error && it != end;
                 it.increment(error)) {
                inner.push_back(*it);
            }
            std::sort(inner.begin(), inner.end(), [](const auto& a, const auto& b) {
                return a.path().filename() < b.path().filename();
            });
            for (const fs::directory_entry& file : inner) {
                if (!file.is_regular_file()) {
                    Error(where, "[[files]] source " + TomlString(source) + ": " +
                                     file.path().string() +
                                     " is nested too deep; the launcher creates one directory "
                                     "level");
                    continue;
                }
                FileInput input;
                input.name = leaf + "\\" + file.path().filename().u8string();
                input.source = file.path();
                input.size = file.file_size();
                AddFile(std::move(input), where);
                ++added;
            }
        } else if (entry.is_directory()) {
            Error(where, "[[files]] source " + TomlString(source) + ": " + entry.path().string() +
                             " is a directory inside \"" + directory +
                             "\"; the launcher creates one directory level");
        }
    }
    // added counts files only, so an empty directory, or a glob that matches only directories, is
    // an error.
    if (added == 0) {
        Error(where, "[[files]] source " + TomlString(source) + " matches no file");
    }
}

// A zero-size file is only warned about, and it is still listed. The origin is pushed together
// with the file, which keeps fileWhere_ aligned with description_.files.
void Loader::AddFile(FileInput file, const std::string& where) {
    if (file.size == 0) {
        Warning(where, "included file " + TomlString(file.name) +
                           " is empty; the launcher does not create files of size 0");
    }
    fileWhere_.push_back(where);
    description_.files.push_back(std::move(file));
}

// Checks each name's form, its uniqueness under IncludedNameKey and its code-page encoding, and
// builds the ';'-terminated list of stored names. A second pass warns when a file has a
// directory's name. The count and the name list then go into values_. The list's bytes go straight
// into tables.entries, because they are already in the code page.
void Loader::CheckNamesAndLimits() {
    std::map<std::string, std::size_t> seen;  // name key -> index
    std::set<std::string> directories;
    std::string list;
    for (std::size_t i = 0; i < description_.files.size(); ++i) {
        FileInput& file = description_.files[i];
        const std::string& where = fileWhere_[i];
        const std::string problem = IncludedNameProblem(file.name);
        if (!problem.empty()) {
            Error(where, "[[files]] name " + TomlString(file.name) + " " + problem);
            continue;
        }
        const std::string key = IncludedNameKey(file.name);
        // seen keeps the index of the first file with each key, so the duplicate error can name
        // that file and its line.
        auto [it, inserted] = seen.emplace(key, i);
        if (!inserted) {
            Error(where, "[[files]] name " + TomlString(file.name) + " is already used by " +
                             TomlString(description_.files[it->second].name) + " at " +
                             fileWhere_[it->second] + " (Windows ignores case in file names)");
            continue;
        }
        const std::size_t backslash = key.find('\\');
        // Records the directory part of each key for the file-versus-directory check after this
        // loop.
        if (backslash != std::string::npos) directories.insert(key.substr(0, backslash));
        std::string stored;
        if (!ToCodePage(file.name, stored, where, "[[files]] name " + TomlString(file.name))) {
            continue;
        }
        // In a double-byte code page a trail byte can equal '\\' or ';', which the launcher
        // would take for a separator.
        const auto count = [](const std::string& text, char c) {
            return std::count(text.begin(), text.end(), c);
        };
        // The stored bytes must hold exactly as many backslash bytes as the UTF-8 name has
        // backslashes, and no ';' byte. Example: in a double-byte code page, a character whose
        // trail byte is 0x5C adds a backslash byte and is refused.
        if (count(stored, '\\') != count(file.name, '\\') || count(stored, ';') != 0) {
            Error(where, "[[files]] name " + TomlString(file.name) + ": in code page " +
                             std::to_string(description_.codepage) +
                             " a character of it is stored with a '\\' or ';' byte, which the "
                             "launcher reads as a separator; rename the file");
            continue;
        }
        file.storedName = stored;
        list += stored + ";";
    }
    // A second pass runs once every directory is known, so the warning does not depend on order:
    // "lib" warns whether it comes before or after "lib\a.jar".
    for (std::size_t i = 0; i < description_.files.size(); ++i) {
        const std::string key = IncludedNameKey(description_.files[i].name);
        if (directories.count(key)) {
            Warning(fileWhere_[i], "included file " + TomlString(description_.files[i].name) +
                                       " has the name of a directory other files go into; "
                                       "the launcher cannot create both");
        }
    }
    // Assignment overwrites whatever is there; ReadEntries has already refused these ids in
    // [entries].
    values_[kCfgIncludedFileCount] =
        Value{std::to_string(description_.files.size()), "from [[files]]", "included files"};
    // The names value stays empty here. FinishEntries skips this id when converting and rebuilds
    // the UTF-8 list for display.
    values_[kCfgIncludedFileNames] = Value{"", "from [[files]]", "included file names"};
    description_.tables.entries.emplace_back(kCfgIncludedFileNames, list);
}

// Reads the included runtime archive once: its uncompressed size (the progress scale of
// included_jre_size, filled in when absent) and files listed before their directory,
// which the launcher cannot create.
void Loader::FillJreSize() {
    // The last file whose key is "JRE.TAR.GZ" and that has a source wins; inline content is never
    // scanned. Every problem becomes a warning, never an error.
    const FileInput* jre = nullptr;
    for (const FileInput& file : description_.files) {
        if (IncludedNameKey(file.name) == "JRE.TAR.GZ" && !file.source.empty()) jre = &file;
    }
    if (!jre) return;
    const std::string where = file_ + ": warning: jre.tar.gz (" + jre->source.string() + ")";
    gzFile archive = gzopen(jre->source.c_str(), "rb");
    // A file that cannot be opened is skipped without a warning.
    if (!archive) return;
    // gzdirect is true when zlib reads the file as plain bytes because it has no gzip header.
    if (gzdirect(archive)) {
        gzclose(archive);
        description_.warnings.push_back(where +
                                        " is not gzip-compressed; the launcher expects a .tar.gz");
        return;
    }
    // Tar headers are 512-byte blocks; the 64 KiB buffer takes the entry data being skipped.
    std::vector<unsigned char> block(512);
    std::vector<char> skip(1 << 16);
    uint64_t total = 0;
    bool ended = false, fileSeen = false, broken = false;
    std::set<std::string> directories;
    std::string longPath;  // from a GNU long name or a pax record, for the next entry
    std::vector<std::string> problems;
    // Only the first five problems are kept, to keep the warning list short.
    const auto note = [&](const std::string& text) {
        if (problems.size() < 5) problems.push_back(text);
    };
    while (!broken) {
        const int read = gzread(archive, block.data(), 512);
        // The loop ends at the end of the stream or on a read error; gzerror below tells the two
        // apart.
        if (read <= 0) break;
        total += unsigned(read);
        // After the end of the archive the remaining bytes are still read and added, so total ends
        // as the full uncompressed length.
        if (ended) continue;  // count the rest (zero blocks, padding)
        // The magic "ustar" sits at offset 257. The first zero block at the archive's end fails
        // this test and ends the walk. The walk is reported as "not a tar" only if no file was
        // seen before it.
        if (read < 512 || std::memcmp(&block[257], "ustar", 5) != 0) {
            if (!fileSeen) note("is not a tar archive in ustar format");
            ended = true;
            continue;
        }
        // The type flag is at offset 156. The size at 124 to 135 is octal ASCII, read up to the
        // first non-octal byte. Example: "00000001750" gives 1*512 + 7*64 + 5*8 = 1000.
        const char type = char(block[156]);
        uint64_t size = 0;
        for (int i = 124; i < 136 && block[i] >= '0' && block[i] <= '7'; ++i)
            size = size * 8 + (block[i] - '0');
        // The entry's full path, as the launcher forms it: a pax "path" record or a GNU
        // long name read just before, else the ustar prefix joined to the 100-byte name.
        std::string name;
        if (!longPath.empty()) {
            name = longPath;
        } else {
            name.assign(reinterpret_cast<const char*>(&block[0]),
                        strnlen(reinterpret_cast<const char*>(&block[0]), 100));
            // The 155-byte prefix at offset 345 is used only with the POSIX magic "ustar\0"; GNU
            // archives use "ustar " followed by a space and have no prefix field there.
            if (std::memcmp(&block[257], "ustar\0", 6) == 0 && block[345] != 0) {
                name = std::string(reinterpret_cast<const char*>(&block[345]),
                                   strnlen(reinterpret_cast<const char*>(&block[345]), 155)) +
                       "/" + name;
            }
        }
        // L and K are GNU long name and long link entries, x and g are pax records. longPath is
        // cleared only by a real entry, so a name read from L or x applies to the next real entry.
        const bool metadata = type == 'L' || type == 'K' || type == 'x' || type == 'g';
        if (!metadata) longPath.clear();
        std::string path = name;
        while (!path.empty() && path.back() == '/') path.pop_back();
        // Directory entries are remembered without their trailing slash, so they match the parent
        // part of later file paths.
        if (type == '5') directories.insert(path);
        // A regular file ('0', or NUL in old archives) whose parent directory has no earlier
        // directory entry is noted. Example: "jre/bin/java" listed before "jre/bin/" is reported.
        if (type == '0' || type == '\0') {
            fileSeen = true;
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos && !directories.count(path.substr(0, slash))) {
                note("entry \"" + name +
                     "\" comes before its directory; the launcher creates directories only from "
                     "directory entries listed first");
            }
        }
        // Up to 64 KiB of L or x data is read; the rest of the data and its padding are skipped.
        // Example: a pax entry of size 30 reads 30 bytes and skips 482, the remainder of one
        // 512-byte block.
        if (type == 'L' || type == 'x') {
            // Read the long name or the pax records; they name the next entry.
            std::string data;
            uint64_t want = std::min<uint64_t>(size, 1 << 16);
            data.resize(std::size_t(want));
            const int got = want ? gzread(archive, data.data(), unsigned(want)) : 0;
            // A short read means the archive ends inside the entry, so the whole archive counts as
            // damaged.
            if (got < 0 || uint64_t(got) != want) {
                broken = true;
                break;
            }
            total += unsigned(got);
            const uint64_t padded = (size + 511) / 512 * 512;
            size = padded - want;  // what remains to skip below
            if (type == 'L') {
                // c_str() stops at the first NUL, which drops the padding after the long name.
                longPath.assign(data.c_str());
            } else {
                // Pax records are "LEN key=value\n", where LEN counts the whole record. The
                // substring drops "LEN " and the newline. Example: "19 path=dir/file.x\n" gives
                // blank 2 and length 19, so the record is the 15 characters "path=dir/file.x" and
                // longPath becomes "dir/file.x".
                for (std::size_t at = 0; at < data.size();) {
                    const std::size_t blank = data.find(' ', at);
                    if (blank == std::string::npos) break;
                    const uint64_t length = std::strtoull(data.c_str() + at, nullptr, 10);
                    // A zero length or a record running past the data stops parsing, leaving any
                    // path found so far.
                    if (length == 0 || at + length > data.size()) break;
                    const std::string record = data.substr(blank + 1, at + length - blank - 2);
                    if (record.rfind("path=", 0) == 0) longPath = record.substr(5);
                    at += std::size_t(length);
                }
            }
            uint64_t left = size;
            while (left > 0) {
                const int skipped =
                    gzread(archive, skip.data(), unsigned(std::min<uint64_t>(left, skip.size())));
                if (skipped <= 0) {
                    broken = true;
                    break;
                }
                total += unsigned(skipped);
                left -= unsigned(skipped);
            }
            continue;
        }
        // Any other entry's data is skipped rounded up to whole blocks. Example: size 1000 skips
        // 1024 bytes.
        uint64_t left = (size + 511) / 512 * 512;
        while (left > 0) {
            const int got =
                gzread(archive, skip.data(), unsigned(std::min<uint64_t>(left, skip.size())));
            if (got <= 0) {
                broken = true;
                break;
            }
            total += unsigned(got);
            left -= unsigned(got);
        }
    }
    int status = 0;
    // Z_STREAM_END is accepted alongside Z_OK because reading to the end of a complete gzip stream
    // can leave that status.
    gzerror(archive, &status);
    gzclose(archive);
    if (broken || (status != Z_OK && status != Z_STREAM_END)) {
        description_.warnings.push_back(where +
                                        " is damaged or cut short; the launcher cannot extract it");
        return;
    }
    // A readable archive with no regular file at all also gets a warning.
    if (!fileSeen && problems.empty()) note("holds no file");
    for (const std::string& problem : problems)
        description_.warnings.push_back(where + " " + problem);
    // The size is filled in only when a file was found and the description did not set
    // included_jre_size itself. total counts every decompressed byte, headers and padding
    // included. Example: a stream decompressing to 10240 bytes stores "10240".
    if (fileSeen && !values_.count(kCfgIncludedJreSize)) {
        values_[kCfgIncludedJreSize] =
            Value{std::to_string(total), "computed from jre.tar.gz", "included_jre_size"};
    }
}

// Download settings that work but invite trouble, and a malformed checksum.
void Loader::CheckDownload() {
    const auto url = values_.find(kCfgDownloadUrl);
    if (url != values_.end() && url->second.text.rfind("http://", 0) == 0) {
        Warning(url->second.origin, url->second.name +
                                        " uses plain http://: the runtime could be replaced on the "
                                        "way; use https:// (and download_sha256)");
    }
    const auto sha = values_.find(kCfgDownloadSha256);
    if (sha == values_.end()) return;
    const std::string& digest = sha->second.text;
    // Upper-case and lower-case hex digits are both accepted.
    const bool hex = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c));
                     });
    if (!hex) {
        Error(sha->second.origin,
              sha->second.name + " must be 64 hexadecimal digits (sha256sum jre.tar.gz)");
    }
    // An empty URL counts the same as a missing one for this warning.
    if (url == values_.end() || url->second.text.empty()) {
        Warning(sha->second.origin, sha->second.name + " has no effect without download_url");
    }
}

// Order matters. CheckNamesAndLimits adds the file values and pushes the name list, FillJreSize
// may add the archive size, and CheckDownload reads the final values. Built-in error texts then
// fill only unset ids. Every value is converted to the code page and length-checked, and the
// entries are sorted by id. Finally the UTF-8 view for `validate` is built from values_.
void Loader::FinishEntries() {
    CheckNamesAndLimits();
    FillJreSize();
    CheckDownload();
    for (auto& text : DefaultErrorTexts()) {
        values_.emplace(text.first, Value{text.second, "built-in default", ""});
    }
    std::map<ConfigId, std::string> stored;
    for (const auto& [id, value] : values_) {
        // This id's bytes were already pushed by CheckNamesAndLimits in the code page, and
        // converting the empty placeholder would replace them.
        if (id == kCfgIncludedFileNames) continue;  // already in the code page
        std::string bytes;
        if (!ToCodePage(value.text, bytes, value.origin,
                        value.name.empty() ? "id " + std::to_string(id) : value.name)) {
            continue;
        }
        const SettingInfo* setting = FindSettingById(id);
        // The limit is counted in code-page bytes. With code page 65001, each non-ASCII character
        // therefore uses two to four of them. An overlong value is still stored, but the recorded
        // error makes Load throw.
        const std::size_t capacity = setting ? setting->capacity : kLauncherValueCapacity;
        if (bytes.size() > capacity) {
            Error(value.origin, (value.name.empty() ? "id " + std::to_string(id) : value.name) +
                                    " is " + std::to_string(bytes.size()) +
                                    " bytes long; the launcher reads at most " +
                                    std::to_string(capacity));
        }
        stored[id] = bytes;
    }
    for (auto& [id, bytes] : stored) description_.tables.entries.emplace_back(id, bytes);
    // Sorting is needed because the name list went into the vector before the other entries were
    // appended.
    std::sort(description_.tables.entries.begin(), description_.tables.entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, value] : values_) {
        const SettingInfo* setting = FindSettingById(id);
        ResolvedEntry entry;
        entry.id = id;
        entry.name = setting ? setting->name : "";
        entry.value = id == kCfgIncludedFileNames ? "" : value.text;
        if (id == kCfgIncludedFileNames) {
            // The display value lists the UTF-8 names, each followed by ';', like the stored list.
            for (const FileInput& file : description_.files) entry.value += file.name + ";";
        }
        entry.origin = value.origin;
        // A default is recognised by its origin text, the same literal set when the default texts
        // were emplaced.
        entry.isDefault = value.origin == "built-in default";
        description_.entries.push_back(entry);
    }
}

// Keys are parsed like [entries] ids. A non-string value or invalid UTF-8 is an error, while an id
// the launcher does not show only warns and is kept. The length is counted in UTF-16 units. A
// formatted message must keep the printf directives of its built-in text, in the same order; for
// example a translation of 20005 must still hold %S.
std::map<ConfigId, std::u16string> Loader::ReadMessages(const toml::table& table,
                                                        const std::string& section) {
    std::map<ConfigId, std::u16string> messages;
    for (auto&& [key, node] : table) {
        const std::string keyText(key.str());
        const std::string where = Where(key);
        std::size_t used = 0;
        long long id = 0;
        try {
            id = std::stoll(keyText, &used, 10);
        } catch (const std::exception&) {
            used = 0;
        }
        if (keyText.empty() || used != keyText.size() || id < INT32_MIN || id > INT32_MAX) {
            Error(where,
                  section + ": \"" + keyText + "\" is not a numeric message id (20001-20020)" +
                      (FindSettingByName(keyText) ? "; named settings go at the top of the file, "
                                                    "before any [table]"
                                                  : ""));
            continue;
        }
        auto text = node.value_exact<std::string>();
        if (!text) {
            Error(where, section + " " + keyText + " must be a string, not " + Describe(node));
            continue;
        }
        if (!IsMessageId(ConfigId(id))) {
            Warning(where, section + " " + keyText +
                               " is not a message the launcher shows (20001-20016, 20018-20020)");
        }
        std::u16string wide;
        try {
            wide = Utf8ToUtf16(*text);
        } catch (const std::exception&) {
            Error(where, section + " " + keyText + " is not valid UTF-8");
            continue;
        }
        if (wide.size() > kLauncherValueCapacity) {
            Error(where, section + " " + keyText + " is longer than the launcher's " +
                             std::to_string(kLauncherValueCapacity) + " characters");
        }
        if (IsFormattedMessage(ConfigId(id))) {
            // Any application name would do here; "x" holds no directive, so only the template's
            // own directives are compared.
            const auto defaults = DefaultMessages(u"x");
            for (const auto& [defaultId, defaultText] : defaults) {
                if (defaultId != id) continue;
                const auto want = PrintfDirectives(defaultText);
                const auto have = PrintfDirectives(wide);
                if (want != have) {
                    std::string list;
                    for (const std::string& directive : want)
                        list += (list.empty() ? "" : " ") + directive;
                    Error(where, section + " " + keyText +
                                     " must keep the printf directives of the original text, "
                                     "in order: " +
                                     list + " (write a literal percent sign as %%)");
                }
            }
        }
        // A message that only exceeded the length limit is still stored; the recorded error stops
        // the load anyway.
        messages[ConfigId(id)] = wide;
    }
    return messages;
}

// Runs after FinishEntries so that id 101 is final when it becomes the application name. The
// description's messages are inserted first, and defaults are emplaced only for missing ids.
// Language tables are read after that and are not completed with defaults.
void Loader::FinishMessages(const toml::table& root) {
    const auto name = values_.find(101);
    const std::u16string applicationName = name != values_.end() && !name->second.text.empty()
                                               ? Utf8ToUtf16(name->second.text)
                                               : u"The installer";
    std::map<ConfigId, std::u16string> messages;
    if (const toml::node* node = root.get("messages")) {
        if (const toml::table* table = node->as_table()) {
            messages = ReadMessages(*table, "[messages]");
        } else {
            Error(Where(*node), "messages must be a table ([messages])");
        }
    }
    for (auto& text : DefaultMessages(applicationName)) {
        messages.emplace(text.first, std::move(text.second));
    }
    description_.tables.messages.assign(messages.begin(), messages.end());
    if (const toml::node* node = root.get("languages")) ReadLanguages(*node);
}

void Loader::ReadLanguages(const toml::node& node) {
    const toml::array* array = node.as_array();
    if (!array || !array->is_array_of_tables()) {
        Error(Where(node), "languages must be an array of tables: write each as [[languages]]");
        return;
    }
    std::set<std::string> codes;
    for (const toml::node& element : *array) {
        const toml::table& table = *element.as_table();
        CheckUnknownKeys(table, {"code", "messages"}, "[[languages]]");
        auto code = table["code"].value_exact<std::string>();
        if (!code) {
            Error(Where(table),
                  "[[languages]]: every language needs code = \"de\" (a language "
                  "code, optionally with a country: \"pt_BR\")");
            continue;
        }
        // Only ASCII letters and '_' are allowed; an empty code passes, since all_of over nothing
        // is true.
        const bool plain = std::all_of(code->begin(), code->end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        });
        if (!plain) {
            Error(Where(table), "[[languages]] code " + TomlString(*code) +
                                    " must be letters with an optional '_' (\"de\", \"pt_BR\")");
            continue;
        }
        // An empty code is kept, with a warning.
        if (code->empty()) {
            Warning(Where(table), "[[languages]] with an empty code applies to every user");
        }
        // A repeated code only warns; both tables are kept, in the order written.
        if (!codes.insert(*code).second) {
            Warning(Where(table), "[[languages]] code " + TomlString(*code) +
                                      " appears twice; later texts override earlier ones");
        }
        LanguageTable language{*code, {}};
        if (const toml::node* messages = table.get("messages")) {
            if (const toml::table* messageTable = messages->as_table()) {
                for (auto& message :
                     ReadMessages(*messageTable, "[languages.messages] of \"" + *code + "\"")) {
                    language.messages.emplace_back(message.first, std::move(message.second));
                }
            } else {
                Error(Where(*messages), "[[languages]]: messages must be a table");
            }
        }
        description_.tables.languages.push_back(std::move(language));
    }
}

}  // namespace

// what() joins the errors one per line, while Errors() keeps them as separate strings.
DescriptionError::DescriptionError(const std::vector<std::string>& errors)
    : std::runtime_error(JoinLines(errors)), errors_(errors) {}

// A fresh Loader for each call, since Load moves its result out.
Description LoadDescription(const std::string& tomlText, const fs::path& descriptionPath) {
    return Loader(descriptionPath).Load(tomlText);
}

}  // namespace qln::builder
