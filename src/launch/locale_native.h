// Host build only: the Windows identifiers that MapUserLocale sees, settable by tests.
#pragma once

#include <cstdint>

namespace qln {

struct HostLocaleIds {
    uint16_t userDefaultLanguageId = 0x0409;
    bool hasUserInterfaceLanguage = true;
    uint16_t userInterfaceLanguage = 0x0409;
};

HostLocaleIds& TheHostLocaleIds();

}  // namespace qln
