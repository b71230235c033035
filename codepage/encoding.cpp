// SPDX-License-Identifier: MIT
#include "codepage/encoding.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "ascii_case.h"
#include "code_page_table.h"

namespace kalvex::codepage {
namespace {

using std::string_view_literals::operator""sv;

// Filled at compile time in the row order of the table, and static, so the span from
// KnownEncodings stays valid for the whole run.
constexpr std::array<Encoding, detail::kCodePageCount> kEncodings = [] {
    std::array<Encoding, detail::kCodePageCount> encodings{};
    for (std::size_t i = 0; i < encodings.size(); ++i)
        encodings[i] = detail::kCodePages[i].encoding;
    return encodings;
}();

// The number in "936", "cp936" or "windows-936"; 0 for anything else.
int CodePageNumber(std::string_view name) {
    // At most one prefix comes off, and only when something follows it: a bare "cp" stays whole
    // and then fails as a number.
    for (const std::string_view prefix : {"cp"sv, "windows-"sv}) {
        if (name.size() > prefix.size() &&
            detail::EqualsIgnoringAsciiCase(name.substr(0, prefix.size()), prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    // Refusing a leading zero keeps 0 free to mean "not a number", so "0936" is not 936; five
    // characters cannot overflow the int.
    if (name.empty() || name.size() > 5 || name[0] == '0') return 0;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole rest must be read: "936x" stops at the "x" and gives 0.
    return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

}  // namespace

std::span<const Encoding> KnownEncodings() { return kEncodings; }

std::optional<Encoding> EncodingForCodePage(int codePage) {
    if (const detail::CodePageRow* row = detail::RowOf(codePage)) return row->encoding;
    return std::nullopt;
}

std::optional<Encoding> FindEncoding(std::string_view name) {
    // A name that reads as a number is settled here: if no row has it, the names and aliases below
    // are not tried.
    if (const int number = CodePageNumber(name); number != 0) return EncodingForCodePage(number);
    for (const Encoding& encoding : kEncodings) {
        if (detail::EqualsIgnoringAsciiCase(name, encoding.name)) return encoding;
        for (const std::string_view alias : encoding.aliases) {
            if (detail::EqualsIgnoringAsciiCase(name, alias)) return encoding;
        }
    }
    return std::nullopt;
}

// Relies on UTF-8 being the table's first row.
Encoding Utf8Encoding() { return kEncodings.front(); }

// For code page 936 the name is followed by "936", "cp936", "windows-936" and the aliases; repeats
// are not removed.
std::vector<std::string> AcceptedNames(const Encoding& encoding) {
    const std::string number = std::to_string(encoding.codePage);
    std::vector<std::string> names = {std::string(encoding.name), number, "cp" + number,
                                      "windows-" + number};
    for (const std::string_view alias : encoding.aliases) names.emplace_back(alias);
    return names;
}

}  // namespace kalvex::codepage
