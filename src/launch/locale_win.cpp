// TEMPORARY stand-in so that everything links; replaced by the real locale mapping.
#include "launch/locale.h"

namespace qln {

std::string MapUserLocale(const std::vector<std::u16string>* arguments) { return "en"; }
void SetUserLocale(const std::string& locale) {}
bool GetUserLanguage(char* buffer) { return false; }
bool GetUserCountry(char* buffer) { return false; }

}  // namespace qln
