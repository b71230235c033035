// SPDX-License-Identifier: MIT
#include "statistical_detector.h"

#include <uchardet/uchardet.h>

#include <string>

#include "ascii_case.h"
#include "code_page_table.h"

namespace kalvex::codepage::detail {

// Turns a byte sample into a code page: uchardet reads it in one go and names a charset, which is
// then looked up in kCodePages. The first row listing the name wins; an unlisted name gives
// nullopt.
std::optional<int> CodePageOfDetectorName(std::string_view charset) {
    for (const CodePageRow& row : kCodePages) {
        for (const std::string_view name : row.detectorNames) {
            if (EqualsIgnoringAsciiCase(charset, name)) return row.encoding.codePage;
        }
    }
    return std::nullopt;
}

std::optional<int> StatisticalGuess(std::string_view bytes) {
    uchardet_t detector = uchardet_new();
    if (detector == nullptr) return std::nullopt;
    std::optional<int> guess;
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(detector);
        const std::string_view charset = uchardet_get_charset(detector);
        // The name is memory owned by the detector, so the lookup has to come before
        // uchardet_delete.
        guess = CodePageOfDetectorName(charset);
    }
    uchardet_delete(detector);
    return guess;
}

}  // namespace kalvex::codepage::detail
