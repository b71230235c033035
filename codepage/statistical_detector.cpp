// SPDX-License-Identifier: MIT
#include "statistical_detector.h"

#include <uchardet/uchardet.h>

#include <array>
#include <string>

#include "ascii_case.h"

namespace kalvex::codepage::detail {
namespace {

struct CharsetCodePage {
    std::string_view charset;
    int codePage;
};

// uchardet's names, read as the Windows code page that holds each (a superset, or the same
// script's table).
constexpr std::array kCharsets = {
    CharsetCodePage{"UTF-8", 65001},       CharsetCodePage{"GB18030", 936},
    CharsetCodePage{"BIG5", 950},          CharsetCodePage{"SHIFT_JIS", 932},
    CharsetCodePage{"EUC-KR", 949},        CharsetCodePage{"UHC", 949},
    CharsetCodePage{"TIS-620", 874},       CharsetCodePage{"ISO-8859-11", 874},
    CharsetCodePage{"WINDOWS-1250", 1250}, CharsetCodePage{"ISO-8859-2", 1250},
    CharsetCodePage{"WINDOWS-1251", 1251}, CharsetCodePage{"ISO-8859-5", 1251},
    CharsetCodePage{"WINDOWS-1252", 1252}, CharsetCodePage{"ISO-8859-1", 1252},
    CharsetCodePage{"ISO-8859-15", 1252},  CharsetCodePage{"WINDOWS-1253", 1253},
    CharsetCodePage{"ISO-8859-7", 1253},   CharsetCodePage{"WINDOWS-1254", 1254},
    CharsetCodePage{"ISO-8859-9", 1254},   CharsetCodePage{"WINDOWS-1255", 1255},
    CharsetCodePage{"ISO-8859-8", 1255},   CharsetCodePage{"WINDOWS-1256", 1256},
    CharsetCodePage{"ISO-8859-6", 1256},   CharsetCodePage{"WINDOWS-1257", 1257},
    CharsetCodePage{"ISO-8859-13", 1257},  CharsetCodePage{"WINDOWS-1258", 1258},
    CharsetCodePage{"VISCII", 1258},
};

}  // namespace

std::optional<int> StatisticalGuess(std::string_view bytes) {
    uchardet_t detector = uchardet_new();
    if (detector == nullptr) return std::nullopt;
    std::optional<int> guess;
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(detector);
        const std::string_view charset = uchardet_get_charset(detector);
        for (const CharsetCodePage& entry : kCharsets) {
            if (EqualsIgnoringAsciiCase(charset, entry.charset)) guess = entry.codePage;
        }
    }
    uchardet_delete(detector);
    return guess;
}

}  // namespace kalvex::codepage::detail
