// Start-up decisions that depend only on text: the special command-line tails, the log
// switch, the switch walk over the argument list and the dispatch choice.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qln {

// The whole tail is exactly "__qln_reboot" (case-sensitive).
bool IsRebootTail(const char* tail);
// The tail begins with "__qln_lang_restart"; anything may follow.
bool IsLanguageRestartTail(const char* tail);

// Removes element 1 when it is one of the four log switches and reports whether it did.
// Only element 1 counts: the switch must be the first argument after the program path.
bool TakeLogSwitch(std::vector<std::u16string>& arguments);

// Whether "-q" or "-c" is anywhere in the list. Both turn error boxes off; the entry point
// applies that before the configuration is read, so that an unattended run never stops at a
// message box because its own block is damaged.
bool HasUnattendedSwitch(const std::vector<std::u16string>& arguments);

// Flags touched by the switch walk; callers seed them with the current process-wide values.
struct StartupSwitches {
    bool quietMode = false;
    bool errorDialogs = true;
    bool verifyIntegrity = true;
    bool manualJre = false;
    bool console = false;  // a console is attached
    bool splash = false;
};

enum class SwitchWalkResult {
    kOk,
    kNoConsole,  // "-c" could not obtain a console: the caller reports it and exits with 1
};

// Walks the whole list from element 0 with exact, case-sensitive comparisons. The console
// is obtained through attachConsole at the position of "-console" or "-c" in the list.
// verifyIntegrity, console and splash start from their defaults (true, false, false).
SwitchWalkResult WalkSwitches(const std::vector<std::u16string>& arguments,
                              StartupSwitches& switches,
                              const std::function<bool()>& attachConsole);

enum class Dispatch {
    kQuiet,           // launch sequence on the main thread, no dialog class needed
    kDialogOnDemand,  // register the dialog class, launch sequence on the main thread
    kProgressDialog,  // register the dialog class, launch sequence behind the modal dialog
};

Dispatch ChooseDispatch(bool quietMode, bool splash, int dialogOnDemandConfig);

}  // namespace qln
