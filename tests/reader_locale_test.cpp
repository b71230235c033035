// SPDX-License-Identifier: MIT
// The reader's code page from the locale variables, as both front ends take it.
#include <gtest/gtest.h>

#include "codepage/reader_locale.h"
#include "locale_variables.h"

namespace kalvex::codepage {
namespace {

TEST(ReaderLocale, FirstOfLcAllLcCtypeAndLang) {
    for (const LocaleVariables& row : LocaleVariableCases()) {
        SCOPED_TRACE(row.name);
        const ScopedLocaleVariables scope(row);
        EXPECT_EQ(ReaderEncoding().codePage, row.codePage);
    }
}

}  // namespace
}  // namespace kalvex::codepage
