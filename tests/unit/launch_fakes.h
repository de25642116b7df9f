// In-memory stand-ins for the system interfaces of the JVM start: Windows-style paths,
// files and directory listings held in maps, environment variables in a map.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/paths.h"
#include "config/expand.h"
#include "launch/launch_platform.h"

namespace qln {

// Serves every OptionFiles call from the public fields, which a test fills before use. Relative
// paths resolve against `module` unless the caller passes a base file.
class FakeFiles : public OptionFiles {
  public:
    std::string module = "C:\\App\\setup.exe";
    // Kept apart from `module` so that a test can make the long form of the module path differ
    // from the short one.
    std::string longModule = "C:\\App\\setup.exe";
    // Keys must match exactly. PathExists and OpenText do no case folding or normalisation of the
    // path they are given.
    std::map<std::string, std::string> files;                  // path -> content
    std::map<std::string, std::vector<std::string>> listings;  // pattern -> names
    std::vector<std::string> directories;                      // existing directories
    // Appended in call order, including paths that are not in `files`, so a test can check which
    // files were tried.
    std::vector<std::string> opened;                           // every OpenText attempt

    void ResolvePath(char* out, const char* path, const char* baseFile) override {
        ComposeResolvedPath(out, kPathBufferSize, path, baseFile ? baseFile : module.c_str());
    }
    void ResolvePathList(char* out, std::size_t capacity, const char* list) override {
        // List entries always resolve against this fixed base, not against `module`, so changing
        // `module` does not affect lists.
        ResolvePathListWith(out, capacity, list, [](char* entry, const char* piece) {
            ComposeResolvedPath(entry, kPathBufferSize, piece, "C:\\App\\setup.exe");
        });
    }
    // The full form: "." and ".." pieces are folded away.
    void ResolveFullPath(char* out, const char* path, bool) override {
        ResolvePath(out, path, nullptr);
        std::vector<std::string> pieces;
        std::string text = out, piece;
        // The loop runs one past the end so that the last piece is flushed. A backslash or the end
        // of the text closes each piece. For example, "C:\App\..\lib\.\a.jar" gives the pieces C:,
        // lib and a.jar, which join to "C:\lib\a.jar".
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\\') {
                piece += text[i];
                continue;
            }
            // ".." removes a piece only while more than one is held, so the first piece is never
            // removed. With only one piece left, ".." is pushed as a literal piece instead.
            if (piece == ".." && pieces.size() > 1) {
                pieces.pop_back();
            } else if (piece != "." && !(piece.empty() && !pieces.empty())) {
                pieces.push_back(piece);
            }
            piece.clear();
        }
        std::string full;
        for (const std::string& each : pieces) full += (full.empty() ? "" : "\\") + each;
        // snprintf cuts the folded path to kPathBufferSize - 1 characters.
        std::snprintf(out, kPathBufferSize, "%s", full.c_str());
    }
    bool PathExists(const char* path) override {
        // A key in `files` counts as an existing path, while `directories` only matches by exact
        // string.
        if (files.count(path)) return true;
        for (const std::string& directory : directories) {
            if (directory == path) return true;
        }
        return false;
    }
    std::vector<std::string> ListMatching(const char* pattern) override {
        auto found = listings.find(pattern);
        // A pattern without an entry yields an empty listing rather than a failure.
        return found == listings.end() ? std::vector<std::string>() : found->second;
    }
    std::FILE* OpenText(const char* path) override {
        opened.push_back(path);
        auto found = files.find(path);
        if (found == files.end()) return nullptr;
        // Read straight from the map's text; an empty file still needs a buffer to open.
        if (found->second.empty()) return ::fmemopen(const_cast<char*>(""), 1, "r");
        // fmemopen reads the map's string in place and does not copy it, so the entry must not
        // change or be erased while the stream is open.
        return ::fmemopen(&found->second[0], found->second.size(), "r");
    }
    std::string ModulePath() override { return module; }
    std::string LongModulePath() override { return longModule; }
};

// Gives the launch code an environment from `variables`, a list of the runtime's own variable
// names, a fixed temp path, a process id and a console code page. Tests may overwrite any public
// field.
class FakeSystem : public LaunchSystem {
  public:
    std::map<std::string, std::string> variables;
    std::vector<std::string> runtimeVariables;
    int consoleCodePage = 850;
    int processId = 4242;

    void ExpandVariables(char* text) override {
        ExpansionValues values;
        values.launcherDirectory = "C:\\App\\";
        values.launcherTempDirectory = "C:\\Temp\\qln1.tmp";
        EnvironmentEntries environment;
        // std::map iterates in key order, so the entries come out as "NAME=value" sorted by name.
        for (const auto& entry : variables) environment.push_back(entry.first + "=" + entry.second);
        // The caller's buffer must hold kExpandBufferSize bytes, because expansion is bounded by
        // that size and not by the text's length.
        ExpandVariablesWith(text, kExpandBufferSize, values, environment);
    }
    VariableLookup GetVariable(const char* name, std::string* value) override {
        auto found = variables.find(name);
        if (found == variables.end()) return VariableLookup::NotFound;
        *value = found->second;
        // Gives three results: missing, present but empty, or present with text. The value is
        // written even when it is empty.
        return value->empty() ? VariableLookup::Empty : VariableLookup::Found;
    }
    bool RuntimeHasVariable(const char* name) override {
        for (const std::string& variable : runtimeVariables) {
            if (variable == name) return true;
        }
        return false;
    }
    std::string SystemTempPath() override { return "C:\\Temp\\"; }
    int ProcessId() override { return processId; }
    int ConsoleOutputCodePage() override { return consoleCodePage; }
    // Latin-1 stands in for the ANSI code page.
    std::u16string AnsiToWide(const std::string& text) override { return Widen(text); }
    std::u16string FileApiToWide(const std::string& text) override { return Widen(text); }
    std::string WideToLogText(const std::u16string& text) override {
        std::string out;
        for (char16_t unit : text) out.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
        return out;
    }

  private:
    static std::u16string Widen(const std::string& text) {
        std::u16string out;
        // Reading each byte as unsigned char maps 0x80–0xFF to U+0080–U+00FF instead of
        // sign-extending it.
        for (unsigned char c : text) out.push_back(c);
        return out;
    }
};

}  // namespace qln
