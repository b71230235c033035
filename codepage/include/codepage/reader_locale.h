// SPDX-License-Identifier: MIT
// The reader's locale and its code page, read from the environment as the C library reads the
// locale of character types: both front ends take the reader's code page from here, so that the
// window and kalvex-cli favour the same one.
#pragma once

#include <string>

#include "codepage/encoding.h"

namespace kalvex::codepage {

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty; "C" when none is.
// LC_MESSAGES and LANGUAGE, which choose the language of messages, do not count: a reader may
// well read English menus and write Japanese.
std::string ReaderLocale();

// EncodingForLocale(ReaderLocale()).
Encoding ReaderEncoding();

}  // namespace kalvex::codepage
