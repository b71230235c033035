// SPDX-License-Identifier: MIT
#include "reader_encoding.h"

#include <cstdlib>

namespace kalvex::cli {

// Maps the locale environment to a code page; with LC_ALL=C and LANG=de_DE the result is for "C",
// LANG never being read.
codepage::Encoding ReaderEncoding() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return codepage::EncodingForLocale(value);
    }
    return codepage::EncodingForLocale("C");
}

}  // namespace kalvex::cli
