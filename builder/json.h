// A small JSON writer for the builder's machine-readable reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qln::builder {

// Builds indented JSON text in text_ through chained calls. The caller must pair each Begin with
// its End and put a Key before every value inside an object, because nothing here checks the
// nesting.
class JsonWriter {
  public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }
    // Key sets afterKey_ so that the value which follows goes on the same line, right after ": ",
    // with no comma or line break.
    JsonWriter& Key(const std::string& key) {
        Separate();
        Quote(key);
        text_ += ": ";
        afterKey_ = true;
        return *this;
    }
    JsonWriter& String(const std::string& value) {
        Separate();
        Quote(value);
        return *this;
    }
    JsonWriter& Number(int64_t value) {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    JsonWriter& Number(uint64_t value) {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    JsonWriter& Number(int value) { return Number(int64_t(value)); }
    JsonWriter& Number(unsigned value) { return Number(uint64_t(value)); }
    JsonWriter& Bool(bool value) {
        Separate();
        text_ += value ? "true" : "false";
        return *this;
    }
    const std::string& Text() const { return text_; }

  private:
    // The new level starts marked as first, so its first value gets a line break but no leading
    // comma.
    JsonWriter& Open(char bracket) {
        Separate();
        text_ += bracket;
        first_.push_back(true);
        return *this;
    }
    // A level still marked first received no values, so it closes as "{}" or "[]" on one line.
    // Otherwise the bracket goes on its own line, indented for the now shallower depth.
    JsonWriter& Close(char bracket) {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) Indent();
        text_ += bracket;
        return *this;
    }
    // Indentation is two spaces per open level, so a value inside one object is indented by 2 and
    // one nested a level deeper by 4.
    void Indent() {
        text_ += '\n';
        text_.append(first_.size() * 2, ' ');
    }
    // Comma and line break before a value, unless it follows its key.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        // At top level no level is open, so the outer bracket starts the text with no comma and no
        // line break.
        if (first_.empty()) return;
        if (!first_.back()) text_ += ',';
        first_.back() = false;
        Indent();
    }
    // The value is UTF-8; control characters are escaped.
    void Quote(const std::string& value) {
        text_ += '"';
        for (unsigned char c : value) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += char(c);
            } else if (c == '\n') {
                text_ += "\\n";
            } else if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                text_ += escape;
            } else {
                text_ += char(c);
            }
        }
        text_ += '"';
    }

    std::string text_;
    // One entry per open level, true until that level has written its first value.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace qln::builder
