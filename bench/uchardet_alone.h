// SPDX-License-Identifier: MIT
// uchardet's guess as one of the known encodings, as a user of uchardet alone would read it: the
// reference column of the reading benchmarks.
#pragma once

#include <uchardet/uchardet.h>

#include <optional>
#include <string>
#include <string_view>

#include "codepage/detect.h"
#include "codepage/encoding.h"

namespace kalvex::codepage {

inline std::optional<Encoding> UchardetAlone(std::string_view bytes) {
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    const std::string charset = uchardet_get_charset(detector);
    uchardet_delete(detector);
    if (charset == "ASCII") return Utf8Encoding();
    return EncodingForDetectorName(charset);
}

}  // namespace kalvex::codepage
