/*
 * Recognizes the launcher's text-only start-up inputs: two special narrow command tails, a log
 * switch that counts only as the first argument, and the option switches folded into a
 * StartupSwitches record. The walk visits every argument in order, so a later switch acts after an
 * earlier one, and a console is obtained through the caller's callback at the switch's position.
 * ChooseDispatch then picks the run mode from the walked flags and one configuration value.
 */
#include "startup/switches.h"

#include <cstring>

namespace qln {

namespace {

constexpr char kRebootTail[] = "__qln_reboot";
constexpr char kLanguageRestartTail[] = "__qln_lang_restart";

const char16_t* const kLogSwitches[] = {u"-create-qln-log", u"-create-trw-log", u"/create-qln-log",
                                        u"/create-trw-log"};

}  // namespace

bool IsRebootTail(const char* tail) {
    return tail != nullptr && std::strcmp(tail, kRebootTail) == 0;
}

bool IsLanguageRestartTail(const char* tail) {
    // Subtracting one leaves out the terminator, so only the 18-character prefix is compared and
    // "__qln_lang_restart x" also matches.
    return tail != nullptr &&
           std::strncmp(tail, kLanguageRestartTail, sizeof kLanguageRestartTail - 1) == 0;
}

bool TakeLogSwitch(std::vector<std::u16string>& arguments) {
    if (arguments.size() < 2) return false;
    for (const char16_t* logSwitch : kLogSwitches) {
        if (arguments[1] == logSwitch) {
            // Erasing shifts the later arguments down by one, so the switch walk that follows
            // never sees the log switch.
            arguments.erase(arguments.begin() + 1);
            return true;
        }
    }
    return false;
}

bool HasUnattendedSwitch(const std::vector<std::u16string>& arguments) {
    for (const std::u16string& argument : arguments) {
        if (argument == u"-q" || argument == u"-c") return true;
    }
    return false;
}

SwitchWalkResult WalkSwitches(const std::vector<std::u16string>& arguments,
                              StartupSwitches& switches,
                              const std::function<bool()>& attachConsole) {
    switches.verifyIntegrity = true;
    switches.console = false;
    switches.splash = false;
    for (const std::u16string& argument : arguments) {
        if (argument == u"-q") {
            switches.quietMode = true;
            switches.errorDialogs = false;
        } else if (argument == u"-console") {
            // A failed attach leaves console false and the walk goes on; a later "-console" calls
            // the callback again and overwrites the result.
            switches.console = attachConsole();
        } else if (argument == u"-splash") {
            switches.splash = true;
        } else if (argument == u"-nocheck") {
            switches.verifyIntegrity = false;
        } else if (argument == u"-c") {
            switches.quietMode = true;
            switches.errorDialogs = false;
            // A console already obtained by an earlier "-console" is reused; when "-c" comes first
            // and the attach fails, the walk stops there and the switches after it are not
            // applied.
            if (!switches.console) {
                switches.console = attachConsole();
                if (!switches.console) return SwitchWalkResult::kNoConsole;
            }
        } else if (argument == u"-manual" || argument == u"/manual") {
            switches.manualJre = true;
        }
    }
    return SwitchWalkResult::kOk;
}

Dispatch ChooseDispatch(bool quietMode, bool splash, int dialogOnDemandConfig) {
    // Quiet without splash wins regardless of the configuration; "-q" together with "-splash"
    // falls through to the configuration value.
    if (quietMode && !splash) return Dispatch::kQuiet;
    if (dialogOnDemandConfig != 0) return Dispatch::kDialogOnDemand;
    return Dispatch::kProgressDialog;
}

}  // namespace qln
