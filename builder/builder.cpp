// Reading the installer description and appending the block to the stub.
#include "builder.h"

#include <toml++/toml.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace qln::builder {

namespace {

// Every check in this file reports through here, so the first problem aborts loading with a
// std::runtime_error whose message is the text shown to the user. Being [[noreturn]] also lets
// EntryValue and MessageValue end on a call to it without a return statement.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Parses a TOML key as a decimal 32-bit id. std::stoll throws on text that is not a number or
// overflows long long, and the catch turns that into used = 0 so the single check below rejects
// it. Example: "12x" parses 12 with used 2 against size 3 and is rejected; "3000000000" fits long
// long but exceeds INT32_MAX and is rejected too.
ConfigId ParseId(std::string_view key, const char* section) {
    const std::string text(key);
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size() || value < INT32_MIN || value > INT32_MAX) {
        Fail(std::string("[") + section + "]: \"" + text + "\" is not a 32-bit identifier");
    }
    return ConfigId(value);
}

// Only TOML strings and integers are accepted. An integer is stored as its decimal text, so 42
// becomes "42". Booleans, floats, arrays and tables all fail.
std::string EntryValue(const toml::node& node, ConfigId id) {
    if (auto text = node.value_exact<std::string>()) return *text;
    if (auto number = node.value_exact<int64_t>()) return std::to_string(*number);
    Fail("[entries]: value of " + std::to_string(id) + " must be a string or an integer");
}

// Utf8ToUtf16 throws on invalid UTF-8, so a bad message stops loading here as well.
std::u16string MessageValue(const toml::node& node, ConfigId id) {
    auto text = node.value_exact<std::string>();
    if (!text) Fail("message " + std::to_string(id) + " must be a string");
    return Utf8ToUtf16(*text);
}

// Identifier -> wide text of a messages table, in identifier order.
std::map<ConfigId, std::u16string> ReadMessages(const toml::table* table, const char* section) {
    std::map<ConfigId, std::u16string> messages;
    // A missing table yields an empty map, and the built-in defaults then supply every message.
    if (!table) return messages;
    for (auto&& [key, node] : *table) {
        const ConfigId id = ParseId(key.str(), section);
        // Assignment means keys that spell the same number, such as "7" and "07", collapse to one
        // id, and the one iterated later wins.
        messages[id] = MessageValue(node, id);
    }
    return messages;
}

// Names become "dir\\file" below the temporary directory, listed with ";" as separator.
void CheckIncludedName(const std::string& name) {
    // The names are later joined with ';' into one list. So a name must hold no ';', '/' or ':',
    // at most one backslash, and no backslash at either end, which allows at most "dir\file". It
    // must not be ".." or start with "..\" or contain "\..". Example: "lib\app.jar" passes;
    // "a\b\c" fails on two backslashes; "lib\" fails on the trailing backslash.
    const auto backslashes = std::count(name.begin(), name.end(), '\\');
    const bool bad = name.empty() || name.find_first_of(";/:") != std::string::npos ||
                     backslashes > 1 || name.front() == '\\' || name.back() == '\\' ||
                     name == ".." || name.rfind("..\\", 0) == 0 ||
                     name.find("\\..") != std::string::npos;
    if (bad) {
        Fail("[[files]]: \"" + name +
             "\" is not a file name with at most one directory level (no ';', '/', ':', '..')");
    }
}

// `source` (a path relative to the description) or inline `content`.
std::vector<uint8_t> ReadSourceOrContent(const toml::table& table,
                                         const std::filesystem::path& baseDirectory,
                                         const std::string& what) {
    // value_exact gives an empty optional both when the key is absent and when it is not a string,
    // so a non-string source or content counts as absent.
    auto source = table["source"].value_exact<std::string>();
    auto content = table["content"].value_exact<std::string>();
    // True when both are given or when neither is given.
    if (source.has_value() == content.has_value()) {
        Fail(what + ": give exactly one of source or content");
    }
    // Inline content is stored as its UTF-8 bytes, unchanged.
    if (content) return std::vector<uint8_t>(content->begin(), content->end());
    // u8path keeps non-ASCII UTF-8 names intact. Joining with operator/ resolves a relative source
    // against the description's directory, while an absolute source replaces that directory.
    return ReadFileBytes(baseDirectory / std::filesystem::u8path(*source));
}

std::vector<IncludedFile> ReadFiles(const toml::table& root,
                                    const std::filesystem::path& baseDirectory) {
    std::vector<IncludedFile> files;
    // An absent files key gives no files; a files key present in any form other than an array of
    // tables fails.
    const toml::node* node = root.get("files");
    if (!node) return files;
    const toml::array* array = node->as_array();
    if (!array) Fail("files must be an array of tables ([[files]])");
    for (const toml::node& element : *array) {
        const toml::table* table = element.as_table();
        if (!table) Fail("files must be an array of tables ([[files]])");
        auto name = (*table)["name"].value_exact<std::string>();
        if (!name) Fail("[[files]]: every file needs a name");
        CheckIncludedName(*name);
        // Files keep the order of the description. Duplicate names are not checked here.
        files.push_back({*name, ReadSourceOrContent(*table, baseDirectory, "[[files]] " + *name)});
    }
    return files;
}

std::vector<LanguageTable> ReadLanguages(const toml::table& root) {
    std::vector<LanguageTable> languages;
    const toml::node* node = root.get("languages");
    if (!node) return languages;
    const toml::array* array = node->as_array();
    if (!array) Fail("languages must be an array of tables ([[languages]])");
    for (const toml::node& element : *array) {
        const toml::table* table = element.as_table();
        if (!table) Fail("languages must be an array of tables ([[languages]])");
        auto code = (*table)["code"].value_exact<std::string>();
        if (!code) Fail("[[languages]]: every language needs a code");
        LanguageTable language{*code, {}};
        // ReadMessages returns a std::map, so each language's messages come out sorted by id.
        for (auto& message : ReadMessages((*table)["messages"].as_table(), "languages.messages")) {
            language.messages.emplace_back(message.first, std::move(message.second));
        }
        languages.push_back(std::move(language));
    }
    return languages;
}

// Every name is followed by ';', including the last. Example: {"a.jar", "lib\b.jar"} gives
// "a.jar;lib\b.jar;", and no files give "".
std::string IncludedNameList(const std::vector<IncludedFile>& files) {
    std::string list;
    for (const IncludedFile& file : files) list += file.name + ";";
    return list;
}

}  // namespace

// A TOML syntax error is rethrown as a std::runtime_error naming the line. After that the steps
// run in order: integrity, entries, files and the values derived from them, defaults, messages,
// languages and remaining data.
BlockContents LoadDescription(const std::string& tomlText,
                              const std::filesystem::path& baseDirectory) {
    toml::table root;
    try {
        root = toml::parse(tomlText);
    } catch (const toml::parse_error& error) {
        Fail(std::string("TOML: ") + std::string(error.description()) + " (line " +
             std::to_string(error.source().begin.line) + ")");
    }

    BlockContents contents;
    // Integrity is changed only when the key is present; otherwise the BlockContents default
    // stays.
    if (const toml::node* integrity = root.get("integrity")) {
        auto flag = integrity->value_exact<bool>();
        if (!flag) Fail("integrity must be true or false");
        contents.integrity = *flag;
    }

    // A map keeps the entries sorted by id, which is the order the block gets through assign()
    // below.
    std::map<ConfigId, std::string> entries;
    if (const toml::table* table = root["entries"].as_table()) {
        for (auto&& [key, node] : *table) {
            const ConfigId id = ParseId(key.str(), "entries");
            entries[id] = EntryValue(node, id);
        }
    }
    contents.files = ReadFiles(root, baseDirectory);
    // Both values come from the files read just above, so ReadFiles has to run before these two
    // lines.
    entries.emplace(kCfgIncludedFileCount, std::to_string(contents.files.size()));
    entries.emplace(kCfgIncludedFileNames, IncludedNameList(contents.files));
    // emplace leaves an id that is already present untouched, so the built-in error texts only
    // fill ids the description left out.
    for (auto& text : DefaultErrorTexts()) entries.emplace(text.first, std::move(text.second));
    contents.entries.assign(entries.begin(), entries.end());

    // A non-empty id 101 becomes the application name inside the default messages; when it is
    // absent or empty, "The installer" is used instead.
    const auto name = entries.find(101);
    const std::u16string applicationName = name != entries.end() && !name->second.empty()
                                               ? Utf8ToUtf16(name->second)
                                               : u"The installer";
    std::map<ConfigId, std::u16string> messages =
        ReadMessages(root["messages"].as_table(), "messages");
    // The description's messages were inserted first, and emplace does not overwrite, so they win
    // over the defaults with the same id.
    for (auto& text : DefaultMessages(applicationName)) {
        messages.emplace(text.first, std::move(text.second));
    }
    contents.messages.assign(messages.begin(), messages.end());
    contents.languages = ReadLanguages(root);

    // Remaining data is optional; when given it must be a table with exactly one of source or
    // content.
    if (const toml::node* remaining = root.get("remaining")) {
        const toml::table* table = remaining->as_table();
        if (!table) Fail("remaining must be a table");
        contents.remaining = ReadSourceOrContent(*table, baseDirectory, "[remaining]");
    }
    return contents;
}

// AppendedDataStart reports where the stub's section data ends. The block is appended only when
// that offset equals the stub size exactly. Example: a 40960-byte stub whose sections end at 40960
// gets the block at offset 40960. An offset past the end means the stub is cut short, and one
// before the end means trailing bytes.
std::vector<uint8_t> BuildInstaller(const std::vector<uint8_t>& stub,
                                    const BlockContents& contents) {
    uint64_t blockStart = 0;
    if (!AppendedDataStart(stub, blockStart)) Fail("the stub is not a PE image");
    if (blockStart > stub.size()) {
        Fail("the stub is shorter than its last section (" + std::to_string(stub.size()) +
             " bytes, section data ends at " + std::to_string(blockStart) + ")");
    }
    if (blockStart < stub.size()) {
        Fail("the stub has " + std::to_string(stub.size() - blockStart) +
             " bytes after its last section (a symbol table or a signature?); the launcher "
             "would not find the block: strip or rebuild the stub");
    }
    // The stub is copied, so the caller's buffer stays unchanged.
    std::vector<uint8_t> image = stub;
    const std::vector<uint8_t> block = WriteBlock(contents);
    image.insert(image.end(), block.begin(), block.end());
    return image;
}

}  // namespace qln::builder
