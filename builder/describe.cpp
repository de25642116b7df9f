// The resolved description for `validate`, and the reference of the named settings.
#include <map>
#include <sstream>

#include "builder.h"
#include "json.h"
#include "settings.h"

namespace qln::builder {

namespace {

// Escapes backslashes and double quotes and writes a newline as \n; other characters pass through.
// Example: a"b\c becomes "a\"b\\c".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Indexes the resolved entries by id so each named setting can be looked up. The payload is the
// sum of the included files' sizes; the remaining data is not part of it.
std::string FormatDescription(const Description& description, ReportFormat format) {
    std::map<ConfigId, const ResolvedEntry*> byId;
    // These are pointers into description.entries, valid only while the description outlives this
    // call.
    for (const ResolvedEntry& entry : description.entries) byId[entry.id] = &entry;
    uint64_t payload = 0;
    for (const FileInput& file : description.files) payload += file.size;

    // The JSON form lists every named setting, set or not, with an unset one getting origin
    // "default". It then lists all resolved entries, the files, the payload total and the
    // warnings.
    if (format == ReportFormat::kJson) {
        JsonWriter json;
        json.BeginObject();
        json.Key("codepage").Number(description.codepage);
        json.Key("integrity").Bool(description.tables.integrity);
        json.Key("settings").BeginArray();
        for (const SettingInfo& setting : NamedSettings()) {
            const auto found = byId.find(setting.id);
            json.BeginObject();
            json.Key("name").String(setting.name);
            json.Key("id").Number(setting.id);
            json.Key("set").Bool(found != byId.end());
            // An unset setting gets an empty value rather than its default text, which only the
            // text form prints.
            json.Key("value").String(found != byId.end() ? found->second->value : "");
            json.Key("origin").String(found != byId.end() ? found->second->origin : "default");
            json.EndObject();
        }
        json.EndArray();
        json.Key("entries").BeginArray();
        for (const ResolvedEntry& entry : description.entries) {
            json.BeginObject();
            json.Key("id").Number(entry.id);
            json.Key("name").String(entry.name);
            json.Key("value").String(entry.value);
            json.Key("default").Bool(entry.isDefault);
            json.Key("origin").String(entry.origin);
            json.EndObject();
        }
        json.EndArray();
        json.Key("files").BeginArray();
        for (const FileInput& file : description.files) {
            json.BeginObject();
            json.Key("name").String(file.name);
            json.Key("size").Number(file.size);
            // Inline content has no source path, which is written as "".
            json.Key("source").String(file.source.empty() ? "" : file.source.string());
            json.EndObject();
        }
        json.EndArray();
        json.Key("payload_bytes").Number(payload);
        json.Key("warnings").BeginArray();
        for (const std::string& warning : description.warnings) json.String(warning);
        json.EndArray();
        json.EndObject();
        // The trailing newline ends the output the same way the text form ends each line.
        return json.Text() + "\n";
    }

    std::ostringstream out;
    out << "code page: " << description.codepage << "\n";
    out << "integrity check: " << (description.tables.integrity ? "on" : "off") << "\n";
    out << "settings (* = set in the description):\n";
    // Unset settings show the default text from the settings table, and set ones show their quoted
    // value and where it was set.
    for (const SettingInfo& setting : NamedSettings()) {
        const auto found = byId.find(setting.id);
        if (found == byId.end()) {
            out << "    " << setting.name << " (" << setting.id
                << ") = default: " << setting.defaultText << "\n";
        } else {
            out << "  * " << setting.name << " (" << setting.id
                << ") = " << Quoted(found->second->value) << "   [" << found->second->origin
                << "]\n";
        }
    }
    out << "other entries:\n";
    for (const ResolvedEntry& entry : description.entries) {
        // Named settings were listed above, so this section shows only ids without a setting name,
        // such as the error texts.
        if (FindSettingById(entry.id)) continue;
        out << (entry.isDefault ? "    " : "  * ") << entry.id << " = " << Quoted(entry.value)
            << (entry.isDefault ? " (default)" : "   [" + entry.origin + "]") << "\n";
    }
    out << "messages (* = replaced):\n";
    // The built-in messages are rebuilt with the same application-name rule the loader used, so an
    // unchanged message compares equal. Example: with id 101 set to "Foo", an untouched 20001
    // matches the default containing "Foo" and is marked "(default)".
    const auto name = byId.find(101);
    std::map<ConfigId, std::u16string> builtIn;
    for (auto& [id, text] : DefaultMessages(name != byId.end() && !name->second->value.empty()
                                                ? Utf8ToUtf16(name->second->value)
                                                : u"The installer")) {
        builtIn[id] = text;
    }
    for (const auto& [id, text] : description.tables.messages) {
        // count() runs first, so operator[] never adds an empty entry for an id that has no
        // built-in text.
        const bool isDefault = builtIn.count(id) && builtIn[id] == text;
        out << (isDefault ? "    " : "  * ") << id << " = " << Quoted(Utf16ToUtf8(text))
            << (isDefault ? " (default)" : "") << "\n";
    }
    // Language tables are only summarised by their message count.
    for (const LanguageTable& language : description.tables.languages) {
        out << "language \"" << language.code << "\": " << language.messages.size()
            << " messages\n";
    }
    out << "included files (" << description.files.size() << ", " << payload << " bytes):\n";
    for (const FileInput& file : description.files) {
        out << "    " << Quoted(file.name) << ": " << file.size << " bytes"
            << (file.source.empty() ? " (inline)" : "  <- " + file.source.string()) << "\n";
    }
    if (description.remaining) {
        out << "remaining data: " << description.remaining->size << " bytes\n";
    }
    return out.str();
}

// Builds a Markdown table with one row per named setting, in NamedSettings() order. Names are
// wrapped in backticks and the other cells are copied as they stand.
std::string SettingsReference() {
    std::ostringstream out;
    out << "| Name | Id | Type | Default | Meaning |\n|---|---|---|---|---|\n";
    for (const SettingInfo& setting : NamedSettings()) {
        out << "| `" << setting.name << "` | " << setting.id << " | " << KindName(setting.kind)
            << " | " << setting.defaultText << " | " << setting.meaning << " |\n";
    }
    return out.str();
}

}  // namespace qln::builder
