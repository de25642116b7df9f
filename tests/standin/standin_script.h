// Behaviour file of the stand-in jvm.dll. One directive per line; blank lines
// and lines starting with "#" are ignored; "{pid}" in any argument is replaced
// by the current process id.
//
//   create-result <int>            JNI_CreateJavaVM returns it (default 0)
//   class <name>                   FindClass also finds this class
//   no-class <name>                FindClass fails for it (also for a built-in one)
//   method <class> <name> <sig>    the class also has this static method
//   no-method <class> <name> <sig> the static method is missing (also a built-in one)
//   firstrun true|false|throw      what FirstRun.firstRun does (default true)
//   fail NewString|NewObjectArray  the function returns null
//   main <action>                  appended to what main does, in order:
//       return | throw | exit <code> | sleep <ms> |
//       window [<ms>]  (visible top-level window; without ms: message loop until closed)
//       marker <HKCU key> <value> <dword> | unmarker <HKCU key> <value> |
//       stdout <text> | stderr <text>
//
// Built in: java/lang/String, both launcher classes with
// "main ([Ljava/lang/String;)V", and com/quillon/runtime/launcher/FirstRun with
// "firstRun ()Z". Without main actions, main simply returns.
#pragma once

#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "standin_files.h"
#include "standin_record.h"

namespace standin {

struct Action {
    enum class Kind { Return, Throw, Exit, Sleep, Window, Marker, Unmarker, Stdout, Stderr };
    Kind kind = Kind::Return;
    long number = 0;
    std::string key;
    std::string value;
    std::string text;  // the directive as written, for the record
};

class Script {
  public:
    enum class FirstRun { True, False, Throw };
    using MethodKey = std::tuple<std::string, std::string, std::string>;

    int createResult = 0;
    FirstRun firstRun = FirstRun::True;
    std::vector<Action> mainActions;

    Script() {
        classes_ = {"java/lang/String", "com/quillon/runtime/launcher/WinLauncher",
                    "com/tarrow/runtime/WinLauncher", "com/quillon/runtime/launcher/FirstRun"};
        methods_ = {
            MethodKey{"com/quillon/runtime/launcher/WinLauncher", "main", "([Ljava/lang/String;)V"},
            MethodKey{"com/tarrow/runtime/WinLauncher", "main", "([Ljava/lang/String;)V"},
            MethodKey{"com/quillon/runtime/launcher/FirstRun", "firstRun", "()Z"}};
    }

    bool HasClass(const std::string& name) const { return classes_.count(name) != 0; }
    bool HasMethod(const std::string& cls, const std::string& name, const std::string& sig) const {
        return methods_.count(MethodKey{cls, name, sig}) != 0;
    }
    bool Fails(const std::string& function) const { return failing_.count(function) != 0; }

    // A missing file leaves the built-in behaviour; a line we do not understand is
    // recorded and ignored, so a typo shows up in the record.
    void Load(const std::wstring& path, Record* record) {
        std::string content;
        if (!ReadWholeFile(path, &content)) return;
        record->Line("script " + ToUtf8(path));
        std::istringstream lines(content);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line = SubstitutePid(line);
            if (line.empty() || line[0] == '#') continue;
            if (!Apply(line)) record->Line("script-error " + line);
        }
    }

  private:
    std::set<std::string> classes_;
    std::set<MethodKey> methods_;
    std::set<std::string> failing_;

    static std::string SubstitutePid(std::string line) {
        const std::string token = "{pid}";
        const std::string pid = std::to_string(GetCurrentProcessId());
        for (size_t at = line.find(token); at != std::string::npos; at = line.find(token, at)) {
            line.replace(at, token.size(), pid);
            at += pid.size();
        }
        return line;
    }

    static bool ParseLong(const std::string& word, long* value) {
        if (word.empty()) return false;
        char* end = nullptr;
        *value = strtol(word.c_str(), &end, 10);
        return end && *end == '\0';
    }

    bool Apply(const std::string& line) {
        std::istringstream words(line);
        std::string directive, a, b, c;
        words >> directive;
        if (directive == "main") return ApplyMain(line.substr(line.find(directive) + 4));
        words >> a >> b >> c;
        long number = 0;
        if (directive == "create-result" && ParseLong(a, &number)) {
            createResult = static_cast<int>(number);
        } else if (directive == "class" && !a.empty()) {
            classes_.insert(a);
        } else if (directive == "no-class" && !a.empty()) {
            classes_.erase(a);
        } else if (directive == "method" && !c.empty()) {
            methods_.insert(MethodKey{a, b, c});
        } else if (directive == "no-method" && !c.empty()) {
            methods_.erase(MethodKey{a, b, c});
        } else if (directive == "firstrun" && (a == "true" || a == "false" || a == "throw")) {
            firstRun = a == "true"    ? FirstRun::True
                       : a == "false" ? FirstRun::False
                                      : FirstRun::Throw;
        } else if (directive == "fail" && (a == "NewString" || a == "NewObjectArray")) {
            failing_.insert(a);
        } else {
            return false;
        }
        return true;
    }

    bool ApplyMain(const std::string& rest) {
        std::istringstream words(rest);
        std::string verb, a, b, c;
        words >> verb >> a >> b >> c;
        Action action;
        size_t start = rest.find_first_not_of(" \t");
        if (start == std::string::npos) return false;
        action.text = rest.substr(start);
        using Kind = Action::Kind;
        if (verb == "return") {
            action.kind = Kind::Return;
        } else if (verb == "throw") {
            action.kind = Kind::Throw;
        } else if (verb == "exit" && ParseLong(a, &action.number)) {
            action.kind = Kind::Exit;
        } else if (verb == "sleep" && ParseLong(a, &action.number)) {
            action.kind = Kind::Sleep;
        } else if (verb == "window") {
            action.kind = Kind::Window;
            action.number = -1;
            if (!a.empty() && !ParseLong(a, &action.number)) return false;
        } else if (verb == "marker" && ParseLong(c, &action.number)) {
            action.kind = Kind::Marker;
            action.key = a;
            action.value = b;
        } else if (verb == "unmarker" && !b.empty()) {
            action.kind = Kind::Unmarker;
            action.key = a;
            action.value = b;
        } else if (verb == "stdout" || verb == "stderr") {
            action.kind = verb == "stdout" ? Kind::Stdout : Kind::Stderr;
            size_t end = verb.size();
            action.value = end < action.text.size() ? action.text.substr(end + 1) : "";
        } else {
            return false;
        }
        mainActions.push_back(action);
        return true;
    }
};

}  // namespace standin
