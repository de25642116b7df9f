// MapUserLocale for the host build: identifiers come from TheHostLocaleIds().
#include "launch/locale_native.h"

#include "launch/locale.h"
#include "launch/locale_table.h"

namespace qln {

// One instance for the process, created on first use; tests change its fields, and the lookups
// below read them at each call.
HostLocaleIds& TheHostLocaleIds() {
    static HostLocaleIds ids;
    return ids;
}

namespace {

uint16_t HostUserDefaultLanguageId() { return TheHostLocaleIds().userDefaultLanguageId; }

bool HostUserInterfaceLanguage(uint16_t* languageId) {
    // When a test clears the flag, this behaves like a system without the UI-language function,
    // and the identifier is left untouched.
    if (!TheHostLocaleIds().hasUserInterfaceLanguage) return false;
    *languageId = TheHostLocaleIds().userInterfaceLanguage;
    return true;
}

}  // namespace

std::string MapUserLocale(const std::vector<std::u16string>* arguments) {
    static const LocaleSource kHostSource{HostUserDefaultLanguageId, HostUserInterfaceLanguage};
    return MapUserLocaleFrom(kHostSource, arguments);
}

}  // namespace qln
