// UserLanguage and UserCountry: set once while the appended data is read, read later when
// the VM options are assembled.
#include "launch/locale.h"

#include <cstring>

namespace qln {

namespace {

// Two characters and the terminator each; "present" flags stand for the absent state.
char UserLanguage[3] = "";
bool userLanguagePresent = false;
char UserCountry[3] = "";
bool userCountryPresent = false;

void CopyTwoCharacters(const char* source, char* target) {
    std::size_t length = strnlen(source, 2);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

}  // namespace

void SetUserLocale(const std::string& locale) {
    CopyTwoCharacters(locale.c_str(), UserLanguage);
    userLanguagePresent = true;
    // Only a plain "ll_CC" carries a country; "en" and "no_NO_NY" leave it unchanged.
    if (locale.size() == 5) {
        CopyTwoCharacters(locale.c_str() + 3, UserCountry);
        userCountryPresent = true;
    }
}

bool GetUserLanguage(char* buffer) {
    if (!userLanguagePresent) return false;
    std::memcpy(buffer, UserLanguage, sizeof UserLanguage);
    return true;
}

bool GetUserCountry(char* buffer) {
    if (!userCountryPresent) return false;
    std::memcpy(buffer, UserCountry, sizeof UserCountry);
    return true;
}

}  // namespace qln
