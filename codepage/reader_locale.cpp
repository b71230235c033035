// SPDX-License-Identifier: MIT
#include "codepage/reader_locale.h"

#include <cstdlib>

namespace kalvex::codepage {

// Takes the first of LC_ALL, LC_CTYPE and LANG that is set and not empty, the POSIX order of
// precedence, and otherwise "C".
std::string ReaderLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

Encoding ReaderEncoding() { return EncodingForLocale(ReaderLocale()); }

}  // namespace kalvex::codepage
