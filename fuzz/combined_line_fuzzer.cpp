// SPDX-License-Identifier: MIT
// The combined line: formatting then parsing gives back both key numbers and any token without
// white space, and parsing any bytes at all gives a result consistent with how it reads.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/cipher.h"
#include "fuzz_check.h"

namespace {

// Second opinion on one key number: the standard library's own reader, after the white space
// and the "+" that it does not skip itself.
std::optional<std::int64_t> ModelReadKeyNumber(std::string_view text, std::size_t& pos) {
    std::size_t i = pos;
    while (i < text.size() && kalvex::IsScanSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec != std::errc()) {
        return std::nullopt;
    }
    pos = static_cast<std::size_t>(end - text.data());
    return value;
}

void CheckAnyLine(std::string_view line) {
    const kalvex::CombinedLine parsed = kalvex::ParseCombinedLine(line);
    const kalvex::CombinedLineView view = kalvex::ParseCombinedLineView(line);
    FUZZ_CHECK(parsed.keyOne == view.keyOne && parsed.keyTwo == view.keyTwo &&
               parsed.ciphertext == view.ciphertext && parsed.fieldsRead == view.fieldsRead);

    std::size_t pos = 0;
    const auto keyOne = ModelReadKeyNumber(line, pos);
    const auto keyTwo = keyOne ? ModelReadKeyNumber(line, pos) : std::nullopt;
    const int expectedFields = !keyOne ? 0 : !keyTwo ? 1 : view.ciphertext.empty() ? 2 : 3;
    FUZZ_CHECK(view.fieldsRead == expectedFields);
    FUZZ_CHECK(view.keyOne == keyOne.value_or(0));
    FUZZ_CHECK(view.keyTwo == (keyOne ? keyTwo.value_or(0) : 0));

    if (view.fieldsRead == 3) {
        // The token lies inside the line, after the numbers' digits, and is whole.
        const auto* lineEnd = line.data() + line.size();
        const auto* tokenEnd = view.ciphertext.data() + view.ciphertext.size();
        FUZZ_CHECK(view.ciphertext.data() >= line.data() + pos && tokenEnd <= lineEnd);
        for (std::size_t i = 0; i < view.ciphertext.size(); ++i) {
            FUZZ_CHECK(!kalvex::IsScanSpace(view.ciphertext[i]));
        }
        FUZZ_CHECK(tokenEnd == lineEnd || kalvex::IsScanSpace(*tokenEnd));
        for (const char* p = line.data() + pos; p < view.ciphertext.data(); ++p) {
            FUZZ_CHECK(kalvex::IsScanSpace(*p));
        }
    } else {
        FUZZ_CHECK(view.ciphertext.empty());
    }
}

void CheckRoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return;
    }
    std::int64_t keyOne = 0;
    std::int64_t keyTwo = 0;
    std::memcpy(&keyOne, data, 8);
    std::memcpy(&keyTwo, data + 8, 8);
    std::string token(reinterpret_cast<const char*>(data) + 16, size - 16);
    std::erase_if(token, kalvex::IsScanSpace);

    const std::string line = kalvex::FormatCombinedLine(keyOne, keyTwo, token);
    const kalvex::CombinedLine parsed = kalvex::ParseCombinedLine(line);
    FUZZ_CHECK(parsed.keyOne == keyOne);
    FUZZ_CHECK(parsed.keyTwo == keyTwo);
    FUZZ_CHECK(parsed.ciphertext == token);
    FUZZ_CHECK(parsed.fieldsRead == (token.empty() ? 2 : 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckAnyLine(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckRoundTrip(data, size);
    return 0;
}
