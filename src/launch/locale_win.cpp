// MapUserLocale on Windows: the user's default locale, or the user-interface language when
// the format locale is switched off. GetUserDefaultUILanguage is looked up at run time
// because older systems lack it.
#include <windows.h>

#include "jvm/dll_search.h"
#include "launch/locale.h"
#include "launch/locale_table.h"

namespace qln {

namespace {

uint16_t UserDefaultLanguageId() { return static_cast<uint16_t>(GetUserDefaultLCID() & 0xFFFF); }

bool UserInterfaceLanguage(uint16_t* languageId) {
    HMODULE kernel = static_cast<HMODULE>(LoadSystemLibrary("Kernel32.DLL"));
    if (kernel == nullptr) return false;
    using UiLanguageFunction = LANGID(WINAPI*)();
    auto function = reinterpret_cast<UiLanguageFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetUserDefaultUILanguage")));
    bool found = function != nullptr;
    if (found) *languageId = function();
    FreeLibrary(kernel);  // only drops the reference taken above; kernel32 stays loaded
    return found;
}

}  // namespace

std::string MapUserLocale(const std::vector<std::u16string>* arguments) {
    static const LocaleSource kSystemSource{UserDefaultLanguageId, UserInterfaceLanguage};
    return MapUserLocaleFrom(kSystemSource, arguments);
}

}  // namespace qln
