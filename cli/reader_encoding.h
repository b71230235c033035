// SPDX-License-Identifier: MIT
// The code page of the user's language, from the environment as the C library reads it.
#pragma once

#include "codepage/encoding.h"

namespace kalvex::cli {

// From the first of LC_ALL, LC_CTYPE and LANG that is set and not empty, as the window takes it
// from its locale; "C" when none is.
codepage::Encoding ReaderEncoding();

}  // namespace kalvex::cli
