// Test support for the runtime search, jvm.dll loading and Pack200 tests: a scratch
// directory beside the test executable (so relative locations can reach it), the new
// part of the launcher's log, and scopes that undo environment and registry changes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "diag/log.h"
#include "scratch_tree.h"

namespace search_test {

using scratch_tree::RemoveTree;

// Lowers in place with the Win32 ANSI rules; the empty check avoids taking the address of a
// character in an empty string.
inline std::string Lower(std::string text) {
    if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// Replaces every occurrence and resumes after the inserted text, so text in to is never matched
// again, e.g. "C:\a\b" with "\" to "/" gives "C:/a/b".
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

inline std::string ExeDirectory() {
    char exe[MAX_PATH * 2];
    // The returned length counts characters without the terminator.
    DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path(exe, length);
    // Cuts at the last backslash, e.g. "C:\t\x.exe" gives "C:\t" with no trailing separator.
    return path.substr(0, path.find_last_of('\\'));
}

// A fresh directory "<exe dir>\<name>", removed with its content.
class ScratchDirectory {
  public:
    // The name joins prefix, process id and a counter shared by all instances in the process, e.g.
    // "qln_pack_4242_1", so concurrent processes and successive fixtures get distinct directories.
    explicit ScratchDirectory(const std::string& prefix) {
        static int counter = 0;
        name_ = prefix + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        path_ = ExeDirectory() + "\\" + name_;
        // Clears anything left under the same name before creating it empty; creation errors are
        // not checked.
        RemoveTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchDirectory() { RemoveTree(path_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    // The directory relative to the executable's directory.
    const std::string& relative() const { return name_; }

  private:
    std::string name_;
    std::string path_;
};

// The lines the launcher logs from now on (read from its log file).
class LogTail {
  public:
    // The mark is logged before the size is taken, so the mark itself lies before start_ and Text
    // never contains it.
    LogTail() {
        qln::LogMessage("test log mark");
        const char* path = qln::GetLogFilePath();
        // Without a log file path the path stays empty, Read finds no file and Text is always
        // empty.
        path_ = path ? path : "";
        start_ = Read().size();
    }
    std::string Text() const {
        std::string all = Read();
        // Everything past the byte offset recorded at construction, or empty if the file is no
        // longer than that.
        return all.size() > start_ ? all.substr(start_) : std::string();
    }
    bool Contains(const std::string& fragment) const {
        return Text().find(fragment) != std::string::npos;
    }
    size_t Count(const std::string& fragment) const {
        std::string text = Text();
        size_t count = 0;
        // Overlapping matches count, since the search resumes one character after each hit, e.g.
        // "aa" occurs twice in "aaa".
        for (size_t at = text.find(fragment); at != std::string::npos;
             at = text.find(fragment, at + 1)) {
            ++count;
        }
        return count;
    }

  private:
    std::string Read() const {
        std::string bytes;
        // All share modes are granted so the read works while the launcher holds the log open for
        // writing.
        HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return bytes;
        char chunk[16384];
        DWORD got = 0;
        // Reads in 16 KB chunks until ReadFile fails or returns zero bytes at end of file.
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(file);
        return bytes;
    }

    std::string path_;
    size_t start_ = 0;
};

// Sets environment variables in both views (Win32 and the C runtime) and restores them.
class EnvironmentScope {
  public:
    // Puts each touched variable back as it was before the first change, removing those that were
    // absent.
    ~EnvironmentScope() {
        for (const auto& saved : saved_)
            Apply(saved.first, saved.second.first, saved.second.second);
    }
    void Set(const std::string& name, const std::string& value) {
        // Only the first Set or Unset of a name records its original state, so repeated changes
        // still restore the value from before the scope.
        Save(name);
        Apply(name, true, value);
    }
    void Unset(const std::string& name) {
        Save(name);
        Apply(name, false, "");
    }
    static std::string Get(const std::string& name) {
        // With no buffer the call returns the size needed including the terminator, and 0 is
        // treated as absent; the second call returns the length without it.
        DWORD needed = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
        if (needed == 0) return std::string();
        std::vector<char> value(needed);
        DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), needed);
        return std::string(value.data(), length);
    }

  private:
    void Save(const std::string& name) {
        if (saved_.count(name)) return;
        // Presence is saved separately, so a variable that was absent is removed again rather than
        // left set to "".
        bool present = GetEnvironmentVariableA(name.c_str(), nullptr, 0) > 0;
        saved_[name] = {present, Get(name)};
    }
    static void Apply(const std::string& name, bool present, const std::string& value) {
        // Both copies change because the C runtime keeps its own environment, read by getenv,
        // apart from the Win32 one; a null value deletes the Win32 variable and "NAME=" removes
        // the C runtime one.
        SetEnvironmentVariableA(name.c_str(), present ? value.c_str() : nullptr);
        _putenv((name + "=" + (present ? value : std::string())).c_str());
    }
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

// Registry keys and values made by a test, removed again at the end. A key is removed
// from its highest ancestor that did not exist before.
class RegistryScope {
  public:
    // Values go first, newest first, then the recorded keys; RegDeleteTreeA takes each key's
    // subkeys and values along.
    ~RegistryScope() {
        for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
            HKEY key;
            if (RegOpenKeyExA(it->root, it->key.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueA(key, it->name.c_str());
                RegCloseKey(key);
            }
        }
        for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
            RegDeleteTreeA(it->root, it->key.c_str());  // the key itself included
        }
    }

    // Example: for "Software\A\B" where "Software" exists and "A" does not, "Software\A" is
    // recorded and its removal later also removes B. The full path is tried last, when find gives
    // npos and substr keeps the whole string; if every level exists nothing is recorded and the
    // key stays.
    void CreateKey(HKEY root, const std::string& path) {
        // Remember the highest missing ancestor: removing it removes everything made here.
        for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
            std::string ancestor = path.substr(0, end);
            if (!Exists(root, ancestor)) {
                keys_.push_back({root, ancestor, ""});
                break;
            }
            if (end == std::string::npos) break;
        }
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        RegCloseKey(key);
    }

    void SetString(HKEY root, const std::string& path, const std::string& name,
                   const std::string& value) {
        // Checked before CreateKey, which makes the key exist; only values on keys that already
        // existed are recorded, because a new key is removed whole with its values.
        bool existed = Exists(root, path);
        CreateKey(root, path);
        if (existed) values_.push_back({root, path, name});
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        // The size includes the terminating NUL, as REG_SZ data should.
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }

    static bool Exists(HKEY root, const std::string& path) {
        HKEY key;
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

  private:
    struct Entry {
        HKEY root;
        std::string key;
        std::string name;
    };
    std::vector<Entry> keys_;
    std::vector<Entry> values_;
};

// Removes the version-cache entries of java.exe files below `directory`.
inline void ForgetCachedVersions(const std::string& directory) {
    const char* cacheKey = "SOFTWARE\\fernhollow\\tarrow\\jvms";
    // The directory becomes lower case with forward slashes and is matched as a substring of each
    // lowered subkey name.
    std::string prefix = Lower(Replace(directory, "\\", "/"));
    HKEY key;
    // Without the cache key there is nothing to remove.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, cacheKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    std::vector<std::string> doomed;
    char name[8192];
    for (DWORD index = 0;; ++index) {
        // Reset on each pass because RegEnumKeyExA replaces it with the length of the name it
        // returned.
        DWORD size = sizeof name;
        // Enumeration ends at the first failure, normally when the index passes the last subkey.
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (Lower(name).find(prefix) != std::string::npos) doomed.push_back(name);
    }
    // Deletion waits until enumeration is over, since deleting while enumerating by index would
    // shift the remaining subkeys and skip some.
    for (const std::string& subkey : doomed) RegDeleteTreeA(key, subkey.c_str());
    RegCloseKey(key);
}

}  // namespace search_test
