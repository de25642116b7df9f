// The launcher's own table from Windows language identifiers to Java-style locale strings,
// and the pure rules of the locale mapping (no Win32 calls, so they run in host tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qln {

struct LocaleRow {
    uint16_t languageId;  // LANGID
    const char* locale;   // "de", "de_AT", "no_NO_NY", ...
};

constexpr std::size_t kLocaleTableSize = 215;
// Rows in strictly ascending order of languageId.
extern const LocaleRow LocaleTable[kLocaleTableSize];

// Exact row, else the bare primary-language row (languageId & 0x3FF), else "en".
const char* LocaleForLanguageId(uint16_t languageId);

// The last argument starting with "-Dsun.locale.formatasdefault=" decides: exactly
// "...=true" keeps the format locale, anything else switches to the UI language.
// True when no such argument exists.
bool FormatLocaleIsDefault(const std::vector<std::u16string>& arguments);

// Where the Windows identifiers come from; replaced by fixed values in tests.
struct LocaleSource {
    uint16_t (*userDefaultLanguageId)();
    // False when the UI-language function is not available on this system.
    bool (*userInterfaceLanguage)(uint16_t* languageId);
};

// MapUserLocale with its identifiers taken from `source`; writes the log lines.
std::string MapUserLocaleFrom(const LocaleSource& source,
                              const std::vector<std::u16string>* arguments);

}  // namespace qln
