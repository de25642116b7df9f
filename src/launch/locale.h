// Mapping of the user's locale to the launcher's locale string, language and country.
#pragma once

#include <string>
#include <vector>

namespace qln {

// Locale string such as "en", "de" or "pt_BR"; arguments may be null.
std::string MapUserLocale(const std::vector<std::u16string>* arguments);
void SetUserLocale(const std::string& locale);
// Copy UserLanguage / UserCountry into buffer (3 bytes suffice); false when absent.
bool GetUserLanguage(char* buffer);
bool GetUserCountry(char* buffer);

}  // namespace qln
